/*
 * Tests read_basis, which turns the "basis" member of a project request into a valuation_basis.
 * Each request starts from one full valid basis, and a test changes or removes members from it.
 * failure_of reduces a read to the text of the exception it throws, or to an empty string when
 * nothing is thrown, so each case compares one string. The cases cover the values read and the
 * defaults, limits that still pass, each failure message in the order the checks run, and JSON
 * library errors that reach the caller unchanged.
 */
#include "valuation/model/basis.h"

#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

namespace zv = zrval::projection;
using zv::json;

namespace {

// Builds a project request whose basis is the full default basis with changes applied and then one
// member erased. For example, {"horizonMonths", 24.0} replaces 120, and remove "method" drops that
// member entirely.
json request_with(const json& changes, const char* remove = nullptr) {
    json basis = {{"valuationDate", "2025-01-01"}, {"horizonMonths", 120},        {"comparisonMonths", 12},
                  {"discountRate", 0.05},          {"terminalAge", 120},          {"monthConvention", "CompletedMonths"},
                  {"paymentTiming", "EndOfMonth"}, {"competition", "Multiple"},   {"mortalityConversion", "UniformDeaths"},
                  {"terminalPolicy", "StopAndDisclose"}, {"method", "Both"}};
    // Assigning by key adds members that the base lacks, such as normalCostMonths or a misspelt
    // name, so those reach the reader's own checks.
    for (auto it = changes.begin(); it != changes.end(); ++it) basis[it.key()] = it.value();
    // Erasing comes after the changes, so a removed member stays absent even if the changes named
    // it.
    if (remove != nullptr) basis.erase(remove);
    return json{{"operation", "project"}, {"basis", basis}};
}

std::string failure_of(const json& request) {
    try {
        zv::read_basis(request);
    } catch (const std::exception& e) {
        return e.what();
    }
    return "";
}

TEST(Basis, ReadsEveryMemberAndDefaults) {
    // The horizon is given as the double 24.0 and still reads as the integer 24. normalCostMonths
    // and yieldCurve are absent here, so they show their defaults of 12 and empty text.
    const zv::valuation_basis b = zv::read_basis(request_with({{"horizonMonths", 24.0}}));
    EXPECT_EQ(b.valuation_date, (zv::civil_date{2025, 1, 1}));
    EXPECT_EQ(b.horizon_months, 24);
    EXPECT_EQ(b.comparison_months, 12);
    EXPECT_EQ(b.normal_cost_months, 12);
    EXPECT_EQ(b.discount_rate, 0.05);
    EXPECT_EQ(b.terminal_age, 120.0);
    EXPECT_EQ(b.month_convention, "CompletedMonths");
    EXPECT_EQ(b.competition, "Multiple");
    EXPECT_EQ(b.mortality_conversion, "UniformDeaths");
    EXPECT_EQ(b.terminal_policy, "StopAndDisclose");
    EXPECT_EQ(b.method, "Both");
    // EndOfMonth timing reads as payments not at the beginning.
    EXPECT_FALSE(b.payments_at_beginning);
    EXPECT_EQ(b.yield_curve, "");

    // The second read supplies the optional members and switches the timing word.
    const zv::valuation_basis c = zv::read_basis(request_with(
        {{"paymentTiming", "BeginningOfMonth"}, {"normalCostMonths", 120}, {"yieldCurve", "curve"}}));
    EXPECT_TRUE(c.payments_at_beginning);
    EXPECT_EQ(c.normal_cost_months, 120);
    EXPECT_EQ(c.yield_curve, "curve");
}

TEST(Basis, BoundariesThatPass) {
    // Each of these sits on an accepted edge: horizon and comparison both 1800, comparison 0, rate
    // 100 and -0.99, terminal age 150, an empty curve name and a real leap day.
    const json passing[] = {
        {{"horizonMonths", 1800}, {"comparisonMonths", 1800}},
        {{"comparisonMonths", 0}},
        {{"discountRate", 100}},
        {{"discountRate", -0.99}},
        {{"terminalAge", 150}},
        {{"yieldCurve", ""}},
        {{"valuationDate", "2024-02-29"}},
    };
    // dump() names the change that failed.
    for (const json& changes : passing) EXPECT_EQ(failure_of(request_with(changes)), "") << changes.dump();
}

TEST(Basis, FailuresInStepOrder) {
    struct Case {
        json changes;
        const char* remove;
        const char* message;
    };
    // Each entry is the first failure the reader meets. A horizon of 12 with a comparison of 13
    // fails, so comparisonMonths is bounded by horizonMonths. Removing method yields "Unsupported
    // method: " with an empty word, so an absent required word is refused as unsupported.
    const Case cases[] = {
        // An unknown member is refused before anything is read.
        {{{"discountrate", 0.05}, {"valuationDate", "bad"}}, nullptr, "Unknown input property: discountrate"},
        {{{"valuationDate", "2025-1-01"}}, nullptr, "Date must be YYYY-MM-DD."},
        {{{"valuationDate", "2025-02-29"}}, nullptr, "Invalid Gregorian date."},
        {{{"valuationDate", 20250101}}, nullptr, "valuationDate must be text."},
        {{{"horizonMonths", 1801}}, nullptr, "horizonMonths must be an integer in range."},
        {{{"horizonMonths", 0}}, nullptr, "horizonMonths must be an integer in range."},
        {{{"horizonMonths", 12}, {"comparisonMonths", 13}}, nullptr, "comparisonMonths must be an integer in range."},
        {{{"normalCostMonths", 0}}, nullptr, "normalCostMonths must be an integer in range."},
        {{{"discountRate", "5%"}}, nullptr, "discountRate must be numeric."},
        {{{"discountRate", -1}}, nullptr, "Annual rate must be in (-1,100]."},
        {{{"discountRate", 100.5}}, nullptr, "Annual rate must be in (-1,100]."},
        {{{"terminalAge", 0}}, nullptr, "Terminal age must be in (0,150]."},
        {{{"terminalAge", 150.5}}, nullptr, "Terminal age must be in (0,150]."},
        {{{"terminalAge", nullptr}}, nullptr, "terminalAge must be numeric."},
        {{{"monthConvention", "completedMonths"}}, nullptr, "Unsupported monthConvention: completedMonths"},
        {json::object(), "method", "Unsupported method: "},
        {{{"method", "both"}}, nullptr, "Unsupported method: both"},
        // Words are read in a fixed order: the first bad one is reported.
        {{{"paymentTiming", "x"}, {"method", "y"}}, nullptr, "Unsupported paymentTiming: x"},
    };
    for (const Case& c : cases) EXPECT_EQ(failure_of(request_with(c.changes, c.remove)), c.message) << c.changes.dump();
}

// A missing basis key and a non-text yieldCurve surface as the JSON library's own errors. A
// numeric yieldCurve even keeps the json::type_error type, while an array basis gets the reader's
// "Expected an object." message.
TEST(Basis, LibraryErrorsPassThrough) {
    EXPECT_NE(failure_of(json{{"operation", "project"}}).find("key 'basis' not found"), std::string::npos);
    EXPECT_EQ(failure_of(json{{"basis", json::array()}}), "Expected an object.");
    EXPECT_NE(failure_of(request_with({{"yieldCurve", nullptr}})).find("type must be string, but is null"),
              std::string::npos);
    EXPECT_THROW(zv::read_basis(request_with({{"yieldCurve", 3}})), json::type_error);
}

} // namespace
