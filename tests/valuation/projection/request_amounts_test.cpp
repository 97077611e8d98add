// Amounts by payment month that a request's members share: each member of a
// request must get exactly what it gets projected alone, whichever members
// came before it with the same or other benefit terms; and the store hands
// out one memo per program and trend, one series of amounts per payment per
// source, trend, unit and frequency.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/valuation/project_request_fixture.h"
#include "valuation/formula/compile.h"
#include "valuation/model/participant_schema.h"
#include "valuation/projection/project.h"
#include "valuation/request/operation_project.h"
#include "valuation/projection/request_amounts.h"

namespace zv = zrval::projection;
namespace zf = zrval::formula;
using project_test::json;

namespace {

struct benefit_terms {
    const char* source; // a formula, or null for the fixed amount
    double trend;
    const char* unit;
    int payments_per_year;
};

json member(const std::string& id, const char* birth, const std::vector<benefit_terms>& terms) {
    json p = project_test::retiree(id);
    p["birthDate"] = birth;
    // Lookups past the table's two keys fall back, so the counts show too.
    p["formulaSchema"] = "T\tfactors\tFactor\tdouble\tFallback\t0.25\t1\nA\tKey\tinteger\t1,2\nC\t0.5,0.6\n";
    json benefits = json::array();
    for (std::size_t k = 0; k < terms.size(); ++k) {
        json b = project_test::annuity("InPayment", 1200.0);
        b["id"] = "B" + std::to_string(k);
        b["unit"] = terms[k].unit;
        b["paymentsPerYear"] = terms[k].payments_per_year;
        b["annualTrend"] = terms[k].trend;
        if (terms[k].source != nullptr) {
            b.erase("amount");
            b["formula"] = terms[k].source;
        }
        benefits.push_back(b);
    }
    p["benefits"] = benefits;
    return p;
}

TEST(RequestAmounts, EachMemberGetsWhatItGetsAlone) {
    const char* by_trend = "return 500.0 * Current.TrendFactor;";
    const char* by_month = "return 500.0 * Factor[Current.Month] + todouble(month(Current.Date));";
    const char* by_age = "return 100.0 + Current.Age * Current.TrendFactor;";
    // Ids sort in this order: terms alternate so that a member meets amounts
    // kept by members two or more places before it, at other units,
    // frequencies and trends, and for fixed amounts as well as formulas.
    const std::vector<json> people = {
        member("R-01", "1950-03-15", {{by_trend, 0.02, "Monthly", 12}}),
        member("R-02", "1951-07-01", {{by_trend, 0.05, "Monthly", 12}}),
        member("R-03", "1952-01-31", {{by_trend, 0.02, "Annual", 4}, {by_month, 0.02, "Monthly", 12}}),
        member("R-04", "1949-11-30", {{by_trend, 0.02, "Monthly", 12}}),
        member("R-05", "1953-02-28", {{nullptr, 0.02, "Annual", 12}, {nullptr, 0.02, "PerPayment", 12}}),
        member("R-06", "1954-05-05", {{by_age, 0.02, "Monthly", 12}, {by_trend, 0.02, "Annual", 4}}),
        member("R-07", "1955-09-09", {{nullptr, 0.02, "Annual", 4}, {by_month, 0.03, "Monthly", 12}}),
        member("R-08", "1950-03-15", {{by_month, 0.02, "Monthly", 12}, {nullptr, 0.02, "Annual", 12}}),
        member("R-09", "1956-01-01", {{by_age, 0.02, "Monthly", 12}, {by_trend, 0.05, "Monthly", 12}}),
        member("R-10", "1948-08-20", {{by_age, 0.02, "Monthly", 12}}), // its own ages, not R-09's
    };
    const json together = zv::run_project(project_test::request(people, 36));
    for (std::size_t i = 0; i < people.size(); ++i) {
        const json alone = zv::run_project(project_test::request({people[i]}, 36));
        EXPECT_EQ(together.at("participants").at(i), alone.at("participants").at(0)) << people[i].at("id");
    }
    // Every payment counts as an evaluation, kept or not: R-03's two
    // formula benefits pay 12 and 36 times.
    EXPECT_EQ(together.at("participants").at(2).at("formulaEvaluations"), 48);
    EXPECT_GT(together.at("participants").at(7).at("tableFallbackCount"), 0);
}

TEST(RequestAmounts, OneMemoPerMonthOnlyProgramAndTrend) {
    const auto schema = zv::build_shared_participant_schema(json::object());
    const zf::program by_trend =
        zf::compile_formula("return 500.0 * Current.TrendFactor;", schema, zf::value_type::double_type);
    const zf::program by_age = zf::compile_formula("return Current.Age;", schema, zf::value_type::double_type);
    const std::vector<double> low(13, 1.0);
    const std::vector<double> high(13, 1.0);

    zv::request_amounts kept;
    zv::formula_amounts* first = kept.formula_memo(by_trend, low, 13);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->known.size(), 13u);
    EXPECT_EQ(kept.formula_memo(by_trend, low, 13), first);
    zv::formula_amounts* other = kept.formula_memo(by_trend, high, 13);
    EXPECT_NE(other, first);
    EXPECT_EQ(kept.formula_memo(by_trend, low, 13), first); // not only the last one asked for
    EXPECT_EQ(kept.formula_memo(by_age, low, 13), nullptr);
    EXPECT_TRUE(kept.holds(first));
    EXPECT_TRUE(kept.holds(other));
    zv::formula_amounts own;
    EXPECT_FALSE(kept.holds(&own));
    EXPECT_FALSE(kept.holds(nullptr));

    std::vector<double>& monthly = kept.per_payment(first, 0.0, low, 2, 12);
    ASSERT_EQ(monthly.size(), 13u);
    EXPECT_TRUE(std::isnan(monthly[0]));
    monthly[0] = 41.0;
    EXPECT_EQ(&kept.per_payment(first, 0.0, low, 2, 12), &monthly);
    // Any other source, unit or frequency has a series of its own.
    EXPECT_NE(&kept.per_payment(first, 0.0, low, 2, 4), &monthly);
    EXPECT_NE(&kept.per_payment(first, 0.0, low, 1, 12), &monthly);
    EXPECT_NE(&kept.per_payment(other, 0.0, low, 2, 12), &monthly);
    std::vector<double>& fixed = kept.per_payment(nullptr, 500.0, low, 2, 12);
    EXPECT_NE(&fixed, &monthly);
    EXPECT_NE(&kept.per_payment(nullptr, -0.0, low, 2, 12), &kept.per_payment(nullptr, 0.0, low, 2, 12));
    EXPECT_EQ(&kept.per_payment(nullptr, 500.0, low, 2, 12), &fixed);
    EXPECT_EQ(kept.per_payment(first, 0.0, low, 2, 12)[0], 41.0);
}

} // namespace
