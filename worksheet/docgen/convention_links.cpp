#include "worksheet/docgen/convention_links.h"

#include <algorithm>
#include <initializer_list>
#include <string_view>

namespace qn::worksheet::docgen {
namespace {

// A section of conventions.md: its heading, the anchor a Markdown viewer
// gives it, and what brings a function to it: an argument the function takes
// (all of `arguments` when `allArguments`), or its name.
struct Section {
    const char* heading;
    const char* anchor;
    std::initializer_list<std::u16string_view> arguments;
    std::initializer_list<std::u16string_view> functions;
    bool allArguments = false;
};

// In the order of the page.
const Section kSections[] = {
    {"Payments and their timing", "payments-and-their-timing", {u"PPY", u"PayMode", u"IsImmediate"}, {}},
    {"Fractional ages", "fractional-ages", {u"TableName", u"TableName1", u"MemMortTbl"}, {}},
    {"Cost-of-living increases", "cost-of-living-increases", {u"COLA"}, {}},
    {"Interest rates", "interest-rates", {u"InterestRate", u"InterestRates"}, {}},
    {"Two lives", "two-lives", {u"ContinueTo1"}, {}},
    {"Deferred mortality", "deferred-mortality", {u"DeferredMortalityAssumption"}, {}},
    {"Dates and ages", "dates-and-ages", {u"ValuationDate", u"AgeMethod", u"ServiceMethod"}, {u"Age", u"Service"}},
    {"Eligibility criteria", "eligibility-criteria", {}, {u"EligibilityDate"}},
    {"Social Security dates", "social-security-dates", {}, {u"SSNRA", u"SSNRDate", u"SSERDate", u"SSEntitlementDate"}},
    {"The maximum Social Security benefit", "the-maximum-social-security-benefit", {}, {u"SSMaxPIA"}},
    {"The law year of the Social Security series", "the-law-year-of-the-social-security-series", {},
     {u"SSNAW", u"SSTWB", u"SSBendPoint", u"SSMaxPIA", u"CovComp", u"CovCompTable"}},
    {"Covered compensation", "covered-compensation", {}, {u"CovComp", u"CovCompTable"}},
    {"Rounding", "rounding", {},
     {u"CompLimit", u"DBDollarLimit", u"DCDollarLimit", u"DefLimit", u"DefLimitSimple", u"CatchUpLimit",
      u"CatchUpLimitSimple", u"USPensionLimit", u"SSTWB", u"SSBendPoint", u"SSMaxPIA", u"FinalAvgComp2"}},
    {"Exhibits", "exhibits", {u"Request", u"InterestRate"}, {}, true},
    {"Plan limits and final average pay", "plan-limits-and-final-average-pay", {},
     {u"CompLimit", u"DBDollarLimit", u"DCDollarLimit", u"DefLimit", u"DefLimitSimple", u"CatchUpLimit",
      u"CatchUpLimitSimple", u"USPensionLimit", u"SSMaxPIA", u"FinalAvgComp2", u"qnHighAvg"}},
    {"Final average pay: the part year at termination", "final-average-pay-the-part-year-at-termination", {},
     {u"FinalAvgComp2"}},
    {"Final average pay: a short career", "final-average-pay-a-short-career", {}, {u"FinalAvgComp2"}},
    {"Reversionary annuities and AnySpouse", "reversionary-annuities-and-anyspouse", {}, {u"ReversionAnnuity"}},
    {"Reshaping functions: cells beyond the data", "reshaping-functions-cells-beyond-the-data", {},
     {u"qnSortV", u"qnStack", u"qnUnstack", u"qnInterestSeries"}},
    {"Splitting text", "splitting-text", {}, {u"qnParse"}},
    {"Service tables", "service-tables", {}, {u"qnServiceTable"}},
    {"Stored items", "stored-items", {},
     {u"qnCreateTable", u"qnCreateScale", u"qnCreateSeries", u"qnAddRates", u"qnDeleteRates", u"qnDeleteNames",
      u"qnGetDisplayNameList", u"qnImportName", u"qnSaveArrayGroup"}},
};

bool Takes(const addin::FunctionRow& row, std::u16string_view argument) {
    return std::any_of(row.args.begin(), row.args.end(),
                       [argument](const addin::ArgRow& a) { return a.name == argument; });
}

bool BearsOn(const Section& section, const addin::FunctionRow& row) {
    const auto& names = section.functions;
    if (std::find(names.begin(), names.end(), row.name) != names.end()) return true;
    const auto takes = [&row](std::u16string_view a) { return Takes(row, a); };
    if (section.arguments.size() == 0) return false;
    return section.allArguments ? std::all_of(section.arguments.begin(), section.arguments.end(), takes)
                                : std::any_of(section.arguments.begin(), section.arguments.end(), takes);
}

}  // namespace

std::string ConventionLinks(const addin::FunctionRow& row) {
    std::string links;
    for (const Section& section : kSections) {
        if (!BearsOn(section, row)) continue;
        links += links.empty() ? "\nConventions: " : ", ";
        links += std::string("[") + section.heading + "](conventions.md#" + section.anchor + ")";
    }
    return links.empty() ? links : links + ".\n";
}

}  // namespace qn::worksheet::docgen
