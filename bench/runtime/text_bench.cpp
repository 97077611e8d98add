// Name normalisation runs on every table lookup by name; conversions and
// date texts run on every series lookup and data request.
#include <benchmark/benchmark.h>

#include <string>

#include "runtime/date_text.h"
#include "runtime/text.h"

namespace {

void NormalizeNameIntoBuffer(benchmark::State& state) {
    const std::u16string name = u"  RP-2014   Employee\tMale  ";
    char16_t buffer[64];
    for (auto _ : state) benchmark::DoNotOptimize(qnNormalizeNameTo(name, buffer));
}
BENCHMARK(NormalizeNameIntoBuffer);

void Utf8RoundTrip(benchmark::State& state) {
    const std::u16string text = u"Mortality table \u00E9\u20AC 2024 / select and ultimate";
    for (auto _ : state) benchmark::DoNotOptimize(qnToWide(qnToNarrow(text, qnCodePageUtf8), qnCodePageUtf8));
}
BENCHMARK(Utf8RoundTrip);

void ArgTwoPlaceholders(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(qnArg(u"qnExhibit Rows=%1 Columns=%2", u"120", u"14"));
}
BENCHMARK(ArgTwoPlaceholders);

void DateFromAnyPattern(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(qnDateFromAnyPattern(u"31 December 2024"));
}
BENCHMARK(DateFromAnyPattern);

}  // namespace
