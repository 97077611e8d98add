#include <string>

#include <benchmark/benchmark.h>

#include "platform/win/case_map.h"

namespace {

// Names and month tokens are upper-cased for comparisons on the lookup path.
void BM_UpperCasedAsciiName(benchmark::State& state) {
    const std::u16string name = u"Mortality 2000 Male Annuitant";
    for (auto _ : state) benchmark::DoNotOptimize(qn::win::UpperCased(name));
}
BENCHMARK(BM_UpperCasedAsciiName);

void BM_UpperInPlaceMixedText(benchmark::State& state) {
    std::u16string text = u"\u00e9t\u00e9 Stra\u00dfe \u03c3\u0436 \U00010428 d\u00e9cembre";
    for (auto _ : state) {
        qn::win::CharUpperBuff(text.data(), text.size());
        qn::win::CharLowerBuff(text.data(), text.size());
        benchmark::DoNotOptimize(text.data());
    }
}
BENCHMARK(BM_UpperInPlaceMixedText);

}  // namespace
