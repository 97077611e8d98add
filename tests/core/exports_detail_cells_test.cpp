// Every cell a calculation lays out in a detail record is its own: a record
// whose block still holds an earlier exhibit's bytes (here a poison
// pattern) comes back with no cell of that pattern in the rows it
// describes, and with the request its caller set. The payment rows hold
// their family's columns and, for the yearly and quarterly requests, the
// discount column as far as it reaches (each cell the discount of its time)
// and 0 below it; the rows beyond the payment rows hold only the discount
// column, their other cells 0. Every calculation with a record is called,
// from a list written from include/quennex.h (make_record_calls.py).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "runtime/calc_constants.h"
#include "runtime/memory_pool.h"
#include "runtime/rate_schedule.h"
#include "tests/core/exports_fixture.h"

#define QN_HAVE_CORE_TYPES
#include "include/quennex.h"

using namespace exports_test;

namespace {

constexpr unsigned char kPoisonByte = 0x5A;

bool Poison(double x) {
    unsigned char bytes[sizeof x];
    std::memcpy(bytes, &x, sizeof x);
    for (unsigned char b : bytes)
        if (b != kPoisonByte) return false;
    return true;
}

bool Defined(double x) { return !Poison(x) && std::isfinite(x); }

// One call's arguments; each export takes what its parameters name.
struct RecordDraw {
    double age1 = 65, age2 = 62, deferred = 0, certain = 0, paid = 20;
    std::int16_t m = 12;
    bool immediate = false;
    std::int32_t request = 2;
    std::int32_t mode = 0;
    double ct1 = 0.5, ct2 = 0.25;
    const qnRateSchedule* interest = nullptr;  // the qnx_ flavour's schedules
    const qnRateSchedule* cola = nullptr;
    double rate = 0.05, colaRate = 0.0;  // the qn_ flavour's flat rates
    const char16_t* table1 = kUltimate;
    const char16_t* table2 = kSelect;
};

struct RecordCall {
    const char* name;
    bool flat;  // takes flat rates (the qn_ flavour)
    double (*call)(const RecordDraw&, qnDetailRecord*);
};

#include "record_export_calls.h"

const RecordCall& CallNamed(const std::string& name) {
    for (const RecordCall& c : kRecordCalls)
        if (name == c.name) return c;
    throw std::runtime_error("no export " + name);
}

// A family's columns, the columns of its zero-value record (0: none), and
// whether a row's time is the end of its period (insurance).
struct Family {
    std::int32_t columns;
    std::int32_t zeroColumns;
    bool endTimes;
};

Family FamilyOf(const std::string& name) {
    const std::string form = name.substr(name.find('_') + 1);
    if (form == "vn" || form == "ac" || form == "nac") return {4, 0, false};
    if (form.find("LSI") != std::string::npos) return {11, 8, true};
    if (form.find("LSA") != std::string::npos) return {11, 12, false};
    if (form.find("AAxy") != std::string::npos) return {7, 8, true};
    if (form.find("AAx") != std::string::npos) return {6, 7, true};
    if (form.find("xy") != std::string::npos) return {8, 9, false};
    return {6, 7, false};
}

// The discount of time t as the schedule states it: the segment in force
// (the latest whose from-time t has reached; the last one from 0) holds its
// factor at its origin and grows at its rate.
double DiscountOf(const qnRateSchedule* s, double t) {
    while (!(s->originTime == 0.0 && s->fromTime == 0.0) && t < s->fromTime) ++s;
    return 1.0 / (s->factor * std::pow(1.0 + s->annualRate, t - s->originTime));
}

bool DiscountRequest(std::int32_t request) { return request == 2 || request == -2 || request == 3 || request == -3; }

// Rows of the discount column for payments ending in whole year `year`.
std::int64_t DiscountRows(std::int32_t request, double year) {
    const auto whole = static_cast<std::int64_t>(std::trunc(year));
    return request == 2 || request == -2 ? whole + 3 : 4 * whole + 9;
}

// The first cell of the record, if any, that breaks the layout; empty when
// none does. `interest` is the schedule the call discounts on.
std::string FirstFault(const Family& family, const RecordDraw& d, const qnRateSchedule* interest,
                       const qnDetailRecord* record, double value) {
    std::ostringstream out;
    out.precision(17);
    if (record->request != d.request) {
        out << "request left as " << record->request;
        return out.str();
    }
    const std::int32_t R = record->rowCount, P = record->valuesPerRow;
    const auto cell = [&](std::int64_t k, std::int32_t c) { return record->rows[k * P + c]; };
    const auto at = [&](std::int64_t k, std::int32_t c, double x) {
        out << "row " << k << ", column " << c << " = " << x;
        return out.str();
    };
    if (value == 0.0 && R == 1 && P == family.zeroColumns) {  // a life beyond its table: rows 0 and 1
        for (std::int64_t k = 0; k < 2; ++k)
            for (std::int32_t c = 0; c < P; ++c)
                if (!Defined(cell(k, c))) return at(k, c, cell(k, c));
        return {};
    }
    const bool discounts = DiscountRequest(d.request);
    const std::int32_t C = family.columns;
    if (P != C + (discounts ? 1 : 0) || R < 0) {
        out << "layout " << R << " rows of " << P << " columns";
        return out.str();
    }
    if (R == 0) return {};
    // A row's time at the boundary of a year may round either way; the
    // discount cell of a row between the two readings holds its discount or 0.
    const double last = cell(R - 1, 0) - (family.endTimes ? 1.0 / d.m : 0.0);
    const std::int64_t reachLow = discounts ? DiscountRows(d.request, last - 1e-7) : 0;
    const std::int64_t reachHigh = discounts ? DiscountRows(d.request, last + 1e-7) : 0;
    const double perYear = d.request == 2 || d.request == -2 ? 1.0 : 4.0;
    // The discount column's cell of row k.
    const auto columnFault = [&](std::int64_t k) {
        const double x = cell(k, C);
        const double v = DiscountOf(interest, static_cast<double>(k) / perYear);
        const bool isV = std::fabs(x - v) <= 1e-12 * v;
        const bool ok = k < reachLow ? isV : k < reachHigh ? isV || x == 0.0 : x == 0.0;
        if (ok && !Poison(x)) return false;
        out << "(discount " << v << ") ";
        return true;
    };
    for (std::int64_t k = 0; k < R; ++k) {
        for (std::int32_t c = 0; c < C; ++c)
            if (!Defined(cell(k, c))) return at(k, c, cell(k, c));
        if (discounts && columnFault(k)) return at(k, C, cell(k, C));
    }
    // The row after the payments: the cleared row of the life cores, or a
    // row the payments leave to the discount column alone.
    const bool cleared = !Poison(cell(R, 0));
    if (cleared) {
        for (std::int32_t c = 0; c < C; ++c)
            if (!Defined(cell(R, c))) return at(R, c, cell(R, c));
        if (discounts && columnFault(R)) return at(R, C, cell(R, C));
    }
    for (std::int64_t k = R; k < reachLow; ++k) {
        if (columnFault(k)) return at(k, C, cell(k, C));
        if (k == R && cleared) continue;
        for (std::int32_t c = 0; c < C; ++c)
            if (cell(k, c) != 0.0) return at(k, c, cell(k, c));
    }
    return {};
}

// A record of the draw's frequency whose rows hold the poison.
qnDetailMemory PoisonedRecord(std::int16_t m) {
    qnDetailMemory record(m);
    if (record)
        std::memset(record->rows, kPoisonByte,
                    static_cast<std::size_t>(qnDetailRowCapacity(record.get(), 1)) * sizeof(double));
    return record;
}

std::string Named(const char* name, const RecordDraw& d, const std::string& fault) {
    if (fault.empty()) return {};
    std::ostringstream out;
    out << name << " age " << d.age1 << "/" << d.age2 << " deferred " << d.deferred << " certain " << d.certain
        << " paid " << d.paid << " m " << d.m << (d.immediate ? " immediate" : " due") << " request " << d.request
        << " mode " << d.mode << ": " << fault;
    return out.str();
}

// Runs an export on a poisoned record; the fault, if any, named with the call.
std::string RunPoisoned(const RecordCall& call, const RecordDraw& d, bool& valued) {
    qnDetailMemory record = PoisonedRecord(d.m);
    if (!record) return "no detail record";
    record->request = d.request;
    const double value = call.call(d, record.get());
    valued = value != qnFailureValue;
    const qnRateSchedule flat[1] = {{0.0, d.rate, 1.0, 0.0}};
    if (!valued) return Named(call.name, d, record->request == d.request ? "" : "request changed by a failure");
    return Named(call.name, d, FirstFault(FamilyOf(call.name), d, call.flat ? flat : d.interest, record.get(), value));
}

const qnRateSchedule kFive[1] = {{0.0, 0.05, 1.0, 0.0}};
const qnRateSchedule kTwoPercent[1] = {{0.0, 0.02, 1.0, 0.0}};
// 3 % for ten years, then 6 %.
const qnRateSchedule kStepped[2] = {{10.0, 0.06, 1.3439163793441222, 10.0}, {0.0, 0.03, 1.0, 0.0}};

class DetailCellsTest : public ExportsTest {};

// The certain annuity's payment rows past the discount column's reach, with
// several payments a year, and the column's rows past the payments.
TEST_F(DetailCellsTest, CertainPaymentsFillEveryCell) {
    const RecordCall& nac = CallNamed("qnx_nac");
    struct Case {
        double paid;
        std::int16_t m;
        bool immediate;
        std::int32_t request;
    };
    for (const Case c : {Case{3, 2, true, 2}, Case{200, 12, true, -2}, Case{200, 12, false, 3}, Case{3, 366, true, -3},
                         Case{0.5, 1, false, 2}, Case{40, 52, false, 2}}) {
        RecordDraw d;
        d.deferred = 0;
        d.paid = c.paid;
        d.m = c.m;
        d.immediate = c.immediate;
        d.request = c.request;
        d.interest = kFive;
        d.cola = kTwoPercent;
        bool valued = false;
        EXPECT_EQ(RunPoisoned(nac, d, valued), "");
        EXPECT_TRUE(valued) << c.paid << " " << c.m;
    }
}

// A record the pool did not give (the caller's own, over the caller's
// memory) is no record of this load: every export with a record answers its
// failure and leaves the record and its cells as they were.
TEST_F(DetailCellsTest, ARecordThePoolDidNotGiveIsLeftAlone) {
    for (const RecordCall& call : kRecordCalls) {
        SCOPED_TRACE(call.name);
        std::vector<double> cells(2048, 7.0);
        qnDetailRecord record{};
        record.rows = cells.data();
        record.request = 2;
        record.rowCount = 3;
        record.valuesPerRow = 5;
        RecordDraw d;
        d.interest = kFive;
        d.cola = kTwoPercent;
        EXPECT_EQ(call.call(d, &record), qnFailureValue);
        EXPECT_EQ(record.rows, cells.data());
        EXPECT_EQ(record.request, 2);
        EXPECT_EQ(record.rowCount, 3);
        EXPECT_EQ(record.valuesPerRow, 5);
        EXPECT_EQ(std::count(cells.begin(), cells.end(), 7.0), 2048);
    }
}

// Random calls of every export with a record over every request kind (and
// requests no layout names) and frequency, on records that still hold the
// poison.
TEST_F(DetailCellsTest, RandomCallsLeaveNoCellOfTheBlock) {
    std::mt19937 random(20261215);
    const std::int16_t frequencies[] = {1, 2, 3, 4, 12, 24, 26, 52, 366};
    const std::int32_t requests[] = {1, -1, 2, -2, 3, -3, 0, 4, -4, -1002};
    const auto uniform = [&](double low, double high) { return std::uniform_real_distribution<>(low, high)(random); };
    const auto pick = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };
    int valued = 0, calls = 0;
    for (const RecordCall& call : kRecordCalls) {
        for (int i = 0; i < 16; ++i) {
            RecordDraw d;
            d.age1 = pick(8) == 0 ? uniform(105, 125) : uniform(20, 100);
            d.age2 = pick(8) == 0 ? uniform(105, 125) : uniform(20, 100);
            d.deferred = pick(4) == 0 ? -uniform(0, 6) : uniform(0, 25);
            d.certain = uniform(0, 30);
            d.paid = pick(6) == 0 ? std::floor(uniform(0, 60)) : uniform(0, 60);
            // The largest frequencies take the 16 MiB records: fewer of them.
            d.m = frequencies[pick(i % 4 == 0 ? 9 : 7)];
            d.immediate = pick(2) == 0;
            d.request = pick(12) == 0 ? static_cast<std::int32_t>(random()) : requests[pick(10)];
            d.mode = static_cast<std::int32_t>(pick(2));
            d.interest = pick(2) == 0 ? kFive : kStepped;
            d.cola = pick(2) == 0 ? nullptr : kTwoPercent;
            d.rate = pick(2) == 0 ? 0.05 : 0.03;
            d.colaRate = pick(2) == 0 ? 0.0 : 0.02;
            bool ok = false;
            const std::string fault = RunPoisoned(call, d, ok);
            ++calls;
            valued += ok ? 1 : 0;
            ASSERT_EQ(fault, "");
        }
    }
    // Most draws are values, so the checks above have rows to read.
    EXPECT_GT(valued, calls / 2);
}

// A cover begun in the past adds the running period's row before the rows
// of the rest of the cover, which move down one with their closing row;
// where the discount column ends on that row, the row keeps the column's
// discount there. Single and two-life covers, on one life's table and two;
// lives at the end of their table leave the running period's row alone.
TEST_F(DetailCellsTest, CoverBegunInThePastKeepsTheColumnOnItsClosingRow) {
    {
        qnDetailMemory record = PoisonedRecord(1);
        ASSERT_TRUE(record);
        record->request = 2;
        ASSERT_NE(qnx_mnAAx(60, -0.1, 1, 1, kFive, kUltimate, 0, -1, nullptr, record.get()), qnFailureValue);
        ASSERT_EQ(record->valuesPerRow, 7);
        EXPECT_NEAR(record->rows[2 * 7 + 6], 0.90702947845805, 1e-14);
    }
    int closing = 0;
    for (const RecordCall& call : kRecordCalls) {
        const std::string name = call.name;
        if (name.find("nAA") == std::string::npos && name.find("nLSI") == std::string::npos) continue;
        for (const double deferred : {-0.1, -0.45, -0.9, -1.3, -2.75}) {
            for (const double paid : {1.0, 1.5, 2.0, 3.0, 4.25}) {
                for (const std::int16_t m : {1, 2, 4}) {
                    for (const std::int32_t request : {2, -3, 1}) {
                        RecordDraw d;
                        d.age1 = paid == 1.5 ? 120.6 : 60;
                        d.age2 = paid == 1.5 ? 120.8 : 57;
                        d.deferred = deferred;
                        d.paid = paid;
                        d.m = m;
                        d.request = request;
                        d.interest = kStepped;
                        d.cola = kTwoPercent;
                        d.colaRate = 0.02;
                        qnDetailMemory record = PoisonedRecord(m);
                        ASSERT_TRUE(record);
                        record->request = request;
                        const double value = call.call(d, record.get());
                        ASSERT_NE(value, qnFailureValue) << Named(call.name, d, "failed");
                        const qnRateSchedule flat[1] = {{0.0, d.rate, 1.0, 0.0}};
                        EXPECT_EQ(
                            Named(call.name, d,
                                  FirstFault(FamilyOf(name), d, call.flat ? flat : d.interest, record.get(), value)),
                            "");
                        const std::int32_t R = record->rowCount;
                        const double last = record->rows[(R - 1) * record->valuesPerRow] - 1.0 / m;
                        closing += DiscountRequest(request) && DiscountRows(request, last) - 1 == R ? 1 : 0;
                    }
                }
            }
        }
    }
    // The closing row of some of them is the column's last row.
    EXPECT_GT(closing, 20);
}

// The joint share of a last-survivor payment of weight 0, where the shares
// to each life alone add up to more than 1, is 0 and not -0, in the C
// record as in the exhibit: on the life core's rows and the certain core's.
TEST_F(DetailCellsTest, JointShareOfAZeroPaymentIsNotMinusZero) {
    int zeros = 0;
    for (const bool certain : {false, true}) {
        for (const bool immediate : {false, true}) {
            for (const std::int16_t m : {1, 2, 4, 8}) {
                for (int n = 1; n <= 20; ++n) {
                    qnDetailMemory record = PoisonedRecord(m);
                    ASSERT_TRUE(record);
                    record->request = 1;
                    // Lives beyond their table leave the certain payments alone.
                    const double value = certain ? qnx_LSAnc(121, 121, n, n, m, 1, 1, kFive, kUltimate, kUltimate, -1,
                                                             -1, nullptr, immediate, record.get())
                                                 : qnx_LSAn(65, 62, n, m, 1, 1, kFive, kUltimate, kUltimate, -1, -1,
                                                            nullptr, immediate, record.get());
                    ASSERT_NE(value, qnFailureValue);
                    const std::int64_t cells = static_cast<std::int64_t>(record->rowCount) * record->valuesPerRow;
                    for (std::int64_t i = 0; i < cells; ++i) {
                        const double x = record->rows[i];
                        zeros += x == 0.0 ? 1 : 0;
                        ASSERT_FALSE(x == 0.0 && std::signbit(x))
                            << (certain ? "LSAnc" : "LSAn") << " n " << n << " m " << m
                            << (immediate ? " immediate" : " due") << ": cell " << i << " of row "
                            << i / record->valuesPerRow << " is -0";
                    }
                }
            }
        }
    }
    EXPECT_GT(zeros, 0);
}

// A payment so far away that its discount column cannot fit the record
// (or whose time is no number of rows at all) answers the failure value
// with no row written past the block and the request as set; a column that
// just fits is written to its last row, and one row more fails.
TEST_F(DetailCellsTest, DiscountColumnOfAHugeTimeIsRefusedBeforeItIsSized) {
    const double inf = std::numeric_limits<double>::infinity();
    for (const std::int32_t request : {2, -2, 3, -3}) {
        for (const double t : {1e15, 1.9e18, 2e18, 3e18, 6e18, 7e18, 1e308, inf}) {
            qnDetailMemory record = PoisonedRecord(1);
            ASSERT_TRUE(record);
            record->request = request;
            const double answers[] = {qn_vn(t, 0.05, 0, record.get()), qnx_vn(t, kFive, nullptr, record.get()),
                                      qn_nac(t, 1, 1, 0.05, 0, false, record.get()),
                                      qnx_nac(t, 1, 1, kFive, nullptr, false, record.get())};
            for (const double answer : answers) EXPECT_EQ(answer, qnFailureValue) << t << ", request " << request;
            EXPECT_EQ(record->request, request);
            EXPECT_EQ(record->rowCount * record->valuesPerRow, 0) << t << ", request " << request;
        }
    }
    // qnx_vn's record: 4 columns and the discount column's; its last row is
    // a payment of weight 0 a year after the one at t.
    const qnRateSchedule slow[1] = {{0.0, 1e-4, 1.0, 0.0}};
    for (const std::int32_t request : {2, 3}) {
        qnDetailMemory record = PoisonedRecord(1);
        ASSERT_TRUE(record);
        const std::int32_t rows = qnDetailRowCapacity(record.get(), 5);
        const std::int32_t perYear = request == 2 ? 1 : 4;
        // The column's last row, perYear x (whole years of the last payment
        // + 2), is the record's last.
        const double lastYear = std::floor((rows - 1) / perYear) - 2.0;
        record->request = request;
        ASSERT_NE(qnx_vn(lastYear - 0.5, slow, nullptr, record.get()), qnFailureValue) << request;
        const std::int64_t lastRow = perYear * static_cast<std::int64_t>(lastYear + 2.0);
        ASSERT_LT(lastRow, rows);
        EXPECT_NEAR(record->rows[lastRow * 5 + 4], DiscountOf(slow, lastYear + 2.0), 1e-12) << request;
        EXPECT_EQ(qnx_vn(lastYear + 0.5, slow, nullptr, record.get()), qnFailureValue) << request;
        EXPECT_EQ(record->rowCount * record->valuesPerRow, 0) << request;
    }
}

// The reversion values a spouse annuity for each month of death in the
// caller's record (the general path) or sums the months itself (the direct
// path). Either way the record comes back with the request its caller set
// and no cell of the rows it describes, nor of the pairs, as the block held
// it; and the caller's next call with the record lays out what that
// request asks for.
TEST_F(DetailCellsTest, ReversionLeavesTheCallersRequest) {
    const qnRateSchedule level[1] = {{0.0, 0.0, 1.0, 0.0}};
    const RecordCall& ax = CallNamed("qnx_ax");
    for (const std::int32_t request : {2, 0, -2, 3, -1002, 1, 7919}) {
        for (const double certainTo : {1e-6, 0.0}) {
            qnDetailMemory record = PoisonedRecord(12);
            ASSERT_TRUE(record);
            record->request = request;
            const double* pairs = qnxsprev2(65, 65, 65, 62, 62, 62, 70, certainTo, 100, 121, 12, level, 0.05, kUltimate,
                                            kUltimate, 121, 0, record.get());
            ASSERT_NE(pairs, nullptr) << request << ", CertainTo " << certainTo;
            EXPECT_EQ(record->request, request) << "CertainTo " << certainTo;
            for (int i = 0; i < 302; ++i) ASSERT_TRUE(Defined(pairs[i])) << request << ": pair value " << i;
            const std::int64_t cells = static_cast<std::int64_t>(record->rowCount) * record->valuesPerRow;
            for (std::int64_t i = 0; i < cells; ++i)
                ASSERT_TRUE(Defined(record->rows[i])) << request << ", CertainTo " << certainTo << ": cell " << i;

            std::memset(record->rows, kPoisonByte,
                        static_cast<std::size_t>(qnDetailRowCapacity(record.get(), 1)) * sizeof(double));
            RecordDraw d;
            d.request = request;
            d.interest = kFive;
            const double value = ax.call(d, record.get());
            ASSERT_NE(value, qnFailureValue);
            EXPECT_EQ(Named(ax.name, d, FirstFault(FamilyOf(ax.name), d, kFive, record.get(), value)), "")
                << "after qnxsprev2 with CertainTo " << certainTo;
        }
    }
}

// Every way out of the reversion, on both paths and whatever the request,
// leaves the record describing only what the call wrote: the answer's 151
// pairs at the start of the rows, described as 151 rows of 2, or, for a
// call that answers null, nothing. The record comes to each call preset
// to 100 rows of 7 over the poison, as an earlier exhibit might leave it.
TEST_F(DetailCellsTest, ReversionDescribesOnlyWhatItWrote) {
    const qnRateSchedule level[1] = {{0.0, 0.0, 1.0, 0.0}};
    struct Exit {
        const char* what;
        double ages[6];
        std::int16_t m;
        const char16_t* spouseTable;
        double insuranceStop;
        double interest;
        bool values[2];  // answers pairs on the direct path, on the general path
    };
    const Exit exits[] = {
        {"paying", {65, 65, 65, 62, 62, 62}, 12, kUltimate, 121, 0.05, {true, true}},
        {"nothing insured", {65, 65, 65, 62, 62, 62}, 12, kUltimate, 0, 0.05, {true, true}},
        {"a missing table", {65, 65, 65, 62, 62, 62}, 12, u"No Such Table", 121, 0.05, {false, false}},
        {"no frequency", {65, 65, 65, 62, 62, 62}, 0, kUltimate, 121, 0.05, {false, false}},
        // Each spouse annuity fails on the general path; the direct path's
        // pairs are no numbers.
        {"interest of -100%", {65, 65, 65, 62, 62, 62}, 12, kUltimate, 121, -1.0, {false, false}},
        // Daily spouse annuities of a century, the most rows a record of
        // 12 takes in.
        {"daily, spouse 20", {65, 65, 65, 20, 20, 20}, 366, kUltimate, 121, 0.05, {true, true}},
        // The direct path pays the spouse from the benefit start age 30.
        {"payments past year 150", {20, 100, 100, 20, 100, 30}, 12, kUltimate, 121, 0.05, {false, true}},
    };
    for (const std::int32_t request : {1, 2, -2, 3, 0, -1002, 7919}) {
        for (const bool general : {false, true}) {
            for (const Exit& e : exits) {
                qnDetailMemory record = PoisonedRecord(12);
                ASSERT_TRUE(record);
                record->request = request;
                record->rowCount = 100;
                record->valuesPerRow = 7;
                const double* pairs = qnxsprev2(e.ages[0], e.ages[1], e.ages[2], e.ages[3], e.ages[4], e.ages[5], 0,
                                                general ? 1e-6 : 0.0, 100, 121, e.m, level, e.interest, kUltimate,
                                                e.spouseTable, e.insuranceStop, 0, record.get());
                const std::string call = std::string(e.what) + (general ? ", general path" : ", direct path") +
                                         ", request " + std::to_string(request);
                EXPECT_EQ(record->request, request) << call;
                ASSERT_EQ(pairs != nullptr, e.values[general ? 1 : 0]) << call;
                if (pairs == nullptr) {
                    EXPECT_EQ(record->rowCount * record->valuesPerRow, 0) << call;
                    continue;
                }
                EXPECT_EQ(pairs, record->rows) << call;
                ASSERT_EQ(record->rowCount, 151) << call;
                ASSERT_EQ(record->valuesPerRow, 2) << call;
                for (int i = 0; i < 302; ++i) ASSERT_TRUE(Defined(record->rows[i])) << call << ": cell " << i;
            }
        }
    }
}

}  // namespace
