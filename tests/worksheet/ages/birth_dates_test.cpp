// Ages a rounding away that imply a date of birth: a numeric age beside a
// date (a service table's valuation age, an annuity's or a cover's age
// with a date of selection) is measured from the latest date of birth from
// which the age is reached at the valuation date, and one a rounding away
// from it implies the same date.
#include <string>
#include <vector>

#include "tests/worksheet/ages/age_families.h"

namespace agestest {
namespace {

// An annuity's or a cover's numeric age with a date of selection: the
// select age is measured from the date of birth the age implies.
TEST_F(AgesARoundingAway, AgesWithADateOfSelection) {
    const Family families[] = {
        {"ax (selected on a date)", "ax", "ApiLXcbW", nullptr},
        {"AAx (selected on a date)", "AAx", "ApiLXcW", nullptr},
        {"nax (selected on a date)", "nax", "AdpiLmXcbW", nullptr},
    };
    std::uint64_t seed = 131850;
    for (const Family& f : families) Run(f, 150, ++seed);
}

// A service table's valuation age: the member's date of birth, from which
// every date of the table is counted.
TEST_F(AgesARoundingAway, ServiceTableValuationAge) {
    Random r(131860);
    Tally tally("qnServiceTable (valuation age)");
    for (int n = 0; n < 300; ++n) {
        std::vector<std::size_t> retirements;
        MoveEachAge(r, tally, "sheet", RandomMember(r, retirements), {0}, ServiceTable);
    }
}

}  // namespace
}  // namespace agestest
