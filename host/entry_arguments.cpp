#include "host/entry_arguments.h"

#include <cmath>
#include <limits>

#include "host/operands.h"
#include "host/value_text.h"

namespace qn::host::detail {

namespace {

using qn::excel::Interface12;
using qn::excel::Interface4;
using Kind = Value::Kind;

double NumberFor(const Value& v) {
    double d = 0;
    switch (v.kind) {
        case Kind::Num: return v.num;
        case Kind::Bool: return v.boolean ? 1 : 0;
        case Kind::Missing:
        case Kind::Nil: return 0;
        case Kind::Str:
            if (ParseNumber(v.str, d)) return d;
            throw Refusal{Value::Error(xlerrValue)};
        default: throw Refusal{Value::Error(xlerrValue)};
    }
}

template <class Int>
Int IntegerFor(const Value& v) {
    const double d = std::trunc(NumberFor(v));
    // NaN fails the test too: it has no whole value to pass.
    if (!(d >= static_cast<double>(std::numeric_limits<Int>::min()) &&
          d <= static_cast<double>(std::numeric_limits<Int>::max())))
        throw Refusal{Value::Error(xlerrNum)};
    return static_cast<Int>(d);
}

bool BoolFor(const Value& v) {
    switch (v.kind) {
        case Kind::Bool: return v.boolean;
        case Kind::Num: return v.num != 0;
        case Kind::Missing:
        case Kind::Nil: return false;
        case Kind::Str:
            if (SameName(v.str, u"true")) return true;
            if (SameName(v.str, u"false")) return false;
            throw Refusal{Value::Error(xlerrValue)};
        default: throw Refusal{Value::Error(xlerrValue)};
    }
}

}  // namespace

ArgumentArena::~ArgumentArena() {
    for (auto& x : std::get<std::deque<XLOPER12>>(kept_)) FreeOperand(x);
    for (auto& x : std::get<std::deque<XLOPER>>(kept_)) FreeOperand(x);
}

template <class T>
T* ArgumentArena::Keep(T value) {
    auto& store = std::get<std::deque<T>>(kept_);
    store.push_back(std::move(value));
    return &store.back();
}

template <class T>
void* ArgumentArena::KeepPointerTo(T value) {
    return Keep<void*>(Keep(std::move(value)));
}

// C and D texts: C ends with a terminator, D is counted. A text beyond the
// interface's limit is refused, as a cell cannot pass it.
template <class I>
void* ArgumentArena::PassText(const Value& v, bool counted) {
    InterfaceText<I> text = TextIn<I>(TextOf(v));
    if (text.size() > static_cast<std::size_t>(I::kMaxString)) throw Refusal{Value::Error(xlerrValue)};
    if (counted) text.insert(text.begin(), static_cast<typename I::Char>(text.size()));
    return Keep<void*>(Keep(std::move(text))->data());
}

template <class I>
void* ArgumentArena::PassOperand(const Value& v) {
    if (!FitsInterface<I>(v)) throw Refusal{Value::Error(xlerrValue)};
    auto& store = std::get<std::deque<Oper<I>>>(kept_);
    store.emplace_back();
    FillOperand(v, store.back());
    return Keep<void*>(&store.back());
}

void* ArgumentArena::Pass(const Letter& letter, const Value& v) {
    switch (letter.code) {
        case 'B': return Keep(NumberFor(v));
        case 'E': return KeepPointerTo(NumberFor(v));
        case 'A': return Keep<std::int16_t>(BoolFor(v) ? 1 : 0);
        case 'I': return Keep(IntegerFor<std::int16_t>(v));
        case 'H': return Keep(static_cast<std::int16_t>(IntegerFor<std::uint16_t>(v)));
        case 'J': return Keep(IntegerFor<std::int32_t>(v));
        case 'L': return KeepPointerTo(IntegerFor<std::int32_t>(v));
        case 'M':
        case 'N': return KeepPointerTo(IntegerFor<std::int16_t>(v));
        case 'C':
        case 'D':
            return letter.wide ? PassText<Interface12>(v, letter.code == 'D') : PassText<Interface4>(v, letter.code == 'D');
        case 'P':
        case 'R': return PassOperand<Interface4>(v);
        case 'Q':
        case 'U': return PassOperand<Interface12>(v);
        default: return nullptr;
    }
}

}  // namespace qn::host::detail
