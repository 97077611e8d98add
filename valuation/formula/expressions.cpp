// Expressions: precedence climbing into typed trees, with every name, call,
// lookup and type rule resolved while the nodes are built.
#include <algorithm>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "valuation/formula/builtins.h"
#include "valuation/formula/compiler.h"

namespace zrval::formula {

namespace {

// Precedence of an infix operator token; 0 for anything else.
std::int32_t infix_precedence(const token& t) {
    // A number token is never an infix operator, whatever its text.
    if (t.is_number) return 0;
    const std::string& s = t.text;
    // Among two-byte tokens, || binds loosest, then &&, then equality, then ordering; any other
    // two-byte text, such as an identifier "ab", is not an infix operator.
    if (s.size() == 2) {
        if (s == "||") return 1;
        if (s == "&&") return 2;
        if (s == "==" || s == "!=") return 3;
        if (s == "<=" || s == ">=") return 4;
        return 0;
    }
    // Single bytes are matched below, with multiplication and division binding tightest at 6, so
    // "1 + 2 * 3" groups as 1 + (2 * 3).
    if (s.size() != 1) return 0;
    switch (s[0]) {
    case '<':
    case '>': return 4;
    case '+':
    case '-': return 5;
    case '*':
    case '/': return 6;
    default: return 0;
    }
}

// Maps operator text to its opcode; the fall-through result stands for ">=", the one ranked
// operator left once && and || are handled by the caller.
opcode infix_opcode(const std::string& op) {
    if (op == "+") return opcode::add;
    if (op == "-") return opcode::subtract;
    if (op == "*") return opcode::multiply;
    if (op == "/") return opcode::divide;
    if (op == "==") return opcode::equal;
    if (op == "!=") return opcode::not_equal;
    if (op == "<") return opcode::less;
    if (op == "<=") return opcode::less_equal;
    if (op == ">") return opcode::greater;
    return opcode::greater_equal;
}

// Only integer and double count as numeric; bool and date operands take no arithmetic.
bool is_numeric(value_type t) { return t == value_type::integer_type || t == value_type::double_type; }

// The exact argument count parse_call demands: three for date, two for age, service, min, max and
// round, and one for every other name.
std::int32_t builtin_argument_count(const std::string& name) {
    if (name == "date") return 3;
    if (name == "age" || name == "service" || name == "min" || name == "max" || name == "round") return 2;
    return 1;
}

// Raises a counter for the lifetime of a recursive call and lowers it on
// the normal return; a failure ends the compilation, so no unwinding is
// needed for correctness, but it keeps the state tidy.
struct depth_guard {
    // Binds the caller's counter by reference, so the increment is visible to the limit check the
    // caller makes next.
    explicit depth_guard(std::int32_t& counter) : depth(counter) { ++depth; }
    ~depth_guard() { --depth; }
    std::int32_t& depth;
};

} // namespace

// Appends to the flat node array and returns the new index; children are indexes into the same
// array and so must already exist, which the bottom-up parse ensures. Height is one more than the
// tallest child: a leaf is 1, and "a + b" over two leaves is 2.
std::int32_t compiler::add_node(expression_node node) {
    std::int32_t height = 1;
    for (std::int32_t child : node.children) height = std::max(height, nodes[static_cast<std::size_t>(child)].height + 1);
    node.height = height;
    // Both limits are checked before the push, so a failing node is never stored.
    if (nodes.size() >= max_expression_nodes || height > max_node_height)
        throw Failure("Limit", "Expression tree limit exceeded", node.position);
    nodes.push_back(std::move(node));
    return static_cast<std::int32_t>(nodes.size() - 1);
}

// Returns the same index when the type already matches. Integer to double is the only implicit
// conversion, made by wrapping the node in a new integer_to_double node whose index is returned.
// Any other mismatch fails with a Type error at the node's position.
std::int32_t compiler::coerce(std::int32_t node, value_type wanted) {
    const expression_node& n = nodes[static_cast<std::size_t>(node)];
    if (n.type == wanted) return node;
    if (n.type == value_type::integer_type && wanted == value_type::double_type) {
        expression_node conversion;
        conversion.code = opcode::integer_to_double;
        conversion.type = value_type::double_type;
        conversion.position = n.position;
        conversion.children.push_back(node);
        return add_node(std::move(conversion));
    }
    throw Failure("Type", "Expected " + value_type_name(wanted) + ", found " + value_type_name(n.type), n.position);
}

// Unlike coerce, this never converts, so an integer fails where a double is wanted.
void compiler::require_type(std::int32_t node, value_type wanted) const {
    const expression_node& n = nodes[static_cast<std::size_t>(node)];
    if (n.type != wanted) throw Failure("Type", "Expected " + value_type_name(wanted), n.position);
}

// Precedence climbing: parse one operand, then absorb infix operators ranked at least
// lowest_precedence. The right side is parsed at precedence + 1, which makes operators
// left-associative: in "a - b - c" the inner call stops at the second "-" (5 < 6), giving (a - b)
// - c.
std::int32_t compiler::parse_expression(std::int32_t lowest_precedence) {
    depth_guard depth(expression_depth);
    // The guard has already raised the counter, so the outermost call counts as depth 1.
    if (expression_depth > max_expression_depth)
        throw Failure("Limit", "Expression nesting exceeds 32", current_token().position);

    std::int32_t left = parse_unary();
    for (;;) {
        const std::int32_t precedence = infix_precedence(current_token());
        // A zero rank stops at anything that is not an infix operator, such as ")", "," or the end
        // token, and leaves it for the caller.
        if (precedence == 0 || precedence < lowest_precedence) return left;
        // Copied before advance, because the token reference then names the next token.
        const std::string op = current_token().text;
        const source_position op_position = current_token().position;
        advance();
        std::int32_t right = parse_expression(precedence + 1);

        expression_node node;
        node.position = op_position;
        node.name = op;
        // Logical operators take only bool operands, with no coercion.
        if (op == "&&" || op == "||") {
            require_type(left, value_type::bool_type);
            require_type(right, value_type::bool_type);
            node.code = opcode::jump_if_false; // code generation expands these by name
            node.type = value_type::bool_type;
        } else {
            const value_type lt = nodes[static_cast<std::size_t>(left)].type;
            const value_type rt = nodes[static_cast<std::size_t>(right)].type;
            value_type common = lt;
            // Non-numeric operands must share one type, such as two dates or two bools; mixing a
            // date with an integer fails.
            if (!is_numeric(lt) || !is_numeric(rt)) {
                if (lt != rt) throw Failure("Type", "Incompatible operands", op_position);
            } else if (lt == value_type::double_type || rt == value_type::double_type || op == "/") {
                left = coerce(left, value_type::double_type);
                right = coerce(right, value_type::double_type);
                common = value_type::double_type;
            }
            node.code = infix_opcode(op);
            // Arithmetic keeps the common type, so integer + integer stays integer; two dates pass
            // the check above but fail here.
            if (op == "+" || op == "-" || op == "*" || op == "/") {
                if (!is_numeric(common)) throw Failure("Type", "Arithmetic requires numeric operands", op_position);
                node.type = common;
            } else {
                // Comparisons yield bool; bools allow only == and !=, while dates may also be
                // ordered.
                if (op != "==" && op != "!=" && common == value_type::bool_type)
                    throw Failure("Type", "Bool does not support ordering", op_position);
                node.type = value_type::bool_type;
            }
        }
        node.children = {left, right};
        // The combined node becomes the left operand for the next operator at this level.
        left = add_node(std::move(node));
    }
}

// Parses one operand: a parenthesized expression, a prefix operator, a literal, or a dotted name
// used as a call, a table lookup or a plain reference.
std::int32_t compiler::parse_unary() {
    const token& start = current_token();
    const source_position position = start.position;

    // Parentheses restart at precedence 1 and add no node of their own.
    if (!start.is_number && start.text == "(") {
        advance();
        const std::int32_t inner = parse_expression(1);
        expect(")");
        return inner;
    }
    if (!start.is_number && (start.text == "-" || start.text == "+" || start.text == "!"))
        return parse_prefix_operator(position);
    if (start.is_number) return parse_number_literal(position);
    // true and false are tested before names, so they never resolve as fields or locals.
    if (next_is("true") || next_is("false")) return parse_bool_literal(position);

    // Dotted segments are joined into one string, so "a.b.c" is looked up as a single name.
    std::string name = expect_identifier();
    while (next_is(".")) {
        advance();
        name += '.';
        name += expect_identifier();
    }
    // The token after the name decides its role: "(" makes a call, "[" a table lookup, and
    // anything else a field or local.
    if (next_is("(")) return parse_call(name, position);
    if (next_is("[")) return parse_table_lookup(name, position);
    return parse_name_reference(name, position);
}

// Handles -, + and !, reading the operator from the first byte of the token text.
std::int32_t compiler::parse_prefix_operator(const source_position& position) {
    const token& start = current_token();
    const char op = start.text[0];
    advance();
    // The positive literal 9223372036854775808 exceeds the int64 maximum, so a minus followed
    // directly by it is folded into one constant of the smallest int64. "-(9223372036854775808)"
    // does not take this path.
    if (op == '-' && current_token().is_number && current_token().text == "9223372036854775808") {
        advance();
        expression_node literal;
        literal.code = opcode::push_constant;
        literal.type = value_type::integer_type;
        literal.position = position;
        literal.constant = make_integer_value(std::numeric_limits<std::int64_t>::min());
        return add_node(std::move(literal));
    }
    std::int32_t operand;
    {
        // Chained prefixes such as "--x" recurse through parse_unary without going through
        // parse_expression, so they are counted against the same depth limit here.
        depth_guard depth(expression_depth);
        if (expression_depth > max_expression_depth)
            throw Failure("Limit", "Unary nesting exceeds 32", position);
        operand = parse_unary();
    }
    // ! takes a bool operand and yields a bool.
    if (op == '!') {
        require_type(operand, value_type::bool_type);
        expression_node node;
        node.code = opcode::logical_not;
        node.type = value_type::bool_type;
        node.position = position;
        node.children.push_back(operand);
        return add_node(std::move(node));
    }
    const value_type t = nodes[static_cast<std::size_t>(operand)].type;
    if (!is_numeric(t)) throw Failure("Type", "Numeric unary operand required", position);
    // Unary plus adds no node; after the numeric check, the operand index itself is returned.
    if (op == '+') return operand;
    expression_node node;
    node.code = opcode::negate;
    // Negation keeps the operand's type, integer or double.
    node.type = t;
    node.position = position;
    node.children.push_back(operand);
    return add_node(std::move(node));
}

std::int32_t compiler::parse_number_literal(const source_position& position) {
    const token& start = current_token();
    // A point or exponent makes the literal a double, as in "2.5" or "1e3"; "42" stays an integer.
    const bool is_double = start.text.find_first_of(".eE") != std::string::npos;
    expression_node literal;
    literal.code = opcode::push_constant;
    literal.position = position;
    literal.type = is_double ? value_type::double_type : value_type::integer_type;
    // A parse failure is rethrown with the same category and message but at the literal's
    // position.
    try {
        literal.constant = parse_typed_value(literal.type, start.text);
    } catch (const Failure& failure) {
        throw Failure(failure.category, failure.what(), position);
    }
    // The token is consumed only after its text has parsed.
    advance();
    return add_node(std::move(literal));
}

std::int32_t compiler::parse_bool_literal(const source_position& position) {
    // Read before advance, since only true or false tokens reach here.
    const bool truth = next_is("true");
    advance();
    expression_node literal;
    literal.code = opcode::push_constant;
    literal.type = value_type::bool_type;
    literal.position = position;
    literal.constant = make_bool_value(truth);
    return add_node(std::move(literal));
}

// A call of a registered function: its arguments and, from them, its type.
std::int32_t compiler::parse_call(const std::string& name, const source_position& position) {
    // Consumes the "(" that parse_unary saw.
    advance();
    // Names beginning "qn." fail as Unavailable before the registry is consulted.
    if (name.size() > 2 && name.compare(0, 3, "qn.") == 0)
        throw Failure("Unavailable", "QN functions are not implemented", position);
    const auto& builtins = builtin_function_names();
    if (builtins.find(name) == builtins.end())
        throw Failure("Function", "Unknown registered function: " + name, position);

    // ismissing takes a field name, not an expression: exactly two identifiers joined by a dot,
    // then ")". The field is marked referenced and the node tests its presence instead of loading
    // it.
    if (name == "ismissing") {
        std::string symbol = expect_identifier();
        expect(".");
        symbol += '.';
        symbol += expect_identifier();
        expect(")");
        const auto field = field_index.find(symbol);
        if (field == field_index.end()) throw Failure("Field", "Unknown field: " + symbol, position);
        program.referenced_fields.insert(field->second);
        expression_node node;
        node.code = opcode::field_missing;
        node.type = value_type::bool_type;
        node.position = position;
        node.operand = field->second;
        node.name = symbol;
        return add_node(std::move(node));
    }

    std::vector<std::int32_t> arguments;
    // An empty list is parsed but then fails the count check, since every function requires at
    // least one argument.
    if (!next_is(")")) {
        arguments.push_back(parse_expression(1));
        while (next_is(",")) {
            advance();
            arguments.push_back(parse_expression(1));
        }
    }
    expect(")");
    // Counts are checked before types, so builtin_result_type can index arguments[0] and
    // arguments[1] without bounds checks.
    const std::int32_t required = builtin_argument_count(name);
    if (static_cast<std::int32_t>(arguments.size()) != required)
        throw Failure("Arguments", name + " requires " + std::to_string(required) + " arguments", position);

    const value_type result = builtin_result_type(name, arguments, position);
    expression_node node;
    node.code = opcode::invoke_builtin;
    node.type = result;
    node.position = position;
    // The operand records the argument count, which is how many values the machine pops for the
    // call.
    node.operand = required;
    node.name = name;
    node.children = std::move(arguments);
    return add_node(std::move(node));
}

// The result type of a registered function; checks and coerces its arguments.
value_type compiler::builtin_result_type(const std::string& name, std::vector<std::int32_t>& arguments,
                                         const source_position& position) {
    // Arguments come by reference because coercion can replace an index with a conversion node.
    value_type result = value_type::integer_type;
    if (name == "date") {
        // Each date component must already be an integer; no widening applies.
        for (std::int32_t a : arguments) require_type(a, value_type::integer_type);
        result = value_type::date_type;
    } else if (name == "age" || name == "service") {
        for (std::int32_t a : arguments) require_type(a, value_type::date_type);
        // Both take two dates; age yields an integer and service a double.
        result = name == "age" ? value_type::integer_type : value_type::double_type;
    } else if (name == "year" || name == "month") {
        require_type(arguments[0], value_type::date_type);
        result = value_type::integer_type;
    } else if (name == "tointeger") {
        require_type(arguments[0], value_type::double_type);
        result = value_type::integer_type;
    } else if (name == "todouble") {
        require_type(arguments[0], value_type::integer_type);
        result = value_type::double_type;
    } else if (name == "round") {
        // Only round's first argument is widened, so round(2, 0) is accepted, and the digit count
        // must be an integer.
        arguments[0] = coerce(arguments[0], value_type::double_type);
        require_type(arguments[1], value_type::integer_type);
        result = value_type::double_type;
    } else { // min, max, abs
        // Covers min, max, abs and any other registered name not matched above. If any argument is
        // a double, all are widened, so max(1, 2.5) is a double with the 1 converted; all-integer
        // calls stay integer.
        bool any_double = false;
        for (std::int32_t a : arguments) {
            const value_type t = nodes[static_cast<std::size_t>(a)].type;
            if (!is_numeric(t)) throw Failure("Type", "Numeric function arguments required", position);
            any_double = any_double || t == value_type::double_type;
        }
        if (any_double)
            for (std::int32_t& a : arguments) a = coerce(a, value_type::double_type);
        result = any_double ? value_type::double_type : value_type::integer_type;
    }
    return result;
}

std::int32_t compiler::parse_table_lookup(const std::string& name, const source_position& position) {
    // Consumes "[" and resolves the dotted name as a table; at least one key expression is always
    // parsed.
    advance();
    const auto table = table_index.find(name);
    if (table == table_index.end()) throw Failure("Table", "Unknown table: " + name, position);
    std::vector<std::int32_t> keys;
    keys.push_back(parse_expression(1));
    while (next_is(",")) {
        advance();
        keys.push_back(parse_expression(1));
    }
    expect("]");
    const table_definition& definition = program.tables()[static_cast<std::size_t>(table->second)];
    // The number of keys must equal the table's axis count.
    if (keys.size() != definition.axes.size()) throw Failure("TableRank", "Table axis count mismatch", position);
    // Each key is coerced to its axis key type: an integer key on a double axis gains a conversion
    // node, while a double key on an integer axis fails.
    for (std::size_t i = 0; i < keys.size(); ++i) keys[i] = coerce(keys[i], definition.axes[i].key_type);
    expression_node node;
    node.code = opcode::table_lookup;
    node.type = definition.type;
    node.position = position;
    node.operand = table->second;
    node.name = name;
    node.children = std::move(keys);
    return add_node(std::move(node));
}

// A field or a local variable by name.
std::int32_t compiler::parse_name_reference(const std::string& name, const source_position& position) {
    // Fields are searched first, so a local sharing a field's name is never reached from here.
    if (const auto field = field_index.find(name); field != field_index.end()) {
        program.referenced_fields.insert(field->second);
        expression_node node;
        node.code = opcode::load_field;
        node.type = program.fields()[static_cast<std::size_t>(field->second)].type;
        node.position = position;
        node.operand = field->second;
        node.name = name;
        return add_node(std::move(node));
    }

    if (const auto local = locals.find(name); local != locals.end()) {
        const std::int32_t slot = local->second;
        // A local may be read only once it is marked assigned at this point in compilation, so a
        // read before the first assignment fails at compile time.
        if (!assigned[static_cast<std::size_t>(slot)])
            throw Failure("Unassigned", "Read before assignment: " + name, position);
        // Records that the slot has been read.
        read.insert(slot);
        expression_node node;
        node.code = opcode::load_local;
        node.type = program.local_types[static_cast<std::size_t>(slot)];
        node.position = position;
        node.operand = slot;
        node.name = name;
        return add_node(std::move(node));
    }

    throw Failure("Name", "Unknown name: " + name + ". Employee fields use EE. and scenario fields use Current.",
                  position);
}

} // namespace zrval::formula
