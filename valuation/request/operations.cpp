#include "valuation/request/operations.h"

#include "valuation/projection/project.h"
#include "valuation/request/json_text.h"
#include "valuation/request/number_text.h"
#include "valuation/request/response_buffer.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <utility>

namespace zrval::projection {

namespace {

// Operations in the order in which the dispatch compares their names.
constexpr std::array<operation_entry, 17> kOperations = {{
    {"lookup", &run_lookup},
    {"lookup2D", &run_lookup_2d},
    {"calendar", &run_calendar},
    {"monthlyGrid", &run_monthly_grid},
    {"mortality", &run_mortality},
    {"decrements", &run_decrements},
    {"lifeAnnuity", &run_life_annuity},
    {"lifeInsurance", &run_life_insurance},
    {"puc", &run_puc},
    {"ean", &run_ean},
    {"medicalCost", &run_medical_cost},
    {"workingLife", &run_working_life},
    {"earsl", &run_earsl},
    {"gainLoss", &run_gain_loss},
    {"sensitivity", &run_sensitivity},
    {"sample", &run_sample},
    {"project", &run_project},
}};

// Written compactly; sent back unchanged it is a complete "project" request.
constexpr std::string_view kSampleRequest =
    R"({"operation":"project","basis":{"valuationDate":"2026-01-01","horizonMonths":240,"comparisonMonths":24,)"
    R"("normalCostMonths":12,"discountRate":0.04,"terminalAge":120,"monthConvention":"CompletedMonths",)"
    R"("paymentTiming":"BeginningOfMonth","competition":"AssociatedSingle","mortalityConversion":"ConstantForce",)"
    R"("terminalPolicy":"StopAndDisclose","method":"Both"},)"
    R"("tables":[{"id":"synthetic-mortality","axis":"Age","keys":[0,50,60,70,80,90,100,110,120],)"
    R"("values":[0.001,0.005,0.01,0.025,0.07,0.15,0.3,0.5,1],"interpolation":"Step","boundary":"Hold"},)"
    R"({"id":"synthetic-retirement","axis":"Age","keys":[0,55,60,65],"values":[0,0.03,0.12,0.3],)"
    R"("interpolation":"Step","boundary":"Hold"}],)"
    R"("participants":[{"id":"SYN-001","status":"Active","birthDate":"1971-01-01","hireDate":"2001-01-01",)"
    R"("annualSalary":80000,"salaryGrowth":0.03,"allocationBasis":"Salary","forcedRetirementAge":65,)"
    R"("mortalityTable":"synthetic-mortality","retirementTable":"synthetic-retirement",)"
    R"("benefits":[{"id":"Medical","recipient":"Member","kind":"Annuity","unit":"Monthly","paymentsPerYear":12,)"
    R"("deferralMonths":0,"guaranteeMonths":0,"coverage":1,"participation":1,"annualLapse":0,)"
    R"("triggers":["Retirement"],"formulaTiming":"AtPayment","formula":"return 500.0 * Current.TrendFactor;",)"
    R"("annualTrend":0.025,"minimumAge":55,"minimumService":10}]},)"
    R"({"id":"SYN-002","status":"Retiree","birthDate":"1956-01-01","hireDate":"1986-01-01",)"
    R"("annualSalary":0,"salaryGrowth":0,"allocationBasis":"LevelDollar","forcedRetirementAge":65,)"
    R"("mortalityTable":"synthetic-mortality",)"
    R"("benefits":[{"id":"Medical","recipient":"Member","kind":"Annuity","unit":"Monthly","paymentsPerYear":12,)"
    R"("deferralMonths":0,"guaranteeMonths":0,"coverage":1,"participation":1,"annualLapse":0,)"
    R"("triggers":["InPayment"],"amount":500,"annualTrend":0.025}]}],"traceParticipant":"SYN-001"})";

std::string write_compact(const json& value) {
    return value.dump(-1, ' ', /*ensure_ascii=*/false, json::error_handler_t::strict);
}

bool is_continuation(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// The failure text as the envelope carries it: whole when short, else its
// beginning and end (cut at character boundaries) around "...".
std::string bounded_error(std::string_view text) {
    if (text.size() <= max_error_bytes) return std::string(text);
    constexpr std::size_t head_bytes = max_error_bytes * 3 / 4;
    constexpr std::size_t tail_bytes = max_error_bytes / 4 - 3;
    std::size_t head = head_bytes;
    while (head > 0 && is_continuation(text[head])) --head;
    std::size_t tail = text.size() - tail_bytes;
    while (tail < text.size() && is_continuation(text[tail])) ++tail;
    std::string bounded(text.substr(0, head));
    bounded += "...";
    bounded.append(text.substr(tail));
    return bounded;
}

std::string failure_envelope(std::string_view message) {
    json envelope = json::object();
    envelope["success"] = false;
    envelope["status"] = "InvalidInput";
    envelope["error"] = bounded_error(message);
    envelope["result"] = nullptr;
    // Parse errors quote the bytes last read, often half a character; the
    // answer must stay valid UTF-8, so such bytes become U+FFFD.
    return envelope.dump(-1, ' ', /*ensure_ascii=*/false, json::error_handler_t::replace);
}

// The envelope's members before "result", written as the library writes them.
std::string envelope_head(const std::string& operation) {
    json envelope = json::object();
    envelope["success"] = true;
    envelope["status"] = "Success";
    envelope["numericalPolicy"] = "ZRval-Monthly-Debug-1";
    envelope["operation"] = operation;
    std::string text = write_compact(envelope);
    text.pop_back(); // the closing brace
    text += ",\"result\":";
    return text;
}

// The most text one monthly row can take: 6 + 20 + 22 + 4 * (20 + 24) + 1
// bytes, rounded up.
constexpr std::size_t max_row_bytes = 256;

// Copies a fixed text into a row buffer (inlined for literals).
template <std::size_t N>
char* put(char* p, const char (&text)[N]) {
    std::memcpy(p, text, N - 1);
    return p + N - 1;
}

// Writes month j's row at p and returns its end.
char* write_row(char* p, std::size_t j, const double* numbers, const std::string& date) {
    p = put(p, "{\"month\":");
    p = std::to_chars(p, p + 20, j).ptr;
    p = put(p, ",\"date\":\"");
    if (date.size() != 10) throw std::logic_error("Row date must be YYYY-MM-DD.");
    std::memcpy(p, date.data(), 10);
    p += 10;
    *p++ = '"';
    // Numbers as the library writes them (its own shortest form, "1500.0"
    // for whole numbers), so that the rows match a whole dump's text.
    p = put(p, ",\"expectedPayment\":");
    p = write_number(p, numbers[0]);
    p = put(p, ",\"activeBeginning\":");
    p = write_number(p, numbers[1]);
    p = put(p, ",\"activeEnding\":");
    p = write_number(p, numbers[2]);
    p = put(p, ",\"presentValue\":");
    p = write_number(p, numbers[3]);
    *p++ = '}';
    return p;
}

// Rows are composed in a block and appended a block at a time: appending
// row by row costs more in calls than in copying.
constexpr std::size_t row_block_bytes = 8192;

void append_rows(std::string& out, const std::vector<double>& values, const monthly_rows& rows) {
    const std::size_t months = values.size() / 4;
    // Room for a full block, one more row and the last number's whole room.
    char block[row_block_bytes + max_row_bytes + number_text_room];
    char* p = block;
    *p++ = '[';
    for (std::size_t j = 0; j < months; ++j) {
        if (p - block >= static_cast<std::ptrdiff_t>(row_block_bytes)) {
            out.append(block, static_cast<std::size_t>(p - block));
            p = block;
        }
        if (j != 0) *p++ = ',';
        p = write_row(p, j, &values[4 * j], rows.dates.at(j));
    }
    *p++ = ']';
    out.append(block, static_cast<std::size_t>(p - block));
}

// Writes value compactly; containers down to the participants' members are
// walked so that each binary stand-in becomes its rows, everything else is
// written as the library writes it.
void append_result(std::string& out, const json& value, const monthly_rows& rows, int depth) {
    if (depth > 3 || !(value.is_binary() || value.is_object() || value.is_array())) {
        append_json(out, value);
    } else if (value.is_binary()) {
        append_rows(out, rows.participants.at(static_cast<std::size_t>(value.get_binary().subtype())), rows);
    } else if (value.is_object()) {
        out += '{';
        bool first = true;
        for (const auto& member : *value.get_ptr<const json::object_t*>()) {
            append_member_name(out, first, member.first);
            first = false;
            append_result(out, member.second, rows, depth + 1);
        }
        out += '}';
    } else {
        out += '[';
        bool first = true;
        for (const json& element : value) {
            if (!first) out += ',';
            first = false;
            append_result(out, element, rows, depth + 1);
        }
        out += ']';
    }
}

} // namespace

std::string write_project_envelope(const json& result, const monthly_rows& rows) {
    finite_guard(result);
    for (const std::vector<double>& values : rows.participants) {
        for (double x : values) {
            if (!std::isfinite(x)) throw std::invalid_argument("Calculation exceeded finite numeric range.");
        }
    }
    std::string text = envelope_head("project");
    // Room for the longest rows and a generous share of the rest: growing
    // the text would copy all of it into fresh memory, while room never
    // written costs no memory at all.
    std::size_t months = 0;
    for (const std::vector<double>& values : rows.participants) months += values.size() / 4;
    reserve_response_text(text, text.size() + months * max_row_bytes + rows.participants.size() * 4096 + 65536);
    append_result(text, result, rows, 0);
    text += '}';
    if (text.size() > max_response_bytes) {
        throw std::invalid_argument("Result exceeds 64 MiB; reduce trace selection.");
    }
    return text;
}

std::span<const operation_entry> operation_table() {
    return kOperations;
}

json dispatch_operation(const json& request) {
    const std::string& op = require_text_member(request, "operation");
    for (const operation_entry& entry : kOperations) {
        if (entry.name != op) continue;
        if (entry.handler == nullptr) {
            throw std::invalid_argument("Operation not yet available: " + op);
        }
        return entry.handler(request);
    }
    throw std::invalid_argument("Unknown projection operation: " + echo_text(op));
}

std::string_view sample_request_text() {
    return kSampleRequest;
}

json sample_request() {
    return json::parse(kSampleRequest);
}

json run_sample(const json&) {
    return sample_request();
}

std::string write_success_envelope(const std::string& operation, json result) {
    finite_guard(result);
    std::string text = envelope_head(operation);
    // Written straight after the head, as the library would write it inside
    // the envelope.
    nlohmann::detail::serializer<json> writer(nlohmann::detail::output_adapter<char>(text), ' ',
                                              json::error_handler_t::strict);
    writer.dump(result, /*pretty_print=*/false, /*ensure_ascii=*/false, 0);
    text += '}';
    if (text.size() > max_response_bytes) {
        throw std::invalid_argument("Result exceeds 64 MiB; reduce trace selection.");
    }
    return text;
}

std::string evaluate_json(std::string_view request_text) {
    try {
        if (request_text.size() > max_request_bytes) throw std::invalid_argument("Input exceeds 16 MiB.");
        const json request = parse_request(request_text);
        if (!request.is_object()) throw std::invalid_argument("Request must be an object.");
        const std::string& op = require_text_member(request, "operation");
        if (op == "project") {
            // The monthly rows go straight to the text: as JSON values they
            // would cost allocations for every month of every participant.
            monthly_rows rows;
            const json result = run_project(request, &rows);
            return write_project_envelope(result, rows);
        }
        json result = dispatch_operation(request);
        return write_success_envelope(require_text_member(request, "operation"), std::move(result));
    } catch (const std::exception& failure) {
        return failure_envelope(failure.what());
    }
}

} // namespace zrval::projection
