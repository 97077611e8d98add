// The monthly grid's probabilities of death, which keep a life's last
// lookup and conversion across months, against each month computed afresh.
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "tests/valuation/project_request_fixture.h"
#include "valuation/kernels/kernels.h"
#include "valuation/model/basis.h"
#include "valuation/model/kernel_inputs.h"
#include "valuation/projection/project.h"

namespace zv = zrval::projection;
using zv::json;

namespace {

json stepped_table(const char* id, const char* interpolation) {
    return {{"id", id},
            {"axis", "Age"},
            {"keys", {60, 63, 66, 69, 72, 75}},
            {"values", {0.01, 0.02, 0.02, 0.05, 0.3, 1.0}},
            {"interpolation", interpolation},
            {"boundary", "Hold"}};
}

// Each month's probability from a fresh lookup and conversion.
void expect_fresh_months(const zv::participant_grid& grid, const zv::participant& member,
                         const zv::valuation_basis& basis, const zv::table_set& tables, const std::string& where) {
    const zv::projection_tables view{tables, grid.dates};
    const zv::mortality_context context{view, grid.service, member.mortality_improvement, basis.valuation_date.year};
    const bool uniform = basis.mortality_conversion == "UniformDeaths";
    const auto fresh = [&](const std::string& id, std::size_t j, double age) {
        if (age >= basis.terminal_age) return 1.0;
        const double q = zv::annual_mortality(context, id, static_cast<std::int32_t>(j), age);
        return zv::monthly_probability(q, age, uniform);
    };
    for (std::size_t j = 0; j < grid.member_death_probability.size(); ++j) {
        const std::string month = where + " month " + std::to_string(j);
        EXPECT_EQ(grid.member_death_probability[j], fresh(member.mortality_table, j, grid.member_age[j])) << month;
        EXPECT_EQ(grid.spouse_death_probability[j], fresh(member.spouse_mortality_table, j, grid.spouse_age[j]))
            << month;
        EXPECT_EQ(grid.dependent_death_probability[j],
                  fresh(member.dependent_mortality_table, j, grid.dependent_age[j]))
            << month;
    }
}

TEST(MonthlyGrid, KeptMortalityMatchesEachMonthAfresh) {
    json request = project_test::request({project_test::retiree("R")}, 180);
    request["basis"]["terminalAge"] = 74;
    request["tables"] = json::array({stepped_table("step", "Step"), stepped_table("linear", "Linear")});
    json object = project_test::retiree("R");
    object["birthDate"] = "1962-05-17";
    object["mortalityTable"] = "step";
    object["spouseBirthDate"] = "1960-11-30";
    object["spouseMortalityTable"] = "step";
    object["dependentBirthDate"] = "1963-02-01";
    object["dependentMortalityTable"] = "linear";
    for (const char* conversion : {"ConstantForce", "UniformDeaths"}) {
        for (const char* convention : {"CompletedMonths", "NearestMonth"}) {
            for (double improvement : {0.0, 0.01}) {
                request["basis"]["mortalityConversion"] = conversion;
                request["basis"]["monthConvention"] = convention;
                object["mortalityImprovement"] = improvement;
                const zv::valuation_basis basis = zv::read_basis(request);
                const zv::table_set tables = zv::read_table_snapshots(request);
                const zv::participant member = zv::read_participant(object, basis);
                const zv::request_series series = zv::build_request_series(basis);
                const std::string where = std::string(conversion) + " " + convention + " " +
                                          std::to_string(improvement);
                expect_fresh_months(zv::build_participant_grid(member, basis, tables, &series), member, basis,
                                    tables, where);
            }
        }
    }
}

// A member without related lives takes its months in one pass of its own
// when the request's dates and discount factors are shared and ages are
// counted ahead; under any other basis the months take the monthly loop.
// Both must give each month's probability as a fresh lookup would, and
// leave the absent lives' survival at 1.
TEST(MonthlyGrid, MemberAloneMatchesEachMonthAfresh) {
    json request = project_test::request({project_test::retiree("R")}, 240);
    request["tables"] = json::array({stepped_table("step", "Step"), stepped_table("linear", "Linear"),
                                     project_test::flat_table("curve", 0.03)});
    const struct {
        const char* birth;
        double terminal_age;
        const char* table;
        const char* convention;
        const char* curve;
    } cases[] = {
        {"1962-05-17", 74, "step", "CompletedMonths", nullptr},  // steps and the terminal age crossed
        {"1950-01-31", 120, "step", "CompletedMonths", nullptr}, // held beyond the last key
        {"1962-05-17", 74, "linear", "CompletedMonths", nullptr},
        {"1962-05-17", 74, "step", "NearestMonth", nullptr},
        {"1962-05-17", 74, "step", "CompletedMonths", "curve"},
    };
    for (const auto& c : cases) {
        for (const char* conversion : {"ConstantForce", "UniformDeaths"}) {
            for (double improvement : {0.0, 0.01}) {
                json object = project_test::retiree("R");
                object["birthDate"] = c.birth;
                object["mortalityTable"] = c.table;
                object["mortalityImprovement"] = improvement;
                object["mortalityBaseYear"] = 2020;
                request["basis"]["terminalAge"] = c.terminal_age;
                request["basis"]["monthConvention"] = c.convention;
                request["basis"]["mortalityConversion"] = conversion;
                request["basis"].erase("yieldCurve");
                if (c.curve != nullptr) request["basis"]["yieldCurve"] = c.curve;
                const zv::valuation_basis basis = zv::read_basis(request);
                const zv::table_set tables = zv::read_table_snapshots(request);
                const zv::participant member = zv::read_participant(object, basis);
                const zv::request_series series = zv::build_request_series(basis);
                const zv::participant_grid grid = zv::build_participant_grid(member, basis, tables, &series);
                const std::string where = std::string(c.birth) + " " + c.table + " " + c.convention + " " +
                                          conversion + " " + std::to_string(improvement);
                const zv::projection_tables view{tables, grid.dates};
                const zv::mortality_context context{view, grid.service, member.mortality_improvement,
                                                    basis.valuation_date.year};
                for (std::size_t j = 0; j < grid.member_death_probability.size(); ++j) {
                    const double age = grid.member_age[j];
                    const double fresh =
                        age >= basis.terminal_age
                            ? 1.0
                            : zv::monthly_probability(
                                  zv::annual_mortality(context, c.table, static_cast<std::int32_t>(j), age), age,
                                  std::string_view(conversion) == "UniformDeaths");
                    EXPECT_EQ(grid.member_death_probability[j], fresh) << where << " month " << j;
                }
                EXPECT_EQ(grid.spouse_survival, std::vector<double>(241, 1.0)) << where;
                EXPECT_EQ(grid.dependent_survival, std::vector<double>(241, 1.0)) << where;
            }
        }
    }
}

} // namespace

// The request's dates and discount factors, worked out month by month,
// against each month's own from the valuation date; a series whose dates
// run past year 9999 is left empty.
TEST(MonthlyGrid, RequestSeriesMatchesEachMonthFromTheValuationDate) {
    const struct {
        zv::civil_date start;
        std::int32_t horizon;
        double rate;
    } cases[] = {
        {{2026, 1, 1}, 240, 0.04},
        {{2023, 1, 31}, 60, 0.03},  // clamped in every short month, February of a leap year too
        {{1999, 12, 30}, 30, -0.02}, // the year rolls over at once; 2000 is a leap year
        {{2099, 2, 28}, 24, 0.0},    // 2100 is not a leap year
        {{9998, 11, 30}, 13, 0.05},  // the last month of year 9999 is the horizon's
        {{9998, 11, 30}, 14, 0.05},  // one month past year 9999
        {{2026, 1, 1}, 12, -1.5},    // no discount factors for a rate out of range
    };
    json request = project_test::request({project_test::retiree("R")}, 12);
    for (const auto& c : cases) {
        zv::valuation_basis basis = zv::read_basis(request);
        basis.valuation_date = c.start;
        basis.horizon_months = c.horizon;
        basis.discount_rate = c.rate;
        const zv::request_series series = zv::build_request_series(basis);
        const std::string where = zv::format_iso_date(c.start) + " " + std::to_string(c.horizon);
        std::vector<zv::civil_date> dates;
        std::vector<double> discount;
        try {
            for (std::int32_t j = 0; j <= c.horizon; ++j) dates.push_back(zv::add_months(c.start, j));
            for (std::int32_t j = 0; j <= c.horizon; ++j)
                discount.push_back(1.0 / zv::compound_annual_rate(c.rate, j / 12.0));
        } catch (const std::exception&) {
            if (dates.size() != static_cast<std::size_t>(c.horizon) + 1) dates.clear();
            discount.clear();
        }
        ASSERT_EQ(series.dates.size(), dates.size()) << where;
        for (std::size_t j = 0; j < dates.size(); ++j) EXPECT_EQ(series.dates[j], dates[j]) << where << " " << j;
        EXPECT_EQ(series.discount_factor, discount) << where;
    }
}
