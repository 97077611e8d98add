// Every cell a calculation lays out in a detail record is its own: a record
// whose block still holds an earlier exhibit's bytes (here a poison
// pattern) comes back with no cell of that pattern in the rows it
// describes. The payment rows hold their family's columns and, for the
// yearly and quarterly requests, the discount column as far as it reaches
// and 0 below it; the rows beyond the payment rows hold only the discount
// column, their other cells 0.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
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

// One call's arguments; each form takes what it uses.
struct Draw {
    double age1 = 65, age2 = 62, deferred = 0, certain = 0, paid = 20;
    std::int16_t m = 12;
    bool immediate = false;
    std::int32_t request = 2;
    std::int32_t mode = 0;
    double ct1 = 0.5, ct2 = 0.25;
    const qnRateSchedule* interest = nullptr;
    const qnRateSchedule* cola = nullptr;
};

using Call = std::function<double(const Draw&, qnDetailRecord*)>;

// A calculation form: its family's columns, the columns of its zero-value
// record, and whether a row's time is the end of its period (insurance).
struct Form {
    const char* name;
    std::int32_t columns;
    std::int32_t zeroColumns;
    bool endTimes;
    Call call;
};

const char16_t* const T1 = kUltimate;
const char16_t* const T2 = kSelect;

std::vector<Form> Forms() {
    return {
        {"nac", 4, 0, false,
         [](const Draw& d, qnDetailRecord* r) {
             return qnx_nac(d.deferred, d.paid, d.m, d.interest, d.cola, d.immediate, r);
         }},
        {"ac", 4, 0, false,
         [](const Draw& d, qnDetailRecord* r) { return qnx_ac(d.paid, d.m, d.interest, d.cola, d.immediate, r); }},
        {"vn", 4, 0, false,
         [](const Draw& d, qnDetailRecord* r) { return qnx_vn(std::fabs(d.deferred), d.interest, d.cola, r); }},
        {"ax", 6, 7, false,
         [](const Draw& d, qnDetailRecord* r) {
             return qnx_ax(d.age1, d.m, d.interest, T1, -1, d.cola, d.immediate, r);
         }},
        {"mnax", 6, 7, false,
         [](const Draw& d, qnDetailRecord* r) {
             return qnx_mnax(d.age1, d.deferred, d.paid, d.m, d.interest, T2, d.mode, -1, d.cola, d.immediate, r);
         }},
        {"naxc", 6, 7, false,
         [](const Draw& d, qnDetailRecord* r) {
             return qnx_naxc(d.age1, d.deferred, d.certain, d.m, d.interest, T1, d.mode, -1, d.cola, d.immediate,
                             r);
         }},
        {"axnc", 6, 7, false,
         [](const Draw& d, qnDetailRecord* r) {
             return qnx_axnc(d.age1, d.certain, d.paid, d.m, d.interest, T1, -1, d.cola, d.immediate, r);
         }},
        {"mnaxy", 8, 9, false,
         [](const Draw& d, qnDetailRecord* r) {
             return qnx_mnaxy(d.age1, d.age2, d.deferred, d.paid, d.m, d.interest, T1, T2, d.mode, -1, -1, d.cola,
                              d.immediate, r);
         }},
        {"naxyc", 8, 9, false,
         [](const Draw& d, qnDetailRecord* r) {
             return qnx_naxyc(d.age1, d.age2, d.deferred, d.certain, d.m, d.interest, T1, T1, d.mode, -1, -1,
                              d.cola, d.immediate, r);
         }},
        {"nLSA", 11, 12, false,
         [](const Draw& d, qnDetailRecord* r) {
             return qnx_nLSA(d.age1, d.age2, d.deferred, d.m, d.ct1, d.ct2, d.interest, T1, T2, d.mode, -1, -1,
                             d.cola, d.immediate, r);
         }},
        {"mnLSAc", 11, 12, false,
         [](const Draw& d, qnDetailRecord* r) {
             return qnx_mnLSAc(d.age1, d.age2, d.deferred, d.certain, d.paid, d.m, d.ct1, d.ct2, d.interest, T1, T1,
                               d.mode, -1, -1, d.cola, d.immediate, r);
         }},
        {"mnAAx", 6, 7, true,
         [](const Draw& d, qnDetailRecord* r) {
             return qnx_mnAAx(d.age1, d.deferred, d.paid, d.m, d.interest, T1, d.mode, -1, d.cola, r);
         }},
        {"nAAxy", 7, 8, true,
         [](const Draw& d, qnDetailRecord* r) {
             return qnx_nAAxy(d.age1, d.age2, d.deferred, d.m, d.interest, T1, T2, d.mode, -1, -1, d.cola, r);
         }},
        {"mnLSI", 11, 8, true,
         [](const Draw& d, qnDetailRecord* r) {
             return qnx_mnLSI(d.age1, d.age2, d.deferred, d.paid, d.m, d.interest, T1, T1, d.mode, -1, -1, d.cola,
                              r);
         }},
    };
}

// Rows of the discount column for payments ending in whole year `year`.
std::int64_t DiscountRows(std::int32_t request, double year) {
    const auto whole = static_cast<std::int64_t>(std::trunc(year));
    return request == 2 || request == -2 ? whole + 3 : 4 * whole + 9;
}

// The first cell of the record, if any, that breaks the layout; empty when
// none does.
std::string FirstFault(const Form& form, const Draw& d, const qnDetailRecord* record, double value) {
    std::ostringstream out;
    const std::int32_t R = record->rowCount, P = record->valuesPerRow;
    const auto cell = [&](std::int64_t k, std::int32_t c) { return record->rows[k * P + c]; };
    const auto at = [&](std::int64_t k, std::int32_t c, double x) {
        out << "row " << k << ", column " << c << " = " << x;
        return out.str();
    };
    if (value == 0.0 && R == 1 && P == form.zeroColumns) {  // a life beyond its table: rows 0 and 1
        for (std::int64_t k = 0; k < 2; ++k)
            for (std::int32_t c = 0; c < P; ++c)
                if (!Defined(cell(k, c))) return at(k, c, cell(k, c));
        return {};
    }
    const bool discounts = d.request == 2 || d.request == -2 || d.request == 3 || d.request == -3;
    const std::int32_t C = form.columns;
    if (P != C + (discounts ? 1 : 0) || R < 0) {
        out << "layout " << R << " rows of " << P << " columns";
        return out.str();
    }
    if (R == 0) return {};
    // A row's time at the boundary of a year may round either way; rows
    // between the two readings are left unchecked.
    const double last = cell(R - 1, 0) - (form.endTimes ? 1.0 / d.m : 0.0);
    const std::int64_t reachLow = discounts ? DiscountRows(d.request, last - 1e-7) : 0;
    const std::int64_t reachHigh = discounts ? DiscountRows(d.request, last + 1e-7) : 0;
    for (std::int64_t k = 0; k < R; ++k) {
        for (std::int32_t c = 0; c < C; ++c)
            if (!Defined(cell(k, c))) return at(k, c, cell(k, c));
        if (!discounts) continue;
        if (!Defined(cell(k, C)) || (k >= reachHigh && cell(k, C) != 0.0)) return at(k, C, cell(k, C));
    }
    // The row after the payments: the cleared row of the life cores, or a
    // row the payments leave to the discount column alone.
    const bool cleared = !Poison(cell(R, 0));
    if (cleared) {
        for (std::int32_t c = 0; c < C; ++c)
            if (!Defined(cell(R, c))) return at(R, c, cell(R, c));
        if (discounts && R >= reachHigh && cell(R, C) != 0.0) return at(R, C, cell(R, C));
    }
    for (std::int64_t k = R; k < reachLow; ++k) {
        if (!Defined(cell(k, C))) return at(k, C, cell(k, C));
        if (k == R && cleared) continue;
        for (std::int32_t c = 0; c < C; ++c)
            if (cell(k, c) != 0.0) return at(k, c, cell(k, c));
    }
    return {};
}

// Runs a form on a poisoned record of its frequency's size; the fault, if
// any, named with the call.
std::string RunPoisoned(const Form& form, const Draw& d, bool& valued) {
    qnDetailMemory record(d.m);
    if (!record) return "no detail record";
    auto* bytes = reinterpret_cast<unsigned char*>(record->rows);
    std::memset(bytes, kPoisonByte, static_cast<std::size_t>(qnDetailRowCapacity(record.get(), 1)) * sizeof(double));
    record->request = d.request;
    const double value = form.call(d, record.get());
    valued = value != qnFailureValue;
    if (!valued) return {};
    const std::string fault = FirstFault(form, d, record.get(), value);
    if (fault.empty()) return {};
    std::ostringstream out;
    out << form.name << " age " << d.age1 << "/" << d.age2 << " deferred " << d.deferred << " certain "
        << d.certain << " paid " << d.paid << " m " << d.m << (d.immediate ? " immediate" : " due") << " request "
        << d.request << " mode " << d.mode << ": " << fault;
    return out.str();
}

const qnRateSchedule kFive[1] = {{0.0, 0.05, 1.0, 0.0}};
const qnRateSchedule kTwoPercent[1] = {{0.0, 0.02, 1.0, 0.0}};
// 3 % for ten years, then 6 %.
const qnRateSchedule kStepped[2] = {{10.0, 0.06, 1.3439163793441222, 10.0}, {0.0, 0.03, 1.0, 0.0}};

class DetailCellsTest : public ExportsTest {};

// The certain annuity's payment rows past the discount column's reach, with
// several payments a year, and the column's rows past the payments.
TEST_F(DetailCellsTest, CertainPaymentsFillEveryCell) {
    const Form nac = Forms()[0];
    struct Case {
        double paid;
        std::int16_t m;
        bool immediate;
        std::int32_t request;
    };
    for (const Case c : {Case{3, 2, true, 2}, Case{200, 12, true, -2}, Case{200, 12, false, 3}, Case{3, 366, true, -3},
                         Case{0.5, 1, false, 2}, Case{40, 52, false, 2}}) {
        Draw d;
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

// Random calls of every family over every request kind and frequency, on
// records that still hold the poison.
TEST_F(DetailCellsTest, RandomCallsLeaveNoCellOfTheBlock) {
    std::mt19937 random(20261215);
    const std::vector<Form> forms = Forms();
    const std::int16_t frequencies[] = {1, 2, 3, 4, 12, 24, 26, 52, 366};
    const std::int32_t requests[] = {1, -1, 2, -2, 3, -3, 0, 4, -4};
    const auto uniform = [&](double low, double high) { return std::uniform_real_distribution<>(low, high)(random); };
    const auto pick = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };
    int valued = 0, calls = 0;
    for (const Form& form : forms) {
        for (int i = 0; i < 24; ++i) {
            Draw d;
            d.age1 = pick(8) == 0 ? uniform(105, 125) : uniform(20, 100);
            d.age2 = pick(8) == 0 ? uniform(105, 125) : uniform(20, 100);
            d.deferred = pick(4) == 0 ? -uniform(0, 6) : uniform(0, 25);
            d.certain = uniform(0, 30);
            d.paid = pick(6) == 0 ? std::floor(uniform(0, 60)) : uniform(0, 60);
            // The largest frequencies take the 16 MiB records: fewer of them.
            d.m = frequencies[pick(i % 4 == 0 ? 9 : 7)];
            d.immediate = pick(2) == 0;
            d.request = requests[pick(9)];
            d.mode = static_cast<std::int32_t>(pick(2));
            d.interest = pick(2) == 0 ? kFive : kStepped;
            d.cola = pick(2) == 0 ? nullptr : kTwoPercent;
            bool ok = false;
            const std::string fault = RunPoisoned(form, d, ok);
            ++calls;
            valued += ok ? 1 : 0;
            ASSERT_EQ(fault, "");
        }
    }
    // Most draws are values, so the checks above have rows to read.
    EXPECT_GT(valued, calls / 2);
}

}  // namespace
