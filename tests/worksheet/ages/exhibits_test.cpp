// Ages a rounding away in the exhibits: an annuity's or a cover's rows by
// payment, by year and the yearly cash flows (Request 1, 2 and -2) answer
// the rows of the call itself, cell by cell, to 1e-12 of their columns'
// scale, whatever age argument is moved by one to four roundings either
// way (the row counts, the ages shown, the values).
//
// A payment a rounding before or after the end of a select table is at
// it, so the rows by payment, the yearly cash flows and the last year's
// scheduled payments stand as the call's own.
#include <string>
#include <vector>

#include "tests/worksheet/ages/age_families.h"

namespace agestest {
namespace {

TEST_F(AgesARoundingAway, Exhibits) {
    struct Form {
        const char* sheet;
        const char* slots;
    };
    const Form forms[] = {
        {"ax", "ApiLScb"},        {"nax", "AdpiLmScb"},      {"naxc", "AdypiLkScb"},
        {"axy", "ABpiLMSTcb"},    {"LSA", "ABpffiLMSTcb"},  {"AAx", "ApiLSc"},
        {"mnAAx", "AdypiLmSc"},   {"AAxy", "ABpiLMSTc"},
    };
    std::uint64_t seed = 131950;
    for (const Form& form : forms)
        for (const double request : {1.0, 2.0, -2.0}) {
            const std::string name = std::string(form.sheet) + " (Request " + std::to_string(int(request)) + ")";
            Run({name.c_str(), form.sheet, form.slots, nullptr, {Value::MissingArg(), Value::Number(request)}}, 30,
                ++seed);
        }
}

}  // namespace
}  // namespace agestest
