// Sends a request to Quennex.xll's valuation engine and prints the answer: the
// built-in sample valued by the "project" operation, or the request of a
// file. The library is loaded with dlopen and reached only through its C
// pair, as any other program would reach it. `--help` prints the usage.
#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace {

using nlohmann::ordered_json;
using evaluate_fn = char* (*)(const char*);
using free_fn = void (*)(char*);

constexpr const char* kUsage =
    "usage: qn-valuation-demo <Quennex.xll> [request.json] [--json]\n"
    "\n"
    "Without a request file: asks the engine for its built-in sample project\n"
    "request (\"sample\") and values it (\"project\"). With a file: sends the JSON\n"
    "request it holds (docs/valuation-json.md describes the format; see\n"
    "examples/plan.json).\n"
    "\n"
    "A project result prints as its headline liabilities, each participant's\n"
    "figures and every warning, then the monthly decrements of the participant\n"
    "named by \"traceParticipant\"; any other operation's result prints as JSON.\n"
    "--json prints any result as JSON (a traced participant's \"decrements\" and\n"
    "\"payments\" rows with it).\n"
    "Exit status: 0 on success, 1 when the engine refuses the request (its\n"
    "error is printed) or the library cannot be loaded, 2 for a usage error.\n";

struct engine {
    evaluate_fn evaluate = nullptr;
    free_fn release = nullptr;

    // The response text, or an empty text when the library returned none.
    std::string call(const std::string& request) const {
        char* response = evaluate(request.c_str());
        if (response == nullptr) return {};
        std::string text(response);
        release(response);
        return text;
    }
};

// The envelope's result, or null after printing the failure.
ordered_json result_of(const std::string& what, const std::string& response) {
    if (response.empty()) {
        std::fprintf(stderr, "%s: no response\n", what.c_str());
        return nullptr;
    }
    ordered_json envelope = ordered_json::parse(response);
    if (!envelope.value("success", false)) {
        std::fprintf(stderr, "%s failed: %s\n", what.c_str(), envelope.value("error", std::string("?")).c_str());
        return nullptr;
    }
    return envelope.at("result");
}

// The headline of a project result: basis, totals, participants, warnings.
void print_project(const ordered_json& project) {
    const auto& basis = project.at("basis");
    std::printf("Valuation %s, %d months, discount rate %g, %zu participants\n",
                basis.at("valuationDate").get<std::string>().c_str(), basis.at("horizonMonths").get<int>(),
                basis.at("discountRate").get<double>(), project.at("participantCount").get<std::size_t>());
    for (const auto& figure : project.at("summary").items()) {
        std::printf("  %-30s %16.2f\n", figure.key().c_str(), figure.value().get<double>());
    }
    std::printf("  %-30s %16.4f\n", "earslYears", project.at("earslYears").get<double>());
    std::printf("  %-12s %-10s %16s %16s %16s\n", "participant", "status", "pvfb", "eanAccrued", "pucAccrued");
    for (const auto& p : project.at("participants")) {
        const auto& s = p.at("summary");
        std::printf("  %-12s %-10s %16.2f %16.2f %16.2f\n", p.at("id").get<std::string>().c_str(),
                    p.at("status").get<std::string>().c_str(), s.at("pvfb").get<double>(),
                    s.at("eanAccruedLiability").get<double>(), s.at("pucAccruedLiability").get<double>());
    }
    std::printf("  warnings: %d\n", project.at("warningCount").get<int>());
    for (const auto& p : project.at("participants")) {
        for (const auto& warning : p.at("warnings")) {
            std::printf("    %s: %s\n", p.at("id").get<std::string>().c_str(), warning.get<std::string>().c_str());
        }
    }
}

// The traced participant's months as the engine splits them: the
// probability active at the start of the month and what leaves in it.
void print_decrements(const ordered_json& participant) {
    std::printf("Monthly decrements of %s:\n", participant.at("id").get<std::string>().c_str());
    static const char* const columns[] = {"activeBeginning", "retirementMass", "terminationMass",
                                          "disabilityMass",  "deathMass",      "activeEnding"};
    std::printf("  %5s  %-10s", "month", "date");
    for (const char* column : columns) std::printf(" %16s", column);
    std::printf("\n");
    for (const auto& row : participant.at("decrements")) {
        std::printf("  %5d  %-10s", row.at("month").get<int>(), row.at("date").get<std::string>().c_str());
        for (const char* column : columns) std::printf(" %16.10f", row.at(column).get<double>());
        std::printf("\n");
    }
}

void print_result(const ordered_json& request, const ordered_json& result, bool as_json) {
    if (as_json) {
        std::printf("%s\n", result.dump(2).c_str());
    } else if (request.is_object() && request.value("operation", std::string()) == "project") {
        print_project(result);
        for (const auto& p : result.at("participants"))
            if (p.contains("decrements")) print_decrements(p);
    } else {
        std::printf("%s\n", result.dump(2).c_str());
    }
}

bool read_file(const char* path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream content;
    content << in.rdbuf();
    text = content.str();
    return true;
}

// Values the built-in sample, or sends the request file's text unchanged
// (the engine checks it); 0 on success.
int run(const engine& e, const char* request_path, bool as_json) {
    std::string text;
    if (request_path == nullptr) {
        const ordered_json sample = result_of("sample", e.call(R"({"operation":"sample"})"));
        if (sample.is_null()) return 1;
        text = sample.dump();
    } else if (!read_file(request_path, text)) {
        std::fprintf(stderr, "cannot read %s\n", request_path);
        return 1;
    }
    // Only to name the operation; a text the engine cannot read fails there.
    const ordered_json request = ordered_json::parse(text, nullptr, false);
    const std::string what = request.is_object() ? request.value("operation", std::string("request")) : "request";
    const ordered_json result = result_of(what, e.call(text));
    if (result.is_null()) return 1;
    print_result(request, result, as_json);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    bool as_json = false;
    std::vector<char*> args;
    for (int a = 0; a < argc; ++a) {
        if (std::strcmp(argv[a], "--help") == 0 || std::strcmp(argv[a], "-h") == 0) {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (a > 0 && std::strcmp(argv[a], "--json") == 0) as_json = true;
        else args.push_back(argv[a]);
    }
    argc = static_cast<int>(args.size());
    argv = args.data();
    if (argc < 2 || argc > 3) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    void* library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        std::fprintf(stderr, "cannot load %s: %s\n", argv[1], dlerror());
        return 1;
    }
    engine e;
    e.evaluate = reinterpret_cast<evaluate_fn>(dlsym(library, "qn_offline_evaluate_json"));
    e.release = reinterpret_cast<free_fn>(dlsym(library, "qn_offline_free"));
    if (e.evaluate == nullptr || e.release == nullptr) {
        std::fprintf(stderr, "%s does not export the valuation entry\n", argv[1]);
        dlclose(library);
        return 1;
    }
    int status = 1;
    try {
        status = run(e, argc == 3 ? argv[2] : nullptr, as_json);
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "unreadable response: %s\n", failure.what());
    }
    dlclose(library);
    return status;
}
