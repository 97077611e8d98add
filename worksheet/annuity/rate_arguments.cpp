#include "worksheet/annuity/rate_arguments.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "addin/entry_points.h"
#include "runtime/age_service.h"
#include "runtime/serial_date.h"
#include "tables/cola_column.h"
#include "worksheet/common/operands.h"

namespace qn::worksheet::annuity {
namespace {

using qn::addin::qnEntryPointTable;

constexpr double kLowestRate = -0.999999999999;
constexpr double kColaRateBand = 0.25;
constexpr double kDateThreshold = 1096.0;
// Horizons (with shift) stay far inside the int range before truncation.
constexpr double kLargestHorizon = 1.0e6;

// A header row: its first cell a text beginning with "@"; `shift` gets the
// number that goes with it. The interest reader reads the text narrow, where
// an empty text throws (the frame turns that into #VALUE!). The shift is
// read as numbers are (a Boolean or a numeric text gives its number); a cell
// that gives none (another text, an error, an empty cell) is no shift, and
// the array is refused rather than read from time 0.
RateStatus ReadHeader(const CXlOper& array, bool narrow, int shiftRow, int shiftColumn, double& shift) {
    const CXlOper label = array.Cell(0, 0);
    if (narrow) {
        if (label.ToString().at(0) != '@') return kRateBadHeader;
    } else {
        const std::u16string text = label.ToWString();
        if (text.empty() || text[0] != u'@') return kRateBadHeader;
    }
    const CXlOper cell = array.Cell(shiftRow, shiftColumn);
    bool isNumber = false;
    shift = cell.ToDouble(&isNumber);
    if (!isNumber || cell.IsNil()) return kRateShiftOutOfRange;
    if (!qnInRange(shift, -kMaxRateShift, kMaxRateShift)) return kRateShiftOutOfRange;
    return kRateOk;
}

bool HasHeader(const CXlOper& array) { return array.Cell(0, 0).IsString(); }

// The horizon's whole years, or -1 when it cannot be one.
int WholeYears(double horizon) { return qnWholeInRange(horizon, 0.0, kLargestHorizon, -1); }

// The last year of a one-column array that a reading up to the horizon can
// take, or -1 when the horizon cannot be one. Year k is a step written on
// time k, which the lookup reaches a little before k: the year after the
// horizon's whole years counts when the horizon lies within that reach.
int LastYearReached(double horizon) {
    const int whole = WholeYears(horizon);
    if (whole < 0) return -1;
    return qnRateSchedule::ReachesStepOn(whole + 1.0, horizon) ? whole + 1 : whole;
}


RateStatus PrepareInterest(const double* entries, int count, PreparedInterest& out, double shift) {
    if (count < 1) return kRatePrepareFailed;
    return qnEntryPointTable.qn_PrepareRateSeries(entries, static_cast<std::uint16_t>(count), 2, out.bytes, shift)
               ? kRateOk
               : kRatePrepareFailed;
}

// One column of yearly rates: (year, rate) pairs for years 0 to the last one
// a reading up to the horizon takes. With a header the years still run that
// far (the shift widened the horizon): the two header rows are not taken off
// the years a second time.
RateStatus ReadYearlyRates(const CXlOper& array, int rows, PreparedInterest& out, double horizon) {
    double shift = 0.0;
    int headerRows = 0;
    if (HasHeader(array)) {
        if (RateStatus s = ReadHeader(array, true, 1, 0, shift); s != kRateOk) return s;
        headerRows = 2;
        horizon += shift;
        if (rows <= headerRows) return kRateTooManyRows;
    }
    const int years = LastYearReached(horizon);
    if (years < 0) return kRateShiftOutOfRange;
    const int count = std::min(rows - headerRows, years + 1);
    double entries[2 * kMaxInterestRows];
    for (int i = 0; i < count; ++i) {
        entries[2 * i] = i;
        entries[2 * i + 1] = qnNumberOr(array.Cell(i + headerRows, 0), 0.0);
    }
    return PrepareInterest(entries, count, out, shift);
}

// Two columns of (time, rate) rows; the first time is the timing code.
RateStatus ReadTimedRates(const CXlOper& array, int rows, PreparedInterest& out, double horizon) {
    double shift = 0.0;
    int first = 0;
    if (HasHeader(array)) {
        if (RateStatus s = ReadHeader(array, true, 0, 1, shift); s != kRateOk) return s;
        first = 1;
        horizon += shift;
    }
    if (rows <= first) return kRateTooManyRows;
    const double code = std::trunc(qnNumberOr(array.Cell(first, 0), 0.0));
    if (code != -2.0 && code != -1.0 && code != 0.0) return kRateBadTiming;
    double entries[2 * kMaxInterestRows];
    int count = 0;
    double previous = -999.0;
    for (int r = first; r < rows; ++r) {
        const CXlOper timeCell = array.Cell(r, 0);
        if (timeCell.IsString()) break;
        const double time = qnNumberOr(timeCell, 0.0);
        const double tested = count == 0 ? 0.0 : time;
        if (previous >= tested - qn::runtime::kRateTimeStep) return kRateTimesNotRising;
        previous = tested;
        entries[2 * count] = time;
        entries[2 * count + 1] = qnNumberOr(array.Cell(r, 1), 0.0);
        ++count;
        if (tested > horizon) break;
    }
    return PrepareInterest(entries, count, out, shift);
}

RateStatus PrepareCola(const double* entries, int count, int layout, qnRateSchedule* out, double shift) {
    if (count < 1) return kRatePrepareFailed;
    return qnEntryPointTable.qn_PrepareCOLASeries(entries, static_cast<std::uint16_t>(count),
                                                  static_cast<std::uint16_t>(layout), out, shift)
               ? kRateOk
               : kRatePrepareFailed;
}

// The years 0 to kept - 1 of a column of `count` yearly values, prepared so
// that they read as the whole column reads. Alone they read alike whenever
// they reach far enough: the first years of a column of rates are rates,
// and those that reach a starting factor are that factor then rates. When
// they would read otherwise they hold factors (those of a column of
// factors, or the zeros before a starting factor) and go as (year, factor)
// rows, which read as factors whatever their values. `values` has room for
// 2 * count numbers.
RateStatus PrepareKeptYears(double* values, int count, int kept, qnRateSchedule* out, double shift) {
    if (kept == count || qnReadColaColumn(values, kept) == qnReadColaColumn(values, count))
        return PrepareCola(values, kept, 1, out, shift);
    // Spread in place from the last year: row k lands at or after value k.
    for (int k = kept - 1; k >= 0; --k) {
        const double factor = values[k];
        values[2 * k] = k;
        values[2 * k + 1] = factor;
    }
    return PrepareCola(values, kept, 2, out, shift);
}

// One column of yearly values from year 0 up to the last year a reading up
// to the horizon takes. The whole column is read, for it decides how those
// years read. As with the interest array, a header does not shorten the
// years read.
RateStatus ReadYearlyCola(const CXlOper& array, int rows, qnRateSchedule* out, double horizon) {
    double shift = 0.0;
    int headerRows = 0;
    if (HasHeader(array)) {
        if (RateStatus s = ReadHeader(array, false, 1, 0, shift); s != kRateOk) return s;
        headerRows = 2;
        horizon += shift;
        if (rows <= headerRows) return kRateTooManyRows;
    }
    const int years = LastYearReached(horizon);
    if (years < 0) return kRateShiftOutOfRange;
    // The first value whatever its cell holds, then the values up to the
    // first cell that holds no number.
    double values[2 * kMaxColaRows];
    int count = 0;
    values[count++] = qnNumberOr(array.Cell(headerRows, 0), 0.0);
    for (int r = headerRows + 1; r < rows; ++r) {
        const CXlOper cell = array.Cell(r, 0);
        if (!cell.IsNumber()) break;
        values[count++] = cell.GetNum();
    }
    return PrepareKeptYears(values, count, std::min(count, years + 1), out, shift);
}

// A time of a cost-of-living row: years, or a serial date measured in
// service years from the valuation date.
RateStatus ColaTime(double time, double valuationDate, double& years) {
    years = time;
    if (time <= kDateThreshold) return kRateOk;
    if (valuationDate == 0.0) return kRateDateWithoutValuation;
    std::int32_t from = 0, to = 0;
    if (!qnIsValidSerial(&valuationDate, &from) || !qnIsValidSerial(&time, &to)) return kRateDateWithoutValuation;
    years = qnServiceByMethod(from, to, qn::addin::DefaultServiceMethod.load(std::memory_order_relaxed));
    return kRateOk;
}

RateStatus ReadTimedCola(const CXlOper& array, int rows, qnRateSchedule* out, double horizon, double valuationDate) {
    double shift = 0.0;
    int first = 0;
    if (HasHeader(array)) {
        if (RateStatus s = ReadHeader(array, false, 0, 1, shift); s != kRateOk) return s;
        first = 1;
        horizon += shift;
    }
    double entries[2 * kMaxColaRows];
    int count = 0;
    double previous = -999.0;
    for (int r = first; r < rows; ++r) {
        const CXlOper timeCell = array.Cell(r, 0);
        if (!timeCell.IsNumber()) break;
        double time = 0.0;
        if (RateStatus s = ColaTime(timeCell.GetNum(), valuationDate, time); s != kRateOk) return s;
        if (previous + qn::runtime::kRateTimeStep >= time) return kRateTimesNotRising;
        previous = time;
        const CXlOper valueCell = array.Cell(r, 1);
        if (!valueCell.IsNumber()) break;
        entries[2 * count] = time;
        entries[2 * count + 1] = valueCell.GetNum();
        ++count;
        if (time > horizon) break;
    }
    return PrepareCola(entries, count, 2, out, shift);
}

}  // namespace

RateCase qnClassifyRateArgs(const CXlOper& interest, const CXlOper& cola, double& flatRate, double& flatCola) {
    int interestPart = 0;
    if (interest.IsNumber()) {
        flatRate = interest.GetNum();
        if (flatRate < kLowestRate) return kRateTooLow;
    } else if (interest.IsString() || interest.IsMulti()) {
        interestPart = 1;
    } else {
        return kRateRefused;
    }
    if (qnOmitted(cola)) {
        flatCola = 0.0;
        return static_cast<RateCase>(interestPart);
    }
    if (cola.IsNumber()) {
        flatCola = cola.GetNum();
        return static_cast<RateCase>(interestPart);
    }
    if (cola.IsMulti()) return static_cast<RateCase>(interestPart + 2);
    return kRateRefused;
}

void qnSetScalarRate(double rate, qnRateSchedule* out) { out[0] = {0.0, rate, 1.0, 0.0}; }

void qnSetScalarCola(double cola, qnRateSchedule* out) {
    if (cola >= -kColaRateBand && cola <= kColaRateBand) {
        if (cola == 0.0) {
            out[0] = {0.0, 0.0, 1.0, 0.0};
            return;
        }
        out[0] = {1.0, cola, 1.0 + cola, qnRateSchedule::SpotFrom(1.0)};
        out[1] = {0.0, 0.0, 1.0, 0.0};
        return;
    }
    // A constant factor (NaN included).
    out[0] = {999.0, 0.0, cola, qnRateSchedule::SpotFrom(999.0)};
    out[1] = {0.0, 0.0, cola, 0.0};
}

RateStatus qnReadRateArg(const CXlOper& interest, PreparedInterest& out, double horizon) {
    if (interest.IsString()) {
        const std::u16string query = interest.GetStringW();
        double shift = 0.0;
        return qnEntryPointTable.qn_GetRateFromInterestSeries(query.c_str(), &shift, out.bytes) ? kRateOk
                                                                                                : kRateNoSeries;
    }
    const int rows = interest.GetRows();
    if (rows > kMaxInterestRows) return kRateTooManyRows;
    if (rows < 1) return kRateTooManyRows;
    switch (interest.GetCols()) {
        case 1: return ReadYearlyRates(interest, rows, out, horizon);
        case 2: return ReadTimedRates(interest, rows, out, horizon);
        default: return kRateTooManyColumns;
    }
}

RateStatus qnReadColaArg(const CXlOper& cola, qnRateSchedule* out, double horizon, double valuationDate) {
    const int rows = cola.GetRows();
    if (rows > 30) horizon = std::max(horizon, static_cast<double>(rows));
    if (rows < 1 || rows > kMaxColaRows) return kRateTooManyRows;
    switch (cola.GetCols()) {
        case 1: return ReadYearlyCola(cola, rows, out, horizon);
        case 2: return ReadTimedCola(cola, rows, out, horizon, valuationDate);
        default: return kRateTooManyColumns;
    }
}

}  // namespace qn::worksheet::annuity
