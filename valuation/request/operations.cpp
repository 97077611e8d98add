#include "valuation/request/operations.h"

#include "valuation/model/json_internals.h"
#include "valuation/model/result_tree.h"
#include "valuation/request/operation_project.h"
#include "valuation/request/response_buffer.h"

#include <array>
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

response_text failure_envelope(std::string_view message) {
    tree_root envelope;
    object_builder out(envelope.tree(), 4);
    out.add("success", false);
    out.add("status", "InvalidInput");
    out.add("error", bounded_error(message));
    out.add("result", nullptr);
    // Parse errors quote the bytes last read, often half a character; the
    // answer must stay valid UTF-8, so such bytes become U+FFFD.
    response_text text;
    json_internals::append_dump(text, envelope.tree(), json::error_handler_t::replace);
    return text;
}

} // namespace

std::span<const operation_entry> operation_table() {
    return kOperations;
}

void dispatch_operation(const json& request, json& result) {
    const std::string& op = require_text_member(request, "operation");
    for (const operation_entry& entry : kOperations) {
        if (entry.name != op) continue;
        if (entry.handler == nullptr) {
            throw std::invalid_argument("Operation not yet available: " + op);
        }
        entry.handler(request, result);
        return;
    }
    throw std::invalid_argument("Unknown projection operation: " + echo_text(op));
}

json dispatch_operation(const json& request) {
    tree_root result;
    dispatch_operation(request, result.tree());
    return result.take();
}

std::string_view sample_request_text() {
    return kSampleRequest;
}

json sample_request() {
    // Read as requests are: a read that fails when memory runs out leaves no
    // half-built tree behind.
    return parse_request(kSampleRequest);
}

void run_sample(const json&, json& result) {
    result = sample_request();
}

response_text write_success_envelope(const std::string& operation, const json& result) {
    finite_guard(result);
    response_text text;
    text.append(envelope_head(operation));
    // Written straight after the head, as the library's dump would write it
    // inside the envelope.
    json_internals::append_dump(text, result, json::error_handler_t::strict);
    text.push_back('}');
    if (text.size() > max_response_bytes) {
        throw std::invalid_argument("Result exceeds 64 MiB; reduce trace selection.");
    }
    return text;
}

response_text evaluate_response(std::string_view request_text) {
    try {
        if (request_text.size() > max_request_bytes) throw std::invalid_argument("Input exceeds 16 MiB.");
        // The request and the result are the roots of every tree that
        // answering builds (result_tree.h).
        const tree_root request(parse_request(request_text));
        tree_root result;
        if (!request.tree().is_object()) throw std::invalid_argument("Request must be an object.");
        const std::string& op = require_text_member(request.tree(), "operation");
        if (op == "project") {
            // The monthly rows go straight to the text: as JSON values they
            // would cost allocations for every month of every participant.
            monthly_rows rows;
            result.tree() = run_project(request.tree(), &rows);
            return write_project_envelope(result.tree(), rows);
        }
        dispatch_operation(request.tree(), result.tree());
        return write_success_envelope(op, result.tree());
    } catch (const std::exception& failure) {
        return failure_envelope(failure.what());
    }
}

std::string evaluate_json(std::string_view request_text) {
    return std::string(evaluate_response(request_text).view());
}

} // namespace zrval::projection
