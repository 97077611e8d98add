#include "core/running_period.h"

#include <gtest/gtest.h>

#include "engine_fixture.h"

namespace {

using namespace engine_test;

// The running period's survival read directly from the table answers what
// a deferred walker over a schedule of the cover answers, to the bit: on an
// ultimate table and on a select one, inside the table, at and beyond its
// end, for a select age below the age and one the table does not hold.
TEST(RunningPeriod, SurvivalReadDirectlyEqualsTheWalkersReading) {
    const RateTable ultimate = MakeMakeham();
    const RateTable select = MakeTriangularOf(ultimate);
    for (const RateTable* table : {&ultimate, &select}) {
        for (const double age : {19.0, 20.0, 58.3, 65.0, 99.99, 119.5, 120.0, 120.25, 121.0}) {
            for (const double back : {0.0, 0.5, 3.25}) {
                for (const double years : {0.0, 1e-9, 0.25, 0.7, 1.0, 5.5, 80.0}) {
                    for (const int m : {1, 12}) {
                        const double selectAge = age - back;
                        EXPECT_EQ(qn::core::detail::SurvivalBetween(table->view, selectAge, age, years),
                                  qn::core::detail::SurvivalOver(table->view, selectAge, age, years, m))
                            << (table == &ultimate ? "ultimate" : "select") << ", age " << age << ", select age "
                            << selectAge << ", " << years << " years, m = " << m;
                    }
                }
            }
        }
    }
    // A view without a table reads nobody.
    EXPECT_EQ(qn::core::detail::SurvivalBetween(qnSurvivorshipTable(), 65.0, 65.0, 1.0), 0.0);
}

}  // namespace
