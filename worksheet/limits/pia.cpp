#include "worksheet/limits/pia.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "runtime/age_service.h"
#include "runtime/serial_date.h"
#include "runtime/worksheet_support.h"
#include "worksheet/limits/pia_exhibit.h"
#include "worksheet/limits/ss_dates.h"
#include "worksheet/limits/ss_series.h"

namespace qn::worksheet::limits {
namespace {

// One earnings year in the call's own storage: its indexed earnings and the
// position of its row in the exhibit's earnings table.
struct IndexedYear {
    double indexed;
    int entry;
};
// Every earnings year, or the computation years and one more when there are
// fewer earnings years than that.
using IndexedYears = std::array<IndexedYear, kPIAEarningsYears + 1>;

// Truncated to a multiple of 0.10, a hair added against binary noise.
double DownToDime(double amount) { return std::trunc(amount * 10 + 1e-12) / 10; }

// Indexes and limits every earnings year from age 18 on; 0 or a result code.
int IndexEarnings(const qnPIAInput& in, const qnPIADates& d, double indexWage, IndexedYears& years,
                  const PIAExhibitWriter& out) {
    for (int j = 0; j < d.entries; ++j) {
        const std::int32_t i = d.birthYear + 18 + j;
        double wage = indexWage;
        if (i <= d.indexYear) {
            wage = qnGetSSNAW(in.LawYear, i, in.NAWI);
            if (wage < 0) return kPIAEarningsYearWageMissing;
        }
        const double factor = indexWage / wage;
        const double earnings = i <= d.lastEarningsYear ? in.Earnings[j] : 0.0;
        const double base = qnGetSSTaxableWageBase(in.LawYear, std::min(i, d.terminationYear), in.NAWI);
        if (base < 0) return i <= d.terminationYear ? kPIAEarningsYearWageBaseMissing : kPIATerminationWageBaseMissing;
        const double limited = std::min(base, earnings);
        years[j] = {qnRoundDecimals(limited * factor, 2), j};

        const int row = kPIAFirstEarningsRow + j;
        out.Integer(row, 0, i);
        out.Integer(row, 1, i - d.birthYear);
        out.Number(row, 2, base);
        out.Number(row, 3, earnings);
        out.Number(row, 4, limited);
        out.Number(row, 5, wage);
        out.Number(row, 6, factor);
        out.Number(row, 7, years[j].indexed);
    }
    return 0;
}

// The sum of the n highest indexed earnings, their rows marked.
double SumOfHighest(IndexedYears& years, int count, int n, const PIAExhibitWriter& out) {
    while (count < n + 1) years[count] = {0.0, count}, ++count;
    std::stable_sort(years.begin(), years.begin() + count,
                     [](const IndexedYear& a, const IndexedYear& b) { return a.indexed > b.indexed; });
    double total = 0.0;
    for (int k = 0; k < std::min(n, count); ++k) {
        total += years[k].indexed;
        out.Text(kPIAFirstEarningsRow + years[k].entry, 8, u"x");
    }
    return total;
}

// The 90/32/15 formula on the AIME, to the dime below.
double PIAFromAIME(double aime, double bp1, double bp2, const PIAExhibitWriter& out) {
    const double first = std::min(aime, bp1);
    const double second = std::clamp(aime - bp1, 0.0, bp2 - bp1);
    const double third = std::max(aime - bp2, 0.0);
    out.Number(11, 4, first);
    out.Number(12, 4, second);
    out.Number(13, 4, third);
    return DownToDime(0.9 * first + 0.32 * second + 0.15 * third);
}

// Cost-of-living increases from the year of 62 to the year before
// commencement (none from the termination year on); a result code when one
// cannot be had.
double ApplyCOLAs(const qnPIAInput& in, const qnPIADates& d, double pia, const PIAExhibitWriter& out) {
    const std::int32_t first = d.birthYear + 62;
    for (std::int32_t k = first; k < d.commencementYear; ++k) {
        double c = 0.0;
        if (k < d.terminationYear) {
            c = qnGetSSAnnualCOLA(in.LawYear, k, in.CPI);
            if (c < 0) return kPIACOLAMissing;
        }
        pia = DownToDime((1 + c) * pia);
        const int row = kPIAFirstCOLARow + (k - first);
        out.Integer(row, 6, k);
        out.Number(row, 7, c);
        out.Number(row, 8, pia);
    }
    const int last = kPIAFirstCOLARow + 1 + (d.commencementYear - first);
    out.Text(last, 6, u"Post-COLA PIA");
    out.Number(last, 8, pia);
    return pia;
}

void WriteInputsAndDates(const qnPIAInput& in, const qnPIADates& d, const PIAExhibitWriter& out) {
    out.Integer(2, 1, in.LawYear);
    out.Number(3, 1, in.CPI);
    out.Number(4, 1, in.NAWI);
    out.Text(5, 1, in.PostTerminationEarnings == 1 ? u"Level" : u"Zero");
    out.Integer(8, 1, in.DateOfBirth);
    out.Integer(9, 1, d.termination);
    out.Integer(10, 1, d.entitlement);
    out.Integer(11, 1, d.earliest);
    out.Integer(12, 1, d.commencement);
    out.Integer(13, 1, qnSSNormalRetirementDate(in.DateOfBirth));
    out.Number(16, 1, qnAgeByMethod(in.DateOfBirth, in.DateOfTermination, qnAgeElapsedDays));
    out.Number(17, 1, qnAgeByMethod(in.DateOfBirth, d.commencement, qnAgeElapsedDays));
    out.Number(18, 1, qnSSNormalRetirementAge(in.DateOfBirth));
    out.Integer(21, 1, d.computationYears);
    out.Integer(22, 1, d.indexYear);
    out.Integer(2, 4, d.birthYear + 62);
    out.LabelWithYear(3, 3, u"NAW in ", d.birthYear + 60);
    out.LabelWithYear(6, 3, u"BP 1 in ", d.birthYear + 62);
    out.LabelWithYear(8, 3, u"BP 2 in ", d.birthYear + 62);
}

}  // namespace

qnPIADates qnPIADerive(const qnPIAInput& in) {
    qnPIADates d{};
    d.birthYear = qnYearOf(in.DateOfBirth);
    d.entitlement = qnSSEntitlementDate(in.DateOfBirth);
    d.earliest = qnSSEarliestRetirementDate(in.DateOfBirth);
    d.commencement = qnAddYearsMonthsDays(d.entitlement, 0, 1, 0);
    if (in.Commencement >= d.commencement) d.commencement = qnCWON(in.Commencement);
    d.termination = std::min(d.commencement, in.DateOfTermination);
    d.terminationYear = qnYearOf(d.termination);
    d.commencementYear = qnYearOf(d.commencement);
    d.indexYear = std::min(d.terminationYear - 2, d.birthYear + 60);
    d.bendPointYear = std::min(d.terminationYear, d.birthYear + 62);
    d.lastYearBefore = qnYearOf(qnAddYearsMonthsDays(d.commencement, 0, -1, 0));
    d.lastEarningsYear = std::min(d.lastYearBefore - 1,
                                  in.PostTerminationEarnings == 1 ? d.commencementYear : d.terminationYear);
    d.computationYears = std::clamp(d.birthYear + 62 - std::max(d.birthYear + 22, 1951), 2, 35);
    d.entries = std::max(0, d.lastYearBefore - (d.birthYear + 18));
    return d;
}

int qnPIAExhibitRows(const qnPIADates& d) {
    const int tableRows = std::max(d.entries, d.computationYears + 1);
    const int colaRows = kPIAFirstCOLARow + 2 + (d.commencementYear - (d.birthYear + 62));
    return std::max(kPIAFirstEarningsRow + tableRows, colaRows);
}

double qnPIA(const qnPIAInput& in, CXlOper* exhibit) {
    const qnPIADates d = qnPIADerive(in);
    if (d.entries > kPIAEarningsYears) throw std::length_error("more earnings years than the input holds");
    const PIAExhibitWriter out(exhibit);
    if (exhibit) qnPIAExhibit(*exhibit);
    WriteInputsAndDates(in, d, out);

    const double indexWage = qnGetSSNAW(in.LawYear, d.indexYear, in.NAWI);
    if (indexWage < 0) return kPIAIndexWageMissing;
    out.Number(3, 4, indexWage);
    IndexedYears years{};
    if (const int code = IndexEarnings(in, d, indexWage, years, out); code != 0) return code;
    const double total = SumOfHighest(years, d.entries, d.computationYears, out);
    const double aime = std::trunc(total / (d.computationYears * 12.0));
    out.Number(23, 1, total);
    out.Number(24, 1, aime);

    const double bp1 = qnSSBendPoint(in.LawYear, d.bendPointYear, in.NAWI, 1);
    const double bp2 = qnSSBendPoint(in.LawYear, d.bendPointYear, in.NAWI, 2);
    if (bp1 < 0 || bp2 < 0) return kPIABendPointsMissing;
    out.Number(6, 4, bp1);
    out.Number(8, 4, bp2);
    const double beforeCOLA = PIAFromAIME(aime, bp1, bp2, out);
    out.Number(14, 4, beforeCOLA);
    out.Number(2, 8, beforeCOLA);

    const double pia = ApplyCOLAs(in, d, beforeCOLA, out);
    if (pia < 0) return pia;
    const double early = qnSSEarlyRetirementReduction(in.DateOfBirth, d.commencement);
    const double delayed = qnSSDelayedRetirementCredit(in.DateOfBirth, d.commencement);
    const double monthly = std::trunc(DownToDime((1 + early + delayed) * pia) + 1e-12);
    out.Number(17, 4, pia);
    out.Number(18, 4, 1 + early);
    out.Number(19, 4, 1 + delayed);
    out.Number(20, 4, monthly);
    out.Number(21, 4, monthly * 12);
    return monthly * 12;
}

}  // namespace qn::worksheet::limits
