// The annuity and insurance exports against the stand-in data service's
// Standard Ultimate Life Table (Makeham A = 0.00022, B = 0.0000027,
// c = 1.124) at 5%: the published figures, the identities that tie the
// forms together, the two flavours, failures and detail rows.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/detail_layouts.h"
#include "core/exports_conventions.h"
#include "core/detail_record.h"
#include "core/payment_iterator.h"
#include "runtime/calc_constants.h"
#include "runtime/memory_pool.h"
#include "tables/lookup_mortality.h"
#include "tables/mortality_table.h"
#include "tests/core/exports_fixture.h"

#define QN_HAVE_CORE_TYPES
#include "include/quennex.h"

using namespace exports_test;

namespace {

const char16_t* const T = kUltimate;
constexpr double F = QN_FAILURE_VALUE;
constexpr double i5 = 0.05;
const double v = 1.0 / 1.05;
const double d = 0.05 / 1.05;

// Flat-rate calls on the ultimate table, no increase, value only.
double ax(double x, int m = 1, bool imm = false) { return qn_ax(x, m, i5, T, -1, 0.0, imm, nullptr); }
double axn(double x, double n, int m = 1) { return qn_axn(x, n, m, i5, T, -1, 0.0, false, nullptr); }
double nEx(double x, double n) { return qn_nEx(x, n, i5, T, 0, -1, 0.0, nullptr); }
double AAx(double x, int m = 1) { return qn_AAx(x, m, i5, T, -1, 0.0, nullptr); }

struct Published {
    const char* what;
    double value;
    double printed;
    double halfUnit;
};

TEST_F(ExportsTest, PublishedStandardUltimateFiguresAtFivePercent) {
    const Published cases[] = {
        {"a20", ax(20), 19.9664, 5e-5},
        {"a45", ax(45), 17.8162, 5e-5},
        {"a60", ax(60), 14.9041, 5e-5},
        {"a65", ax(65), 13.5498, 5e-5},
        {"a80", ax(80), 8.5484, 5e-5},
        {"a100", ax(100), 2.7156, 5e-5},
        {"A20", AAx(20), 0.04922, 5e-6},
        {"A45", AAx(45), 0.15161, 5e-6},
        {"A60", AAx(60), 0.29028, 5e-6},
        {"A65", AAx(65), 0.35477, 5e-6},
        {"A80", AAx(80), 0.59293, 5e-6},
        {"a65:10", axn(65, 10), 7.8435, 5e-5},
        {"a45:20", axn(45, 20), 12.9391, 5e-5},
        {"5E65", nEx(65, 5), 0.75455, 5e-6},
        {"10E65", nEx(65, 10), 0.55305, 5e-6},
        {"20E45", nEx(45, 20), 0.35994, 5e-6},
        {"10|a65", qn_nax(65, 10, 1, i5, T, 0, -1, 0.0, false, nullptr), 5.7063, 5e-5},
        {"20|a45", qn_nax(45, 20, 1, i5, T, 0, -1, 0.0, false, nullptr), 4.8771, 5e-5},
        {"A1 65:10", qn_AAxn(65, 10, 1, i5, T, -1, 0.0, nullptr), 0.07345, 5e-6},
    };
    for (const auto& c : cases) EXPECT_NEAR(c.value, c.printed, c.halfUnit) << c.what;
}

TEST_F(ExportsTest, FormsAgreeWithTheirIdentities) {
    const double a65 = ax(65), a75 = ax(75), e10 = nEx(65, 10);
    const double a60 = ax(60), ay = ax(70);
    // Annual-to-m-thly under linear survivorship within the year.
    const double i12 = 12 * (std::pow(1.05, 1.0 / 12) - 1), d12 = 12 * (1 - std::pow(1.05, -1.0 / 12));
    const double alpha = i5 * d / (i12 * d12), beta = (i5 - i12) / (i12 * d12);
    const double certain10 = (1 - std::pow(v, 10)) / d;
    struct Case {
        const char* what;
        double value;
        double expected;
    } cases[] = {
        {"immediate = due - 1", ax(65, 1, true), a65 - 1},
        {"monthly due", ax(65, 12), alpha * a65 - beta},
        {"monthly immediate", ax(65, 12, true), ax(65, 12) - 1.0 / 12},
        {"A = 1 - d a", AAx(65), 1 - d * a65},
        {"monthly cover", AAx(65, 12), i5 / i12 * AAx(65)},
        {"deferred = E a", qn_nax(65, 10, 1, i5, T, 0, -1, 0.0, false, nullptr), e10 * a75},
        {"deferred without mortality", qn_nax(65, 10, 1, i5, T, 1, -1, 0.0, false, nullptr), std::pow(v, 10) * a75},
        {"deferred temporary", qn_mnax(65, 10, 5, 1, i5, T, 0, -1, 0.0, false, nullptr), e10 * axn(75, 5)},
        {"certain payment", qn_nEx(65, 10, i5, T, 1, -1, 0.0, nullptr), std::pow(v, 10)},
        {"certain and life", qn_axc(65, 10, 1, i5, T, -1, 0.0, false, nullptr),
         certain10 + qn_nax(65, 10, 1, i5, T, 0, -1, 0.0, false, nullptr)},
        {"annuity certain", qn_ac(10, 1, i5, 0.0, false, nullptr), certain10},
        {"endowment", qn_AAxn(65, 10, 1, i5, T, -1, 0.0, nullptr) + e10, 1 - d * axn(65, 10)},
        {"deferred cover", qn_nAAx(65, 10, 1, i5, T, 0, -1, 0.0, nullptr), e10 * AAx(75)},
        {"deferred term cover", qn_mnAAx(65, 10, 5, 1, i5, T, 0, -1, 0.0, nullptr),
         e10 * qn_AAxn(75, 5, 1, i5, T, -1, 0.0, nullptr)},
        {"last survivor", qn_LSA(60, 70, 1, 1.0, 1.0, i5, T, T, -1, -1, 0.0, false, nullptr),
         a60 + ay - qn_axy(60, 70, 1, i5, T, T, -1, -1, 0.0, false, nullptr)},
        {"second death", qn_LSI(60, 70, 1, i5, T, T, -1, -1, 0.0, nullptr),
         AAx(60) + AAx(70) - qn_AAxy(60, 70, 1, i5, T, T, -1, -1, 0.0, nullptr)},
        {"first death", qn_AAxy(60, 70, 1, i5, T, T, -1, -1, 0.0, nullptr),
         1 - d * qn_axy(60, 70, 1, i5, T, T, -1, -1, 0.0, false, nullptr)},
        {"joint pure endowment", qn_nExy(60, 70, 10, i5, T, T, 0, -1, -1, 0.0, nullptr),
         nEx(60, 10) * nEx(70, 10) / std::pow(v, 10)},
        {"certain period 0 is the temporary form", qn_axnc(65, 0, 10, 1, i5, T, -1, 0.0, false, nullptr),
         axn(65, 10)},
        {"certain period above the term", qn_axnc(65, 15, 10, 1, i5, T, -1, 0.0, false, nullptr),
         qn_axnc(65, 10, 10, 1, i5, T, -1, 0.0, false, nullptr)},
        {"whole certain term", qn_mnaxc(65, 5, 10, 10, 1, i5, T, 0, -1, 0.0, false, nullptr),
         qn_nac(5, 10, 1, i5, 0.0, false, nullptr)},
        {"term cover of 300 years", qn_AAxn(65, 300, 1, i5, T, -1, 0.0, nullptr), AAx(65)},
        {"present payment", qn_vn(0, i5, 0.0, nullptr), 1.0},
        {"constant multiplier", qn_ax(65, 1, i5, T, -1, 1.5, false, nullptr), 1.5 * a65},
        {"beyond the table", ax(121), 0.0},
        {"first death with one life beyond", qn_AAxy(125, 60, 1, i5, T, T, -1, -1, 0.0, nullptr), 0.0},
        {"second death with one life beyond", qn_LSI(125, 60, 1, i5, T, T, -1, -1, 0.0, nullptr), AAx(60)},
        {"last survivor with one life beyond", qn_LSA(125, 60, 1, 1.0, 1.0, i5, T, T, -1, -1, 0.0, false, nullptr),
         ax(60)},
        {"joint with one life beyond", qn_axy(60, 125, 1, i5, T, T, -1, -1, 0.0, false, nullptr), 0.0},
        {"joint certain with one life beyond", qn_axyc(60, 125, 10, 1, i5, T, T, -1, -1, 0.0, false, nullptr),
         qn_ac(10, 1, i5, 0.0, false, nullptr)},
        {"certain and life beyond the table", qn_axc(125, 10, 1, i5, T, -1, 0.0, false, nullptr),
         qn_ac(10, 1, i5, 0.0, false, nullptr)},
    };
    for (const auto& c : cases) EXPECT_NEAR(c.value, c.expected, 1e-10) << c.what;
}

// Every flat-rate export equals its schedule twin on the schedules that the
// flat rates stand for.
TEST_F(ExportsTest, FlatRateCallsEqualTheirScheduleTwins) {
    const qnRateSchedule interest[] = {{0.0, i5, 1.0, 0.0}};
    const qnRateSchedule cola3[] = {{1.0, 0.03, 1.03, 0.9999999968376847}, {0.0, 0.0, 1.0, 0.0}};
    const qnRateSchedule* none = nullptr;
    const char16_t* S = kSelect;
    struct Case {
        const char* what;
        double flat;
        double schedule;
    } cases[] = {
        {"vn", qn_vn(7.5, i5, 0.03, nullptr), qnx_vn(7.5, interest, cola3, nullptr)},
        {"ac", qn_ac(2.5, 4, i5, 0.03, true, nullptr), qnx_ac(2.5, 4, interest, cola3, true, nullptr)},
        {"nac", qn_nac(-2.25, 10, 4, i5, 0.03, false, nullptr), qnx_nac(-2.25, 10, 4, interest, cola3, false, nullptr)},
        {"nEx", qn_nEx(50, 15, i5, S, 0, 48, 0.0, nullptr), qnx_nEx(50, 15, interest, S, 0, 48, none, nullptr)},
        {"ax cola", qn_ax(65, 12, i5, T, -1, 0.03, false, nullptr), qnx_ax(65, 12, interest, T, -1, cola3, false, nullptr)},
        {"ax select", qn_ax(65, 1, i5, S, 64, 0.0, true, nullptr), qnx_ax(65, 1, interest, S, 64, none, true, nullptr)},
        {"axn", qn_axn(65, 10.5, 2, i5, T, -1, 0.0, false, nullptr),
         qnx_axn(65, 10.5, 2, interest, T, -1, none, false, nullptr)},
        {"nax past", qn_nax(65, -2.3, 4, i5, T, 0, -1, 0.03, true, nullptr),
         qnx_nax(65, -2.3, 4, interest, T, 0, -1, cola3, true, nullptr)},
        {"mnax", qn_mnax(60, 5, 20, 12, i5, T, 1, -1, 0.0, false, nullptr),
         qnx_mnax(60, 5, 20, 12, interest, T, 1, -1, none, false, nullptr)},
        {"axc", qn_axc(70, 10, 12, i5, T, -1, 0.0, false, nullptr),
         qnx_axc(70, 10, 12, interest, T, -1, none, false, nullptr)},
        {"axnc", qn_axnc(70, 5, 20, 1, i5, T, -1, 0.0, false, nullptr),
         qnx_axnc(70, 5, 20, 1, interest, T, -1, none, false, nullptr)},
        {"naxc", qn_naxc(55, 10, 5, 1, i5, T, -1, -1, 0.0, false, nullptr),
         qnx_naxc(55, 10, 5, 1, interest, T, -1, -1, none, false, nullptr)},
        {"mnaxc", qn_mnaxc(55, 10, 5, 15, 4, i5, T, 0, -1, 0.0, true, nullptr),
         qnx_mnaxc(55, 10, 5, 15, 4, interest, T, 0, -1, none, true, nullptr)},
        {"nExy", qn_nExy(60, 62, 10, i5, T, S, 0, -1, -1, 0.0, nullptr),
         qnx_nExy(60, 62, 10, interest, T, S, 0, -1, -1, none, nullptr)},
        {"axy", qn_axy(60, 62, 12, i5, T, S, -1, -1, 0.0, false, nullptr),
         qnx_axy(60, 62, 12, interest, T, S, -1, -1, none, false, nullptr)},
        {"axyn", qn_axyn(60, 62, 10, 1, i5, T, T, -1, -1, 0.0, false, nullptr),
         qnx_axyn(60, 62, 10, 1, interest, T, T, -1, -1, none, false, nullptr)},
        {"naxy", qn_naxy(60, 62, 5, 1, i5, T, T, -1, -1, -1, 0.0, false, nullptr),
         qnx_naxy(60, 62, 5, 1, interest, T, T, -1, -1, -1, none, false, nullptr)},
        {"mnaxy", qn_mnaxy(60, 62, 5, 10, 1, i5, T, T, 0, -1, -1, 0.0, false, nullptr),
         qnx_mnaxy(60, 62, 5, 10, 1, interest, T, T, 0, -1, -1, none, false, nullptr)},
        {"axyc", qn_axyc(60, 62, 10, 1, i5, T, T, -1, -1, 0.0, false, nullptr),
         qnx_axyc(60, 62, 10, 1, interest, T, T, -1, -1, none, false, nullptr)},
        {"axync", qn_axync(60, 62, 10, 20, 1, i5, T, T, -1, -1, 0.0, false, nullptr),
         qnx_axync(60, 62, 10, 20, 1, interest, T, T, -1, -1, none, false, nullptr)},
        {"naxyc", qn_naxyc(60, 62, 5, 10, 1, i5, T, T, -2, -1, -1, 0.0, false, nullptr),
         qnx_naxyc(60, 62, 5, 10, 1, interest, T, T, -2, -1, -1, none, false, nullptr)},
        {"mnaxyc", qn_mnaxyc(60, 62, 5, 10, 20, 1, i5, T, T, 0, -1, -1, 0.0, false, nullptr),
         qnx_mnaxyc(60, 62, 5, 10, 20, 1, interest, T, T, 0, -1, -1, none, false, nullptr)},
        {"LSA", qn_LSA(60, 62, 12, 1.0, 0.5, i5, T, T, -1, -1, 0.0, false, nullptr),
         qnx_LSA(60, 62, 12, 1.0, 0.5, interest, T, T, -1, -1, none, false, nullptr)},
        {"LSAn", qn_LSAn(60, 62, 20, 1, 1.0, 0.5, i5, T, T, -1, -1, 0.0, false, nullptr),
         qnx_LSAn(60, 62, 20, 1, 1.0, 0.5, interest, T, T, -1, -1, none, false, nullptr)},
        {"nLSA", qn_nLSA(60, 62, 5, 1, 1.0, 0.5, i5, T, T, 0, -1, -1, 0.0, false, nullptr),
         qnx_nLSA(60, 62, 5, 1, 1.0, 0.5, interest, T, T, 0, -1, -1, none, false, nullptr)},
        {"mnLSA", qn_mnLSA(60, 62, 5, 20, 1, 1.0, 0.5, i5, T, T, 0, -1, -1, 0.0, false, nullptr),
         qnx_mnLSA(60, 62, 5, 20, 1, 1.0, 0.5, interest, T, T, 0, -1, -1, none, false, nullptr)},
        {"LSAc", qn_LSAc(60, 62, 10, 1, 1.0, 0.5, i5, T, T, -1, -1, 0.0, false, nullptr),
         qnx_LSAc(60, 62, 10, 1, 1.0, 0.5, interest, T, T, -1, -1, none, false, nullptr)},
        {"LSAnc", qn_LSAnc(60, 62, 10, 20, 1, 1.0, 0.5, i5, T, T, -1, -1, 0.0, false, nullptr),
         qnx_LSAnc(60, 62, 10, 20, 1, 1.0, 0.5, interest, T, T, -1, -1, none, false, nullptr)},
        {"nLSAc", qn_nLSAc(60, 62, 5, 10, 1, 1.0, 0.5, i5, T, T, 0, -1, -1, 0.0, false, nullptr),
         qnx_nLSAc(60, 62, 5, 10, 1, 1.0, 0.5, interest, T, T, 0, -1, -1, none, false, nullptr)},
        {"mnLSAc", qn_mnLSAc(60, 62, 5, 10, 20, 1, 1.0, 0.5, i5, T, T, 0, -1, -1, 0.0, false, nullptr),
         qnx_mnLSAc(60, 62, 5, 10, 20, 1, 1.0, 0.5, interest, T, T, 0, -1, -1, none, false, nullptr)},
        {"AAx", qn_AAx(65, 12, i5, T, -1, 0.03, nullptr), qnx_AAx(65, 12, interest, T, -1, cola3, nullptr)},
        {"AAxn", qn_AAxn(65, 10, 1, i5, S, 63, 0.0, nullptr), qnx_AAxn(65, 10, 1, interest, S, 63, none, nullptr)},
        {"nAAx", qn_nAAx(65, -0.5, 12, i5, T, 0, -1, 0.03, nullptr),
         qnx_nAAx(65, -0.5, 12, interest, T, 0, -1, cola3, nullptr)},
        {"mnAAx", qn_mnAAx(65, 5, 10, 1, i5, T, 1, -1, 0.0, nullptr),
         qnx_mnAAx(65, 5, 10, 1, interest, T, 1, -1, none, nullptr)},
        {"AAxy", qn_AAxy(60, 62, 1, i5, T, S, -1, -1, 0.0, nullptr),
         qnx_AAxy(60, 62, 1, interest, T, S, -1, -1, none, nullptr)},
        {"LSI", qn_LSI(60, 62, 4, i5, T, T, -1, -1, 0.0, nullptr),
         qnx_LSI(60, 62, 4, interest, T, T, -1, -1, none, nullptr)},
        {"LSIn", qn_LSIn(60, 62, 10, 1, i5, T, T, -1, -1, 0.0, nullptr),
         qnx_LSIn(60, 62, 10, 1, interest, T, T, -1, -1, none, nullptr)},
        {"nLSI", qn_nLSI(60, 62, 5, 1, i5, T, T, -2, -1, -1, 0.0, nullptr),
         qnx_nLSI(60, 62, 5, 1, interest, T, T, -2, -1, -1, none, nullptr)},
        {"mnLSI", qn_mnLSI(60, 62, 5, 10, 1, i5, T, T, 0, -1, -1, 0.0, nullptr),
         qnx_mnLSI(60, 62, 5, 10, 1, interest, T, T, 0, -1, -1, none, nullptr)},
    };
    for (const auto& c : cases) {
        EXPECT_NE(c.flat, F) << c.what;
        EXPECT_EQ(c.flat, c.schedule) << c.what;
    }
    // A select age of -1 is the age itself; a no-increase segment is no COLA.
    const qnRateSchedule flat[] = {{0.0, 0.0, 1.0, 0.0}};
    EXPECT_EQ(qnx_ax(65, 1, interest, S, -1, none, false, nullptr), qnx_ax(65, 1, interest, S, 65, flat, false, nullptr));
}

TEST_F(ExportsTest, FailuresGiveTheFailureValue) {
    const qnRateSchedule interest[] = {{0.0, i5, 1.0, 0.0}};
    const qnRateSchedule notANumber[] = {{1.0, std::nan(""), 1.03, 0.5}, {0.0, 0.0, 1.0, 0.0}};
    struct Case {
        const char* what;
        double value;
    } cases[] = {
        {"unknown table", qn_ax(65, 1, i5, u"No Such Table", -1, 0.0, false, nullptr)},
        {"null table name", qn_ax(65, 1, i5, nullptr, -1, 0.0, false, nullptr)},
        {"unknown second table", qn_axy(65, 60, 1, i5, T, u"No Such Table", -1, -1, 0.0, false, nullptr)},
        {"unknown first table", qn_LSI(65, 60, 1, i5, u"No Such Table", T, -1, -1, 0.0, nullptr)},
        {"frequency 0", qn_ax(65, 0, i5, T, -1, 0.0, false, nullptr)},
        {"frequency 367", qn_AAx(65, 367, i5, T, -1, 0.0, nullptr)},
        {"certain frequency 0", qn_ac(10, 0, i5, 0.0, false, nullptr)},
        {"certain term above 200", qn_ac(200.5, 1, i5, 0.0, false, nullptr)},
        {"negative payment time", qn_vn(-1, i5, 0.0, nullptr)},
        {"unknown deferral mode", qn_nax(65, 5, 1, i5, T, 7, -1, 0.0, false, nullptr)},
        {"two-life deferral mode 2", qn_naxy(60, 62, 5, 1, i5, T, T, 2, -1, -1, 0.0, false, nullptr)},
        {"two-life deferral mode -3", qn_naxyc(60, 62, 5, 10, 1, i5, T, T, -3, -1, -1, 0.0, false, nullptr)},
        {"last-survivor deferral mode 5", qn_nLSA(60, 62, 5, 1, 1.0, 0.5, i5, T, T, 5, -1, -1, 0.0, false, nullptr)},
        {"interest not a number", qn_ax(65, 1, std::nan(""), T, -1, 0.0, false, nullptr)},
        // No discount factor exists at or below -1.
        {"interest -1", qn_ax(65, 1, -1.0, T, -1, 0.0, false, nullptr)},
        {"interest -2", qn_ax(65, 1, -2.0, T, -1, 0.0, false, nullptr)},
        {"interest -2 certain", qn_ac(10, 1, -2.0, 0.0, false, nullptr)},
        {"interest -1 now", qn_vn(0, -1.0, 0.0, nullptr)},
        {"interest -3 insurance", qn_AAx(65, 1, -3.0, T, -1, 0.0, nullptr)},
        {"no interest schedule", qnx_ax(65, 1, nullptr, T, -1, nullptr, false, nullptr)},
        {"schedule holding NaN", qnx_ax(65, 1, interest, T, -1, notANumber, false, nullptr)},
        {"age not a number", qn_ax(std::nan(""), 1, i5, T, -1, 0.0, false, nullptr)},
        {"increases compounded past any number", qn_nax(65, -1e300, 1, i5, T, 0, -1, 0.03, false, nullptr)},
        {"select age above the age", qn_axnc(65, 5, 10, 1, i5, T, 66, 0.0, false, nullptr)},
        {"past start of a deferred temporary last survivor",
         qn_mnLSA(60, 62, -1, 10, 1, 1.0, 1.0, i5, T, T, 0, -1, -1, 0.0, false, nullptr)},
    };
    for (const auto& c : cases) EXPECT_EQ(c.value, F) << c.what;
}

// Schedules of every length the preparations make are valued whole: level
// cost-of-living schedules of 1 to 2412 entries (yearly values, and (time,
// value) pairs from a time after 0, one segment more) value as no increase
// at all, begun in the past too, and interest schedules of up to 511
// segments as their rates. A schedule without its end within the bound
// (2414 cost-of-living segments, 513 interest segments, the terminal one
// counted) is refused.
TEST_F(ExportsTest, SchedulesOfEveryPreparedLengthAreValued) {
    const qnRateSchedule interest[] = {{0.0, i5, 1.0, 0.0}};
    const qnRateSchedule* none = nullptr;
    const auto values = [&](const qnRateSchedule* i, const qnRateSchedule* c) {
        return std::vector<double>{
            qnx_vn(7.5, i, c, nullptr),
            qnx_ac(10, 1, i, c, false, nullptr),
            qnx_nac(-2.25, 10, 4, i, c, true, nullptr),
            qnx_ax(65, 12, i, T, -1, c, false, nullptr),
            qnx_nax(65, -2.3, 4, i, T, 0, -1, c, true, nullptr),
            qnx_mnaxc(55, 10, 5, 15, 4, i, T, 0, -1, c, true, nullptr),
            qnx_axy(60, 62, 12, i, T, T, -1, -1, c, false, nullptr),
            qnx_nLSA(60, 62, -1.5, 1, 1.0, 0.5, i, T, T, 0, -1, -1, c, false, nullptr),
            qnx_AAx(65, 12, i, T, -1, c, nullptr),
            qnx_nAAx(65, -0.5, 12, i, T, 0, -1, c, nullptr),
            qnx_LSI(60, 62, 4, i, T, T, -1, -1, c, nullptr),
        };
    };
    const std::vector<double> level = values(interest, none);
    for (const double value : level) ASSERT_NE(value, F);
    const auto prepare = [](int count, int layout, double firstTime, std::vector<qnRateSchedule>& cola) {
        std::vector<double> entries;
        for (int k = 0; k < count; ++k) {
            if (layout == 2) entries.push_back(k == 0 ? firstTime : k);
            entries.push_back(1.0);
        }
        cola.assign(static_cast<std::size_t>(count) + 2, qnRateSchedule{});
        return qn_PrepareCOLASeries(entries.data(), static_cast<std::uint16_t>(count),
                                    static_cast<std::uint16_t>(layout), cola.data(), 0.0);
    };
    std::vector<qnRateSchedule> cola;
    for (const int count : {1, 151, 152, 153, 2411, 2412}) {
        for (const int layout : {1, 2}) {
            SCOPED_TRACE(testing::Message() << count << " entries, layout " << layout);
            ASSERT_TRUE(prepare(count, layout, 0.0, cola));
            const std::vector<double> scheduled = values(interest, cola.data());
            for (std::size_t k = 0; k < level.size(); ++k) EXPECT_NEAR(scheduled[k], level[k], 1e-12 * level[k]) << k;
        }
    }
    // From a first time after 0 nothing is paid before it: 2413 segments.
    ASSERT_TRUE(prepare(2412, 2, 0.5, cola));
    EXPECT_EQ(qnRateScheduleLength(cola.data()), 2413);
    EXPECT_EQ(qnx_vn(0.25, interest, cola.data(), nullptr), 0.0);
    EXPECT_EQ(qnx_vn(0.5, interest, cola.data(), nullptr), qnx_vn(0.5, interest, none, nullptr));
    // 511 rates, each a little above the one before.
    std::vector<double> pairs;
    for (int k = 0; k < 511; ++k) {
        pairs.push_back(k);
        pairs.push_back(i5 + 1e-9 * k);
    }
    std::vector<unsigned char> series(QN_PREPARED_SERIES_BYTES);
    ASSERT_TRUE(qn_PrepareRateSeries(pairs.data(), 511, 2, series.data(), 0.0));
    const auto* rates = reinterpret_cast<const qnRateSchedule*>(series.data() + 16);
    ASSERT_EQ(qnRateScheduleLength(rates, 511), 511);
    const std::vector<double> nearly = values(rates, none);
    for (std::size_t k = 0; k < level.size(); ++k) EXPECT_NEAR(nearly[k], level[k], 1e-5 * level[k]) << k;

    std::vector<qnRateSchedule> endless(qnMaxColaSegments + 1, qnRateSchedule{1.0, 0.0, 1.0, 1.0});
    endless.back() = {0.0, 0.0, 1.0, 0.0};
    EXPECT_EQ(qnx_ax(65, 12, interest, T, -1, endless.data(), false, nullptr), F);
    EXPECT_NEAR(qnx_ax(65, 12, interest, T, -1, endless.data() + 1, false, nullptr), level[3], 1e-12 * level[3]);
    // The same for interest at 513 segments: the same rate repeated.
    std::vector<qnRateSchedule> longRates(qnMaxInterestSegments + 1, qnRateSchedule{1.0, i5, 1.0 + i5, 1.0});
    longRates.back() = {0.0, i5, 1.0, 0.0};
    EXPECT_EQ(qnx_ax(65, 12, longRates.data(), T, -1, none, false, nullptr), F);
    EXPECT_NEAR(qnx_ax(65, 12, longRates.data() + 1, T, -1, none, false, nullptr), level[3], 1e-12 * level[3]);
}

// A stream that began in the past is re-based on a copy: the caller's
// schedule is the same after the call, and a second call gives the same
// value.
TEST_F(ExportsTest, PastStartLeavesTheCallersScheduleAlone) {
    const qnRateSchedule interest[] = {{0.0, i5, 1.0, 0.0}};
    qnRateSchedule cola[] = {{1.0, 0.03, 1.03, 0.9999999968376847}, {0.0, 0.0, 1.0, 0.0}};
    qnRateSchedule before[2];
    std::copy(cola, cola + 2, before);
    const double first = qnx_nax(65, -2.25, 4, interest, T, 0, -1, cola, false, nullptr);
    EXPECT_EQ(0, std::memcmp(cola, before, sizeof cola));
    EXPECT_EQ(first, qnx_nax(65, -2.25, 4, interest, T, 0, -1, cola, false, nullptr));
    // Started 2.25 years ago: the first payment is now, at 1.03^2, the next
    // increase 0.75 years on; so the value is that of a stream starting now
    // at age 65 whose increases fall at 0.75, 1.75, ...
    const double now = qn_nax(65, 0, 4, i5, T, 0, -1, 0.0, false, nullptr);
    EXPECT_GT(first, 1.03 * 1.03 * now);
}

// Survivorship of the sample table, linear between whole ages.
double MakehamL(double age) {
    static const std::vector<double> l = [] {
        std::vector<double> out{1.0};
        for (int x = 20; x <= 120; ++x) {
            const double q =
                x == 120 ? 1.0 : 1.0 - std::exp(-0.00022 - 0.0000027 * std::pow(1.124, x) * 0.124 / std::log(1.124));
            out.push_back(out.back() * (1.0 - q));
        }
        return out;
    }();
    const double y = age - 20.0;
    const int k = static_cast<int>(std::floor(y));
    if (k + 1 >= static_cast<int>(l.size())) return 0.0;
    return l[k] + (y - k) * (l[k + 1] - l[k]);
}

// Quarterly payments from 65 that began `ago` years ago with 3% increases on
// the anniversaries of the first payment: the payments already made are
// gone, the increases already granted stay.
double BegunInThePast(double ago) {
    const double firstNow = std::ceil(ago * 4 - 1e-9) / 4 - ago;  // next date of the quarterly grid
    double sum = 0.0;
    for (int k = 0;; ++k) {
        const double t = firstNow + k * 0.25;
        const double p = MakehamL(65 + t) / MakehamL(65);
        if (p == 0.0) break;
        sum += 0.25 * std::pow(1.03, std::floor(t + ago + 1e-9)) * std::pow(1.05, -t) * p;
    }
    return sum;
}

TEST_F(ExportsTest, PaymentsBegunInThePast) {
    EXPECT_NEAR(qn_nax(65, -2.25, 4, i5, T, 0, -1, 0.03, false, nullptr), BegunInThePast(2.25), 1e-9);
    EXPECT_NEAR(qn_nax(65, -2.3, 4, i5, T, 0, -1, 0.03, false, nullptr), BegunInThePast(2.3), 1e-9);
    // The deferral mode does not matter once payments have begun.
    EXPECT_EQ(qn_nax(65, -2.3, 4, i5, T, 1, -1, 0.03, false, nullptr),
              qn_nax(65, -2.3, 4, i5, T, 0, -1, 0.03, false, nullptr));
}

// The same through the C interface: a level schedule whose step is not a
// whole number of periods from the first payment changes nothing; an
// immediate annuity begun less than a period ago is the one deferred by the
// rest of that period, its payments reading the factor just before their
// time; a cover begun that long ago pays for the deaths of that rest at its
// end, then is the cover deferred to it.
TEST_F(ExportsTest, PastStartStaysOnThePaymentGrid) {
    const qnRateSchedule interest[] = {{0.0, i5, 1.0, 0.0}};
    const qnRateSchedule level45[] = {{4.5, 0.0, 1.0, 4.5 - qn::runtime::kEps}, {0.0, 0.0, 1.0, 0.0}};
    const qnRateSchedule level35[] = {{3.5, 0.0, 1.0, 3.5 - qn::runtime::kEps}, {0.0, 0.0, 1.0, 0.0}};
    const qnRateSchedule double05[] = {{0.5, 0.0, 2.0, 0.5 - qn::runtime::kEps}, {0.0, 0.0, 1.0, 0.0}};
    struct Case {
        const char* what;
        double value, same;
    } cases[] = {
        {"nax level", qnx_nax(70, -5, 1, interest, T, 0, -1, level45, false, nullptr),
         qn_nax(70, -5, 1, i5, T, 0, -1, 0.0, false, nullptr)},
        {"nac level", qnx_nac(-5, 10, 1, interest, level45, false, nullptr),
         qn_nac(-5, 10, 1, i5, 0.0, false, nullptr)},
        {"nAAx level", qnx_nAAx(70, -5, 1, interest, T, 0, -1, level35, nullptr),
         qn_nAAx(70, -5, 1, i5, T, 0, -1, 0.0, nullptr)},
        {"nax immediate", qn_nax(58, -0.25, 1, i5, T, 0, -1, 0.03, true, nullptr),
         qn_nax(58, 0.75, 1, i5, T, 0, -1, 0.03, false, nullptr)},
        {"nac immediate", qn_nac(-0.05, 10, 12, i5, 0.0, true, nullptr),
         qn_nac(1.0 / 12 - 0.05, 10, 12, i5, 0.0, false, nullptr)},
        {"nax immediate doubled from 0.5", qnx_nax(65, -0.25, 1, interest, T, 0, -1, double05, true, nullptr),
         2.0 * qnx_nax(65, -0.25, 1, interest, T, 0, -1, nullptr, true, nullptr)},
        {"nAAx", qn_nAAx(58, -0.25, 1, i5, T, 0, -1, 0.0, nullptr),
         qn_nAAx(58, 0.75, 1, i5, T, 0, -1, 0.0, nullptr) + qn_vn(0.75, i5, 0.0, nullptr) - nEx(58, 0.75)},
        {"nAAxy", qnx_nAAxy(58, 55, -0.3, 2, interest, T, T, 0, -1, -1, nullptr, nullptr),
         qnx_nAAxy(58, 55, 0.2, 2, interest, T, T, 0, -1, -1, nullptr, nullptr) + qn_vn(0.2, i5, 0.0, nullptr) -
             qn_nExy(58, 55, 0.2, i5, T, T, 0, -1, -1, 0.0, nullptr)},
    };
    for (const Case& c : cases) EXPECT_NEAR(c.value, c.same, 1e-12 * c.same) << c.what;
}

// Schedules a C caller writes, with from-times more than the tolerance
// before their origins: every payment takes the factor the schedule reads
// at its date, however long the annuity runs and whenever it began.
TEST_F(ExportsTest, ScheduleReadAtEachPaymentsDate) {
    using qn::runtime::kEps;
    const qnRateSchedule none[] = {{0.0, 0.0, 1.0, 0.0}};
    const qnRateSchedule five[] = {{0.0, i5, 1.0, 0.0}};
    const qnRateSchedule stepAt3[] = {{3.0, 0.0, 2.0, 2.9999}, {1.0, 0.02, 1.0, 0.9999}, {0.0, 0.0, 1.0, 0.0}};
    const qnRateSchedule levelFrom423[] = {{4.23, 0.0, 1.7751, 4.23 - kEps}, {0.0, 0.03, 1.0, 0.0}};
    const qnRateSchedule levelFrom22[] = {{2.2, 0.0, 3.0, 2.2 - kEps}, {0.0, 0.02, 1.0, 0.0}};
    const qnRateSchedule levelFrom34[] = {{3.4, 0.0, 3.0, 3.4 - kEps}, {0.0, 0.02, 1.0, 0.0}};
    const qnRateSchedule from1Early[] = {{1.0, 0.02, 1.0, 0.999999}, {0.0, 0.0, 1.0, 0.0}};
    const qnRateSchedule from1[] = {{1.0, 0.02, 1.0, 1.0 - kEps}, {0.0, 0.0, 1.0, 0.0}};
    // Due and monthly, 3% a year from the start, level from 4.23: the hand
    // sum of the first full payments (a whole number of months ends with a
    // payment of weight 0).
    const auto byHand = [](int payments) {
        double sum = 0.0;
        for (int k = 0; k < payments; ++k) sum += k / 12.0 >= 4.23 ? 1.7751 : std::pow(1.03, k / 12);
        return sum / 12.0;
    };
    struct Case {
        const char* what;
        double value, right;
    } cases[] = {
        {"vn just before 2", qnx_vn(1.99999998, none, stepAt3, nullptr), 1.0},
        {"vn after a from-time, before its origin", qnx_vn(0.99995, none, stepAt3, nullptr), 1.0},
        {"immediate, 2 years", qnx_nac(0, 2, 12, none, stepAt3, true, nullptr), 2.0},
        {"immediate, 35 months", qnx_nac(0, 35.0 / 12, 12, none, stepAt3, true, nullptr), (24 + 11 * 1.02) / 12},
        {"immediate, 30 years at 5%", qnx_nac(0, 30, 12, five, stepAt3, true, nullptr), 28.7463760538768},
        {"due, 50 months", qnx_nac(0, 50.0 / 12, 12, none, levelFrom423, false, nullptr), byHand(50)},
        {"due, 51 months", qnx_nac(0, 51.0 / 12, 12, none, levelFrom423, false, nullptr), byHand(51)},
        {"due, 51 months, by hand", byHand(51), 4.4650042025},
        {"begun on an anniversary, monthly", qnx_nac(-1, 30, 12, five, levelFrom22, false, nullptr),
         44.2431773895687},
        {"begun on an anniversary, quarterly", qnx_nac(-1, 30, 3, five, levelFrom34, false, nullptr),
         41.9816438164847},
        {"immediate begun 1.5 years ago, early from-time", qnx_nac(-1.5, 30, 1, five, from1Early, true, nullptr),
         19.4201941171291},
        {"immediate begun 1.5 years ago, the tolerance", qnx_nac(-1.5, 30, 1, five, from1, true, nullptr),
         19.4201941171291},
    };
    for (const Case& c : cases) EXPECT_NEAR(c.value, c.right, 1e-12 * c.right) << c.what;

    // Begun a moment after an anniversary, the same payments a moment
    // later: the values lie close together.
    const double onAnniversary = qnx_nac(-1, 30, 12, five, levelFrom22, false, nullptr);
    EXPECT_NEAR(qnx_nac(-0.9999999, 30, 12, five, levelFrom22, false, nullptr), onAnniversary, 1e-6);
    const auto cover = [&](double deferral) { return qnx_nAAx(65, deferral, 12, five, T, 0, -1, levelFrom22, nullptr); };
    EXPECT_NEAR(cover(-1), (cover(-1 - 1e-7) + cover(-1 + 1e-7)) / 2, 1e-9);
}

TEST_F(ExportsTest, DetailRowsAddUpToTheValue) {
    namespace certain = qn::core::layout::certain;
    struct Case {
        const char* what;
        std::function<double(qnDetailRecord*)> call;
        int valueColumn;
    } cases[] = {
        {"ax", [](qnDetailRecord* r) { return qn_ax(65, 1, i5, T, -1, 0.0, false, r); }, -1},
        {"ac", [](qnDetailRecord* r) { return qn_ac(2.5, 1, i5, 0.0, false, r); }, certain::kPaymentValue},
        {"AAx", [](qnDetailRecord* r) { return qn_AAx(65, 1, i5, T, -1, 0.0, r); }, -1},
    };
    for (const auto& c : cases) {
        qnDetailMemory memory(1);
        qnDetailRecord* record = memory.get();
        ASSERT_NE(record, nullptr);
        record->request = 2;
        const double value = c.call(record);
        ASSERT_NE(value, F) << c.what;
        const double plain = c.call(nullptr);
        EXPECT_EQ(value, plain) << c.what;
        ASSERT_GT(record->rowCount, 0) << c.what;
        if (c.valueColumn >= 0) {
            double sum = 0.0;
            for (int k = 0; k < record->rowCount; ++k) sum += qnDetailRow(record, k)[c.valueColumn];
            EXPECT_NEAR(sum, value, 1e-12) << c.what;
            EXPECT_EQ(record->rowCount, 3);
            EXPECT_EQ(qnDetailRow(record, 2)[certain::kPayment], 0.5);      // the last payment is half
            EXPECT_NEAR(qnDetailRow(record, 1)[certain::kColumns], v, 1e-15);  // the yearly discount column
        }
    }
    // Beyond the end of the table: one row and the value 0.
    qnDetailMemory memory(1);
    memory.get()->request = 1;
    EXPECT_EQ(qn_ax(125, 1, i5, T, -1, 0.0, false, memory.get()), 0.0);
    EXPECT_EQ(memory.get()->rowCount, 1);
}

// A cover begun in the past shows the period running now as its first row,
// before the rows the later periods write, and keeps the yearly discount
// column in place; near the end of the table that row may be all there is,
// and a life past it has the zero record.
TEST_F(ExportsTest, DetailOfACoverBegunInThePastStartsWithTheRunningPeriod) {
    namespace one = qn::core::layout::life_insurance;
    namespace two = qn::core::layout::two_life_insurance;
    struct Case {
        const char* what;
        std::function<double(qnDetailRecord*)> call;
        int request, rows, valueColumn;
        double firstEnd;
    } cases[] = {
        {"mnAAx by year",
         [](qnDetailRecord* r) { return qn_mnAAx(65, -5.25, 10, 1, i5, T, 0, -1, 0.03, r); }, 2, 6,
         one::kBenefitValue, 0.75},
        {"nAAx by payment", [](qnDetailRecord* r) { return qn_nAAx(65, -0.1, 4, i5, T, 0, -1, 0.0, r); }, 1, -1,
         one::kBenefitValue, 0.15},
        {"nLSI by quarter",
         [](qnDetailRecord* r) { return qn_nLSI(70, 65, -2.3, 2, i5, T, T, 0, -1, -1, 0.0, r); }, 3, -1,
         two::kBenefitValue, 0.2},
        {"mnAAxy running to the end of the term",
         [](qnDetailRecord* r) {
             const qnRateSchedule interest[] = {{0.0, i5, 1.0, 0.0}};
             return qnx_mnAAxy(70, 65, -4.9, 5, 1, interest, T, T, 0, -1, -1, nullptr, r);
         },
         2, 2, two::kBenefitValue, 0.1},
        {"nAAx with the rest past the table",
         [](qnDetailRecord* r) { return qn_nAAx(120.5, -0.25, 1, i5, T, 0, -1, 0.0, r); }, 2, 1, one::kBenefitValue,
         0.75},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        qnDetailMemory memory(12);
        qnDetailRecord* record = memory.get();
        ASSERT_NE(record, nullptr);
        record->request = c.request;
        const double value = c.call(record);
        ASSERT_NE(value, F);
        EXPECT_NEAR(value, c.call(nullptr), 1e-15);
        if (c.rows >= 0) {
            EXPECT_EQ(record->rowCount, c.rows);
        }
        EXPECT_NEAR(qnDetailRow(record, 0)[0], c.firstEnd, 1e-12);  // the time at the end of the period
        double sum = 0.0;
        for (int k = 0; k < record->rowCount; ++k) {
            sum += qnDetailRow(record, k)[c.valueColumn];
            if (k > 0) {
                EXPECT_GT(qnDetailRow(record, k)[0], qnDetailRow(record, k - 1)[0]) << k;
            }
        }
        EXPECT_NEAR(sum, value, 1e-14);
        EXPECT_EQ(qnDetailRow(record, record->rowCount)[c.valueColumn], 0.0);  // the cleared row
        if (c.request == 2) {
            const int column = record->valuesPerRow - 1;
            for (int k = 0; k <= 2; ++k) EXPECT_NEAR(qnDetailRow(record, k)[column], std::pow(v, k), 1e-15) << k;
        }
    }
    // Past the end of the table now: nothing is left to cover.
    qnDetailMemory memory(1);
    memory.get()->request = 1;
    EXPECT_EQ(qn_nAAx(121.5, -0.25, 1, i5, T, 0, -1, 0.0, memory.get()), 0.0);
    EXPECT_EQ(memory.get()->rowCount, 1);
}

// A life at or past the end of the select table (121 in the sample) reads
// no row of it: every select age answers what the age itself as select age
// answers, inside the table's select ages or past them, up to ones whose
// row number does not fit 16 bits, and ones far below the age (which the
// layout's reach once refused).
TEST_F(ExportsTest, SelectAgesPastTheTableAnswerAsTheAgeItself) {
    const char16_t* S = kSelect;
    EXPECT_EQ(qn_ax(1e15, 12, i5, S, 5e8, 0, false, nullptr), 0.0);
    EXPECT_EQ(qn_ax(1e15, 12, i5, S, 1e15, 0, false, nullptr), 0.0);
    EXPECT_EQ(qn_ax(1e6, 12, i5, S, 1e6, 0, false, nullptr), 0.0);
    const std::function<double(double, double)> calls[] = {
        [&](double x, double sa) { return qn_ax(x, 12, i5, S, sa, 0.02, true, nullptr); },
        [&](double x, double sa) { return qn_axnc(x, 5, 10, 4, i5, S, sa, 0, false, nullptr); },
        [&](double x, double sa) { return qn_naxc(x, 2, 5, 12, i5, S, 0, sa, 0, false, nullptr); },
        [&](double x, double sa) { return qn_nAAx(x, 2, 1, i5, S, 0, sa, 0, nullptr); },
        [&](double x, double sa) { return qn_axy(65, x, 12, i5, T, S, -1, sa, 0, false, nullptr); },
        [&](double x, double sa) { return qn_tpx(x, 3, S, sa); },
    };
    std::uint64_t state = 116;
    const auto uniform = [&] {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<double>(state >> 11) * 0x1p-53;
    };
    for (int i = 0; i < 300; ++i) {
        // Ages from 121 to 1e15, spread by their logarithm, some whole.
        double x = 121.0 * std::pow(1e13, uniform());
        if (i % 3 == 0) x = std::trunc(x);
        const double sa = i % 4 == 0 ? 20.0 + 101.0 * uniform() : 121.0 + (x - 121.0) * uniform();
        for (std::size_t k = 0; k < std::size(calls); ++k) {
            const double past = calls[k](x, sa), at = calls[k](x, x);
            EXPECT_NE(at, F) << k << " " << x;
            EXPECT_EQ(past, at) << k << ": age " << x << ", select age " << sa;
        }
    }
    // Inside the table the select age still counts.
    EXPECT_NE(qn_ax(80, 12, i5, S, 78, 0, false, nullptr), qn_ax(80, 12, i5, S, 80, 0, false, nullptr));
}

// The running period's row is added above the rows of the rest of the cover
// only while one more row fits the record: a daily cover begun 0.3 years ago
// on a record of the small size (21,844 rows of 6 with the cleared one)
// fills it at the last term valued and refuses the next representable one,
// whose rows and the added one would not fit. The term left within the
// rounding of its times (kYearDoubt a year of them) of a date on the grid of
// 21,842 whole days is those whole days, whose closing row would not fit:
// the last term valued lies that rounding short of them, its last day a
// part day.
TEST_F(ExportsTest, RunningPeriodRowAddedOnlyWhileItFits) {
    const qnRateSchedule interest[] = {{0.0, i5, 1.0, 0.0}};
    const double fits = 59.978142076441756;
    const double over = std::nextafter(fits, 100.0);
    ASSERT_EQ(over, 59.97814207644176);
    const double wholeDays = (110.0 + 21842.0) / 366;  // 110 days of the cover before the next one
    ASSERT_NEAR(wholeDays - fits, qn::runtime::kYearDoubt * (1.0 + wholeDays), 2e-14);
    qnDetailMemory record(12);
    ASSERT_TRUE(record);
    ASSERT_EQ(qnDetailRowCapacity(record.get(), 6), 21844);
    record->request = 1;
    EXPECT_NEAR(qnx_mnAAx(20, -0.3, fits, 366, interest, T, 0, -1, nullptr, record.get()), 0.025432512783662608,
                1e-15);
    EXPECT_EQ(record->valuesPerRow, 6);
    EXPECT_EQ(record->rowCount + 1, 21844);  // the cleared row is the last that fits
    record->request = 1;
    EXPECT_EQ(qnx_mnAAx(20, -0.3, over, 366, interest, T, 0, -1, nullptr, record.get()), F);
    EXPECT_NE(qnx_mnAAx(20, -0.3, over, 366, interest, T, 0, -1, nullptr, nullptr), F);  // a value without rows
}

// A cover that lies wholly in its running period writes that row alone and
// its closing row: one life and two, each with the yearly discount column
// (request 2), the closing row holding the discount to the end of the
// running period as the row does.
TEST_F(ExportsTest, CoverWhollyInItsRunningPeriodKeepsTheColumnOnItsClosingRow) {
    namespace one = qn::core::layout::life_insurance;
    namespace two = qn::core::layout::two_life_insurance;
    const qnRateSchedule interest[] = {{0.0, i5, 1.0, 0.0}};
    const double runningEnd = 0.05;  // 0.45 years into a half-year period
    for (const bool twoLives : {false, true}) {
        SCOPED_TRACE(twoLives ? "two lives" : "one life");
        qnDetailMemory record(2);
        ASSERT_TRUE(record);
        record->request = 2;
        const double value =
            twoLives ? qnx_mnAAxy(120.96, 120.96, -0.45, 1.5, 2, interest, T, T, 0, -1, -1, nullptr, record.get())
                     : qnx_mnAAx(120.96, -0.45, 1.5, 2, interest, T, 0, -1, nullptr, record.get());
        ASSERT_NE(value, F);
        ASSERT_EQ(record->rowCount, 1);
        EXPECT_NEAR(qnDetailRow(record.get(), 0)[0], runningEnd, 1e-15);
        // The row's discount to the end of the running period, kept on the
        // closing row as on every cover's; the yearly column's year 1 after it.
        const int discount = twoLives ? int{two::kDiscount} : int{one::kDiscount};
        for (int k = 0; k < 2; ++k) EXPECT_NEAR(qnDetailRow(record.get(), k)[discount], 0.997563464973486, 1e-15) << k;
        EXPECT_NEAR(qnDetailRow(record.get(), 1)[discount], std::pow(1.05, -runningEnd), 1e-15);
        EXPECT_NEAR(qnDetailRow(record.get(), 1)[record->valuesPerRow - 1], v, 1e-15);
    }
}

// A cover that began longer ago than any life lasts, by more than a count
// of whole years can hold, has no running period to date on the cost of
// living: every form answers the failure value, with two and twelve periods
// a year as well (whose grid date past such a time is not a whole number of
// years, or not finite), while a long but countable time is still valued.
TEST_F(ExportsTest, ACoverBegunBeyondCountingAnswersTheFailureValue) {
    const qnRateSchedule interest[] = {{0.0, i5, 1.0, 0.0}};
    const qnRateSchedule cola[] = {{0.0, 0.02, 1.0, 0.0}};
    for (const double deferral : {-1e308, -123456789012.3, -4e9, -2.2e9, -1.5e6}) {
        for (const std::int16_t m : {1, 2, 4, 12}) {
            SCOPED_TRACE(std::to_string(deferral) + " years, " + std::to_string(m) + " a year");
            EXPECT_EQ(qn_nAAx(65, deferral, m, i5, T, 0, -1, 0.02, nullptr), F);
            EXPECT_EQ(qn_mnAAx(65, deferral, 10, m, i5, T, 0, -1, 0.02, nullptr), F);
            EXPECT_EQ(qnx_nAAx(65, deferral, m, interest, T, 0, -1, cola, nullptr), F);
            EXPECT_EQ(qn_nLSI(65, 60, deferral, m, i5, T, T, 0, -1, -1, 0.02, nullptr), F);
            EXPECT_EQ(qnx_mnAAxy(65, 60, deferral, 10, m, interest, T, T, 0, -1, -1, cola, nullptr), F);
        }
    }
    const double longAgo = qn_nAAx(65, -1000.3, 12, i5, T, 0, -1, 0.02, nullptr);
    EXPECT_NE(longAgo, F);
    EXPECT_GT(longAgo, 0.0);
}

}  // namespace

