// Asks Quennex.xll's valuation engine for its sample project request, sends
// that request back as a "project" run and prints the headline liabilities.
// The library is loaded with dlopen and reached only through its C pair,
// as any other program would reach it.
#include <dlfcn.h>

#include <cstdio>
#include <string>

#include <nlohmann/json.hpp>

namespace {

using evaluate_fn = char* (*)(const char*);
using free_fn = void (*)(char*);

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
nlohmann::ordered_json result_of(const std::string& what, const std::string& response) {
    if (response.empty()) {
        std::fprintf(stderr, "%s: no response\n", what.c_str());
        return nullptr;
    }
    nlohmann::ordered_json envelope = nlohmann::ordered_json::parse(response);
    if (!envelope.value("success", false)) {
        std::fprintf(stderr, "%s failed: %s\n", what.c_str(), envelope.value("error", std::string("?")).c_str());
        return nullptr;
    }
    return envelope.at("result");
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s path/to/Quennex.xll\n", argv[0]);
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
        return 1;
    }

    int status = 1;
    try {
        const nlohmann::ordered_json sample = result_of("sample", e.call(R"({"operation":"sample"})"));
        if (!sample.is_null()) {
            const nlohmann::ordered_json project = result_of("project", e.call(sample.dump()));
            if (!project.is_null()) {
                const auto& basis = project.at("basis");
                std::printf("Valuation %s, %d months, discount rate %g, %zu participants\n",
                            basis.at("valuationDate").get<std::string>().c_str(),
                            basis.at("horizonMonths").get<int>(), basis.at("discountRate").get<double>(),
                            project.at("participantCount").get<std::size_t>());
                for (const auto& figure : project.at("summary").items()) {
                    std::printf("  %-30s %16.2f\n", figure.key().c_str(), figure.value().get<double>());
                }
                std::printf("  %-30s %16.4f\n", "earslYears", project.at("earslYears").get<double>());
                std::printf("  %-30s %16d\n", "warningCount", project.at("warningCount").get<int>());
                status = 0;
            }
        }
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "unreadable response: %s\n", failure.what());
    }
    dlclose(library);
    return status;
}
