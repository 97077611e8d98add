// The service table's model, Monte Carlo pick, layouts and refusals, with
// rates from a small fixed lookup so that every figure can be worked by hand:
// an employee aged 40.5 on 1 January 2025, Final at 65, one retirement at 55.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cmath>
#include <optional>
#include <random>
#include <string>
#include <utility>

#include "include/quennex.h"
#include "runtime/age_service.h"
#include "runtime/date_search.h"
#include "worksheet/life/service_table_inputs.h"
#include "worksheet/life/service_table_layouts.h"
#include "worksheet/life/service_table_model.h"

namespace {

using namespace qn::worksheet::life;

constexpr std::int32_t kValDate = 45658;  // 1 January 2025

// Yearly rates scaled by the period length: T 0.1, R 0.2, D 0.01, M 0.02.
double FixedRate(double, double years, const char16_t* table, double, double) {
    const std::u16string name(table);
    if (name == u"T") return 0.1 * years;
    if (name == u"R") return 0.2 * years;
    if (name == u"D") return 0.01 * years;
    if (name == u"M") return 0.02 * years;
    if (name == u"Certain") return 1.0;  // a table past its last age
    if (name == u"Bad") return -2000;  // a core code, e.g. a selection age above the age
    if (name == u"Missing") return QN_FAILURE_VALUE;
    return 0;
}

CXlOper Text(std::u16string_view text) { return CXlOper(text); }
CXlOper Num(double v) { return CXlOper(v); }
CXlOper Missing() {
    CXlOper v;
    v.SetMissing();
    return v;
}

// InputRange rows: title, label, eligibility, male table, female table.
struct Row {
    std::u16string_view title, label;
    std::optional<double> eligibility;
    std::u16string_view table;
};

CXlOper Range(const std::vector<Row>& rows, int columns = 5) {
    CXlOper range;
    range.AllocArray(static_cast<int>(rows.size()), columns);
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        for (int c = 0; c < columns; ++c) range.Cell(r, c).SetNil();
        range.Cell(r, 0).SetString(rows[r].title);
        if (!rows[r].label.empty()) range.Cell(r, 1).SetString(rows[r].label);
        if (rows[r].eligibility && columns > 2) range.Cell(r, 2).SetNum(*rows[r].eligibility);
        if (!rows[r].table.empty() && columns > 4) {
            range.Cell(r, 3).SetString(rows[r].table);
            range.Cell(r, 4).SetString(rows[r].table);
        }
    }
    return range;
}

std::vector<Row> WorkedExample(bool termination = true, std::u16string_view deathTable = u"M") {
    return {{u"Final", u"Final", 65.0, {}},
            {u"Retirement(3)", {}, {}, {}},
            {u"Retirement(2)", {}, {}, {}},
            {u"Retirement(1)", u"Early", 55.0, u"R"},
            {u"Termination", termination ? u"Term" : u"", {}, u"T"},
            {u"Disability", u"Disabled", {}, u"D"},
            {u"Death", u"Death", {}, deathTable}};
}

struct Call {
    CXlOper range = Range(WorkedExample());
    CXlOper valDate = Num(kValDate), birth = Num(40.5), hire = Num(30), gender = Text(u"M");
    CXlOper delay = Missing(), uniform = Missing();

    const char16_t* Read(ServiceRequest& request) const {
        return qnReadServiceArguments({range, valDate, birth, hire, gender, delay, uniform}, request);
    }
};

struct Built {
    ServiceRequest request;
    ServiceTable table;
    ModelStatus status = ModelStatus::kOk;
};

Built Build(const Call& call, short timing = -1, unsigned short type = 1) {
    Built b;
    const char16_t* message = call.Read(b.request);
    EXPECT_EQ(message, nullptr) << (message ? std::string(message, message + std::char_traits<char16_t>::length(message)) : "");
    b.request.inputs.timing = timing;
    b.request.inputs.typeOfTables = type;
    b.status = qnBuildServiceTable(b.request.inputs, b.request.specs, &FixedRate, b.table);
    return b;
}

TEST(ServiceTableModel, WorkedExampleTimelineSplitsAtTheRetirementAge) {
    const Built b = Build(Call{});
    ASSERT_EQ(b.status, ModelStatus::kOk);
    EXPECT_DOUBLE_EQ(b.request.inputs.valuationAge, 40.5);
    ASSERT_EQ(b.table.n, 26);
    for (int k = 0; k <= 14; ++k) {
        EXPECT_DOUBLE_EQ(b.table.rows[k].startAge, 40.5 + k);
        EXPECT_EQ(b.table.rows[k].inForce, kTermination) << k;
    }
    EXPECT_DOUBLE_EQ(b.table.rows[15].startAge, 55);
    for (int k = 15; k <= 25; ++k) EXPECT_EQ(b.table.rows[k].inForce, kRet1) << k;
    for (int k = 16; k <= 25; ++k) EXPECT_DOUBLE_EQ(b.table.rows[k].startAge, 39.5 + k);
    EXPECT_DOUBLE_EQ(b.table.rows[26].startAge, 65);
    // Half-year periods either side of 55.
    EXPECT_DOUBLE_EQ(b.table.rows[14].rawRetTerm, 0.05);
    EXPECT_DOUBLE_EQ(b.table.rows[15].rawRetTerm, 0.1);
    // Beginning of year: each period's decrements on its start date.
    EXPECT_EQ(b.table.rows[0].decrementDate, kValDate);
    EXPECT_EQ(b.table.rows[26].decrementDate, qnDateOfAge(b.request.inputs.birth, 3, 65));
    EXPECT_DOUBLE_EQ(b.table.rows[26].retTermProb, b.table.rows[26].employed);
}

TEST(ServiceTableModel, WithoutTerminationNothingIsInForceBeforeRetirement) {
    Call call;
    call.range = Range(WorkedExample(false));
    const Built b = Build(call);
    ASSERT_EQ(b.table.n, 26);
    for (int k = 0; k <= 14; ++k) {
        EXPECT_EQ(b.table.rows[k].inForce, -1) << k;
        EXPECT_EQ(b.table.rows[k].rawRetTerm, 0) << k;
        EXPECT_DOUBLE_EQ(b.table.rows[k].rawMortality, k == 14 ? 0.01 : 0.02) << k;
    }
    EXPECT_EQ(b.table.rows[15].inForce, kRet1);
}

TEST(ServiceTableModel, ThreeConversionsOfTheFirstPeriod) {
    // q1 = 0.1, q2 = 0.01, q3 = 0.02, worked by hand.
    struct Case {
        unsigned short type;
        double d1, d2, d3;
    } cases[] = {
        {0, 0.995 * 0.1 * 0.99, 0.95 * 0.01 * 0.99, 0.95 * 0.02 * 0.995},
        {1, 0.1, 0.01, 0.02},
        {2, 0.1, 0.01, 0.018883485733639915},
    };
    for (const Case& c : cases) {
        const Built b = Build(Call{}, -1, c.type);
        const ServicePeriod& row = b.table.rows[0];
        EXPECT_NEAR(row.retTerm, c.d1, 1e-15) << c.type;
        EXPECT_NEAR(row.disability, c.d2, 1e-15) << c.type;
        EXPECT_NEAR(row.mortality, c.d3, 1e-15) << c.type;
        EXPECT_NEAR(b.table.rows[1].employed, 1 - c.d1 - c.d2 - c.d3, 1e-15) << c.type;
        EXPECT_NEAR(b.table.rows[1].retTermProb, b.table.rows[1].employed * b.table.rows[1].retTerm, 1e-15);
    }
    // The half-year period before 55 under type 0: q1 = 0.05, q2 = 0.005, q3 = 0.01.
    const Built b = Build(Call{}, -1, 0);
    EXPECT_NEAR(b.table.rows[14].retTerm, 0.049625625, 1e-15);
    EXPECT_NEAR(qnAdjustRates(2, 0.05, 0.005, 0.01).d3, 0.00972296880605975, 1e-15);
    EXPECT_EQ(qnAdjustRates(3, 0.1, 0.1, 0.1).d1, 0);
}

// A year whose probabilities add up to more than 1 (leaving certain, with
// disability and death beside it) shares everyone still in service in
// proportion and leaves nobody after it; where they stay within 1 (type 0's
// associated rates) they are taken as they are.
TEST(ServiceTableModel, ProbabilitiesPastOneShareTheMembersInProportion) {
    std::vector<Row> rows = WorkedExample();
    rows[4].table = u"Certain";
    Call call;
    call.range = Range(rows);
    const double h = 1 - 0.01;  // type 2: 1 - q3 / 2 with q3 = 0.02
    const double P = 1 / h, Q = 0.01 / h, C = Q + 2 - P;
    const double e = 1 - (C - std::sqrt(C * C - Q * 8)) * 0.25;
    const double d3 = (1 - P / e * 0.5) * 0.02 * e;
    struct Case {
        unsigned short type;
        double d1, d2, d3;
    } cases[] = {
        {1, 1 / 1.03, 0.01 / 1.03, 0.02 / 1.03},
        {2, 1 / (1.01 + d3), 0.01 / (1.01 + d3), d3 / (1.01 + d3)},
    };
    for (const Case& c : cases) {
        const Built b = Build(call, -1, c.type);
        ASSERT_EQ(b.status, ModelStatus::kOk);
        EXPECT_NEAR(b.table.rows[0].retTermProb, c.d1, 1e-15) << c.type;
        EXPECT_NEAR(b.table.rows[0].disabilityProb, c.d2, 1e-15) << c.type;
        EXPECT_NEAR(b.table.rows[0].deathProb, c.d3, 1e-15) << c.type;
        for (int k = 1; k <= b.table.n; ++k) {
            EXPECT_EQ(b.table.rows[k].employed, 0.0) << c.type << " row " << k;
            EXPECT_EQ(b.table.rows[k].retTermProb + b.table.rows[k].disabilityProb + b.table.rows[k].deathProb, 0.0)
                << c.type << " row " << k;
        }
    }
    const Built b = Build(call, -1, 0);
    EXPECT_NEAR(b.table.rows[0].retTermProb, 0.995 * 0.99, 1e-15);
    EXPECT_NEAR(b.table.rows[1].employed, 0.01 * 0.02 / 4, 1e-15);
}

TEST(ServiceTableModel, BirthdayTimingStepsWholeYearsAndEndsAtTheFinalAge) {
    const Built b = Build(Call{}, 2);
    // From 40.5 (its birthday at 41), then the birthdays 42, ..., 64, then
    // the final row at 65.
    ASSERT_EQ(b.table.n, 24);
    EXPECT_DOUBLE_EQ(b.table.rows[0].startAge, 40.5);
    EXPECT_DOUBLE_EQ(b.table.rows[1].startAge, 42);
    EXPECT_DOUBLE_EQ(b.table.rows[23].startAge, 64);
    EXPECT_DOUBLE_EQ(b.table.rows[24].startAge, 65);
    EXPECT_DOUBLE_EQ(b.table.rows[0].decrementAge, 41);  // the next birthday
    EXPECT_EQ(b.table.rows[0].decrementDate, qnDateOfAge(b.request.inputs.birth, 3, 41));
    EXPECT_EQ(b.table.rows[13].inForce, kTermination);  // birthday 54
    EXPECT_EQ(b.table.rows[14].inForce, kRet1);         // birthday 55
    // Each birthday takes a whole year's rates.
    EXPECT_DOUBLE_EQ(b.table.rows[0].rawRetTerm, 0.1);
    EXPECT_DOUBLE_EQ(b.table.rows[23].rawRetTerm, 0.2);
}

// Rates that grow with the age and scale with the years asked for, so that
// a rate read at the wrong age or for a part of a year shows.
double AgeRate(double age, double years, const char16_t* table, double, double) {
    const std::u16string name(table);
    const double perYear = name == u"T" ? 0.003 : name == u"E" ? 0.005 : name == u"N" ? 0.007 : name == u"M" ? 0.0004 : 0;
    return perYear * age * years;
}

// Under birthday timing a member leaves only on birthdays, from the first
// on or after the valuation date up to the last before the final age, each
// at its age's whole yearly rates and by the table of the highest retirement
// age it has reached (termination before the lowest). Worked here from the
// ages alone: ages in hundredths, final and retirement ages in quarters.
TEST(ServiceTableModel, BirthdayTimingLeavesOnBirthdaysAtWholeYearRates) {
    std::mt19937 random(120);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
    for (int trial = 0; trial < 400; ++trial) {
        const int whole = pick(25, 70);
        const double age = whole + pick(1, 100) / 100.0;  // in (whole, whole + 1]
        const double finalAge = std::ceil(age * 4) / 4 + pick(0, 24) / 4.0;
        const bool early = pick(0, 3) > 0, normal = pick(0, 2) > 0;
        const double earlyAge = (whole - 2) + pick(0, 36) / 4.0;
        const double normalAge = (early ? earlyAge : whole - 1.0) + pick(1, 6) / 4.0;
        SCOPED_TRACE(testing::Message() << "age " << age << ", final " << finalAge << ", early "
                                        << (early ? earlyAge : -1) << ", normal " << (normal ? normalAge : -1));
        Call call;
        call.birth = Num(age);
        call.hire = Num(20);
        call.range = Range({{u"Final", u"Final", finalAge, {}},
                            {u"Retirement(3)", {}, {}, {}},
                            {u"Retirement(2)", normal ? u"Normal" : u"", normalAge, u"N"},
                            {u"Retirement(1)", early ? u"Early" : u"", earlyAge, u"E"},
                            {u"Termination", u"Term", {}, u"T"},
                            {u"Disability", {}, {}, {}},
                            {u"Death", u"Death", {}, u"M"}});
        Built b;
        ASSERT_EQ(call.Read(b.request), nullptr);
        b.request.inputs.timing = 2;
        b.request.inputs.typeOfTables = 1;
        ASSERT_EQ(qnBuildServiceTable(b.request.inputs, b.request.specs, &AgeRate, b.table), ModelStatus::kOk);
        // A retirement at or past the final age never comes in; one reached
        // on the valuation date leaves out those below it.
        const bool hasNormal = normal && normalAge < finalAge;
        const bool hasEarly = early && earlyAge < finalAge && !(hasNormal && age >= normalAge);
        const bool hasTerm = !(hasNormal && age >= normalAge) && !(hasEarly && age >= earlyAge);
        double inService = 1;
        int k = 0;
        for (double birthday = whole + 1; birthday < finalAge; ++birthday, ++k) {
            SCOPED_TRACE(testing::Message() << "birthday " << birthday);
            ASSERT_LT(k, b.table.n);
            const ServicePeriod& row = b.table.rows[k];
            const int expected = hasNormal && birthday >= normalAge ? kRet2
                                 : hasEarly && birthday >= earlyAge ? kRet1
                                 : hasTerm                         ? kTermination
                                                                   : -1;
            const double q = expected == kRet2 ? 0.007 * birthday
                             : expected == kRet1 ? 0.005 * birthday
                             : expected == kTermination ? 0.003 * birthday
                                                        : 0.0;
            const double death = 0.0004 * birthday;
            EXPECT_EQ(row.decrementAge, birthday);
            EXPECT_EQ(row.inForce, expected);
            EXPECT_NEAR(row.retTermProb, inService * q, 1e-15);
            EXPECT_NEAR(row.deathProb, inService * death, 1e-15);
            inService *= 1 - q - death;
        }
        ASSERT_EQ(b.table.n, k);
        EXPECT_EQ(b.table.rows[k].startAge, finalAge);
        EXPECT_NEAR(b.table.rows[k].retTermProb, inService, 1e-14);
        // A member valued on a birthday leaves first on the valuation date.
        if (age == whole + 1 && k > 0) {
            EXPECT_EQ(b.table.rows[0].decrementDate, kValDate);
        }
    }
}

// A retirement whose age lies no more than 0.001 below the next one's (or
// below the final age) is left out, one further below is kept: a rule of
// the table, not a rounding. Retirement(2) at the age given under
// Retirement(3) (absent at 62, the final age).
TEST(ServiceTableModel, ARetirementWithinAThousandthOfTheNextIsLeftOut) {
    const struct Case {
        double ret3, ret2;
        bool ret2Kept;
    } cases[] = {{60.0005, 60, false}, {60.001, 60, false}, {60.0015, 60, true}, {61, 60, true}, {62, 61.9995, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "Retirement(3) " << c.ret3 << ", Retirement(2) " << c.ret2);
        Call call;
        call.range = Range({{u"Final", u"Final", 62.0, {}},
                            {u"Retirement(3)", c.ret3 < 62 ? u"Late" : u"", c.ret3, u"R"},
                            {u"Retirement(2)", u"Normal", c.ret2, u"R"},
                            {u"Retirement(1)", {}, {}, {}},
                            {u"Termination", u"Term", {}, u"T"},
                            {u"Disability", {}, {}, {}},
                            {u"Death", u"Death", {}, u"M"}});
        const Built b = Build(call);
        ASSERT_EQ(b.status, ModelStatus::kOk);
        EXPECT_EQ(b.request.specs[kRet2].present, c.ret2Kept);
        bool inForce = false;
        for (int k = 0; k < b.table.n; ++k) inForce |= b.table.rows[k].inForce == kRet2;
        EXPECT_EQ(inForce, c.ret2Kept);
    }
}

TEST(ServiceTableModel, MonteCarloPick) {
    const Built b = Build(Call{}, -1, 1);
    const ServiceInputs& in = b.request.inputs;
    struct Case {
        double u;
        std::u16string text;
        std::int32_t date;
    } cases[] = {
        {0, u"MC Final", b.request.specs[kFinal].switchDate},
        {1, u"MC Term", kValDate},          // the first period's ret/term share is the top of [0,1]
        {0.895, u"MC Disabled", kValDate},  // (0.89, 0.9]: disability, q1 = 0.1, q2 = 0.01
        {0.88, u"MC Death", kValDate},      // (0.87, 0.89]: death
    };
    for (const Case& c : cases) {
        const MonteCarloPick pick = qnPickOutcome(in, b.request.specs, b.table, c.u);
        EXPECT_EQ(pick.text, c.text) << c.u;
        EXPECT_EQ(pick.date, c.date) << c.u;
        EXPECT_DOUBLE_EQ(pick.years, qnServiceByMethod(kValDate, c.date, 3));
        EXPECT_DOUBLE_EQ(pick.service, qnServiceByMethod(in.hire, c.date, 3));
    }
    EXPECT_DOUBLE_EQ(qnPickOutcome(in, b.request.specs, b.table, 0).age, 65);
    EXPECT_DOUBLE_EQ(qnPickOutcome(in, b.request.specs, b.table, 1).age, 40.5);
}

std::u16string TextAt(const CXlOper& a, int r, int c) { return a.Cell(r, c).ToWString(); }

TEST(ServiceTableLayouts, SizesAndHeaders) {
    Built b = Build(Call{}, -1, 1);
    b.request.u = 0.5;
    const std::optional<MonteCarloPick> pick = qnPickOutcome(b.request.inputs, b.request.specs, b.table, 0.5);
    const std::optional<MonteCarloPick> none;
    const int m = 26 * 3 + 1;  // every period has all three decrements, plus Final
    CXlOper result;

    qnWriteServiceLayout(result, {b.request, b.table, none, kInColumns, 1});
    EXPECT_EQ(result.GetRows(), 6);
    EXPECT_EQ(result.GetCols(), m + 1);
    EXPECT_EQ(TextAt(result, 0, 0), u"Decrement");
    EXPECT_EQ(TextAt(result, 5, 0), u"Probability");
    EXPECT_EQ(TextAt(result, 0, 1), u"Final");
    EXPECT_DOUBLE_EQ(result.Cell(5, 1).ToDouble(), b.table.rows[26].employed);
    EXPECT_EQ(TextAt(result, 0, 2), u"Early");  // the last period's retirement

    qnWriteServiceLayout(result, {b.request, b.table, pick, kInColumns, 3});
    EXPECT_EQ(result.GetCols(), (m + 1) * 3 + 1);
    EXPECT_EQ(TextAt(result, 0, 1), pick->text);
    EXPECT_DOUBLE_EQ(result.Cell(5, 1).ToDouble(), 0.5);
    EXPECT_TRUE(result.Cell(0, 2).IsString() && TextAt(result, 0, 2).empty());
    EXPECT_EQ(TextAt(result, 0, 4), u"Final");

    qnWriteServiceLayout(result, {b.request, b.table, none, kInColumns, 1, 1, 100});
    EXPECT_EQ(result.GetCols(), 100);
    EXPECT_EQ(TextAt(result, 0, 99), u"NA");
    EXPECT_EQ(result.Cell(1, 99).ToDouble(), 1);

    qnWriteServiceLayout(result, {b.request, b.table, pick, kInRows, 1});
    EXPECT_EQ(result.GetRows(), m + 2);
    EXPECT_EQ(result.GetCols(), 6);
    EXPECT_EQ(TextAt(result, 0, 0), u"Decrement ");
    EXPECT_EQ(TextAt(result, 1, 0), u"Final");
    EXPECT_EQ(TextAt(result, m + 1, 0), u"NA");  // counted for the pick, which this layout leaves out

    qnWriteServiceLayout(result, {b.request, b.table, pick, kCheckingTable, 1});
    EXPECT_EQ(result.GetRows(), 26 + 10);
    EXPECT_EQ(result.GetCols(), 15);
    EXPECT_EQ(TextAt(result, 0, 0), u"Service Table");
    EXPECT_EQ(TextAt(result, 4, 3), u"Male");
    EXPECT_EQ(TextAt(result, 0, 7), u"Monte Carlo");
    EXPECT_EQ(TextAt(result, 1, 9), pick->text);
    EXPECT_EQ(TextAt(result, 1, 12), u"Final");
    EXPECT_EQ(TextAt(result, 1, 14), u"100% dec");
    EXPECT_EQ(TextAt(result, 8, 0), u"Date");
    EXPECT_EQ(TextAt(result, 8, 14), u"Date of Decrement");
    EXPECT_DOUBLE_EQ(result.Cell(9, 1).ToDouble(), 40.5);
    EXPECT_EQ(TextAt(result, 9, 2), u"Term");
    EXPECT_EQ(TextAt(result, 35, 2), u"Final");
    EXPECT_DOUBLE_EQ(result.Cell(35, 1).ToDouble(), 65);
    EXPECT_DOUBLE_EQ(result.Cell(35, 10).ToDouble(), b.table.rows[26].employed);
}

// Each layout fills the range the formula is entered over (filler lines
// in layouts 0 and 1, on the lines' spacing; empty texts in layout 2) while
// that padded result holds at most 1,048,576 cells; over a larger range it
// is its own size, and Excel shows #N/A in the rest.
TEST(ServiceTableLayouts, FillTheRangeUpToTheBoundLargerRangesGetTheirOwnSize) {
    const Built b = Build(Call{}, -1, 1);
    const std::optional<MonteCarloPick> none;
    struct Layout {
        ServiceLayout layout;
        int spacing;
    };
    for (const Layout l : {Layout{kInColumns, 1}, Layout{kInColumns, 128}, Layout{kInRows, 1}, Layout{kInRows, 2},
                           Layout{kCheckingTable, 1}}) {
        SCOPED_TRACE(testing::Message() << "layout " << l.layout << ", spacing " << l.spacing);
        CXlOper own;
        qnWriteServiceLayout(own, {b.request, b.table, none, l.layout, l.spacing});
        // ASSERTs end one range's check, so that every range reports.
        const auto check = [&](int rows, int cols) {
            SCOPED_TRACE(testing::Message() << rows << " x " << cols);
            // The padded size: the lines' positions as far as the range
            // reaches on their spacing, or the range itself for layout 2.
            const int paddedRows = l.layout == kInColumns ? 6
                                   : l.layout == kInRows  ? std::max(own.GetRows(), (rows - 1) * l.spacing + 1)
                                                          : std::max(own.GetRows(), rows);
            const int paddedCols = l.layout == kInColumns ? std::max(own.GetCols(), (cols - 1) * l.spacing + 1)
                                   : l.layout == kInRows  ? 6
                                                          : std::max(own.GetCols(), cols);
            const bool padded = std::int64_t{paddedRows} * paddedCols <= 1048576;
            CXlOper result;
            EXPECT_NO_THROW(qnWriteServiceLayout(result, {b.request, b.table, none, l.layout, l.spacing, rows, cols}));
            ASSERT_EQ(result.GetRows(), padded ? paddedRows : own.GetRows());
            ASSERT_EQ(result.GetCols(), padded ? paddedCols : own.GetCols());
            // The last line (layouts 0 and 1) or cell: a filler or an empty
            // text where the result is larger than its own.
            const bool grown = result.GetRows() > own.GetRows() || result.GetCols() > own.GetCols();
            const auto last = [&](const CXlOper& a) {
                if (l.layout == kCheckingTable) return TextAt(a, a.GetRows() - 1, a.GetCols() - 1);
                const bool down = l.layout == kInRows;
                const int line = 1 + ((down ? a.GetRows() : a.GetCols()) - 2) / l.spacing * l.spacing;
                return down ? TextAt(a, line, 0) : TextAt(a, 0, line);
            };
            EXPECT_EQ(last(result), !grown ? last(own) : l.layout == kCheckingTable ? u"" : u"NA");
        };
        for (const auto& [rows, cols] : {std::pair{174762, 1}, {174763, 1}, {1048576, 1}, {1, 16384},
                                         {1048576, 16384}})
            check(rows, cols);
    }
}

// The checking table's final row lies on the final date at the final age,
// as the lines and the pick place Final, also where it takes the place of a
// last period whose decrements would fall after the final date.
TEST(ServiceTableLayouts, CheckingFinalRowOnTheFinalDate) {
    Call call;
    call.birth = Num(55.25);
    auto rows = WorkedExample();
    rows[0].eligibility = 63.5;
    rows[3].eligibility = 56.25;
    rows[6].label = {};
    call.range = Range(rows);
    Built b = Build(call, 2, 2);
    const ServiceInputs& in = b.request.inputs;
    const std::optional<MonteCarloPick> none;
    CXlOper lines, checking;
    qnWriteServiceLayout(lines, {b.request, b.table, none, kInColumns, 1});
    EXPECT_EQ(lines.Cell(1, 1).ToDouble(), in.finalDate);
    EXPECT_EQ(lines.Cell(2, 1).ToDouble(), 63.5);
    for (const bool pastTheFinalDate : {false, true}) {
        SCOPED_TRACE(pastTheFinalDate ? "a last period after the final date" : "as built");
        Built shown = b;
        int n = shown.table.n;
        if (pastTheFinalDate) {
            ServicePeriod& lastPeriod = shown.table.rows[n - 1];
            lastPeriod = ServicePeriod{lastPeriod.startAge};
            lastPeriod.employed = shown.table.rows[n].employed;
            lastPeriod.decrementAge = 64;
            lastPeriod.decrementDate = qnDateOfAge(in.birth, 3, 64);
            --n;
        }
        qnWriteServiceLayout(checking, {shown.request, shown.table, none, kCheckingTable, 1});
        ASSERT_EQ(checking.GetRows(), n + 10);
        const int r = 9 + n;
        EXPECT_EQ(TextAt(checking, r, 2), u"Final");
        EXPECT_EQ(checking.Cell(r, 0).ToDouble(), in.finalDate);
        EXPECT_EQ(checking.Cell(r, 1).ToDouble(), 63.5);
        EXPECT_EQ(checking.Cell(r, 13).ToDouble(), 63.5);
        EXPECT_EQ(checking.Cell(r, 14).ToDouble(), in.finalDate);
        EXPECT_EQ(checking.Cell(r, 10).ToDouble(), b.table.rows[b.table.n].employed);
        EXPECT_LT(checking.Cell(r - 1, 14).ToDouble(), in.finalDate);
    }
}

TEST(ServiceTableLayouts, NoPeriodsGivesTheFinalLineAlone) {
    Call call;
    call.birth = Num(65);
    const Built b = Build(call);
    ASSERT_EQ(b.table.n, 0);
    CXlOper result;
    qnWriteServiceLayout(result, {b.request, b.table, std::nullopt, kInRows, 1});
    EXPECT_EQ(result.GetRows(), 2);
    EXPECT_EQ(TextAt(result, 1, 0), u"Final");
    EXPECT_EQ(result.Cell(1, 5).ToDouble(), 1);
    qnWriteServiceLayout(result, {b.request, b.table, std::nullopt, kCheckingTable, 1});
    EXPECT_EQ(result.GetRows(), 10);
    EXPECT_EQ(TextAt(result, 9, 2), u"Final");
}

TEST(ServiceTableRefusals, MessagesInOrder) {
    struct Case {
        const char* what;
        void (*change)(Call&);
        std::u16string_view message;
    } cases[] = {
        {"7 x 4", [](Call& c) { c.range = Range(WorkedExample(), 4); },
         u"Input must be 7 rows and 5 columns. See required input format."},
        {"no hire", [](Call& c) { c.hire = Missing(); },
         u"InputRange, ValuationDate, DOB/Age and Gender are required"},
        {"u above 1", [](Call& c) { c.uniform = Num(1.1); }, u"Uniform random variable must be in range [0,1]"},
        {"u below 0", [](Call& c) { c.uniform = Num(-0.1); }, u"Uniform random variable must be in range [0,1]"},
        {"val date", [](Call& c) { c.valDate = Num(1096); },
         u"Valuation date must be between Jan 1 1903 and Dec 31 2499."},
        {"gender 3", [](Call& c) { c.gender = Num(3); }, u"Gender must be male or female, 1 or 2."},
        {"gender X", [](Call& c) { c.gender = Text(u"X"); }, u"Gender must be male or female, 1 or 2."},
        {"delay", [](Call& c) { c.delay = Num(100); }, u"Decrements are delayed too far out."},
        {"order",
         [](Call& c) {
             auto rows = WorkedExample();
             std::swap(rows[1].title, rows[2].title);
             c.range = Range(rows);
         },
         u"The left column must contain in order:  Final, Retirement(3), Retirement(2), Retirement(1), "
         u"Termination, Disability, Death"},
        {"no final",
         [](Call& c) {
             auto rows = WorkedExample();
             rows[0].label = {};
             c.range = Range(rows);
         },
         u"Final decrement must be specified.  Please provide a label and an eligibility date or age."},
        {"no eligibility",
         [](Call& c) {
             auto rows = WorkedExample();
             rows[3].eligibility.reset();
             c.range = Range(rows);
         },
         u"Valid eligibility ages or eligibility dates must be specified for Final, and Retirement decrements.  "
         u"See column 3, rows 1-4."},
        {"final 151",
         [](Call& c) {
             auto rows = WorkedExample();
             rows[0].eligibility = 151;
             c.range = Range(rows);
         },
         u"Final decrement age must be in the range [0,150]."},
    };
    for (const Case& c : cases) {
        Call call;
        c.change(call);
        ServiceRequest request;
        const char16_t* message = call.Read(request);
        ASSERT_NE(message, nullptr) << c.what;
        EXPECT_EQ(std::u16string_view(message), c.message) << c.what;
    }
    Call call;
    call.uniform = Text(u"half");
    ServiceRequest request;
    EXPECT_ANY_THROW(call.Read(request));  // a text UniformRand is #VALUE!
    call.uniform = CXlOper();
    call.uniform.SetNil();  // an empty cell asks for no pick
    EXPECT_EQ(call.Read(request), nullptr);
    EXPECT_FALSE(request.u.has_value());
    call.gender = Text(u"female");
    EXPECT_EQ(call.Read(request), nullptr);
    EXPECT_EQ(request.gender, 2);
}

TEST(ServiceTableRefusals, TooManyPeriodsNeverWritePastTheTable) {
    // Born ten years after the valuation date (age about -10): up to 130 the
    // span fits the table's 150 rows, up to 150 it does not.
    for (double finalAge : {130.0, 150.0}) {
        Call call;
        call.birth = Num(kValDate + 3653);
        call.hire = Num(20);
        auto rows = WorkedExample();
        rows[0].eligibility = finalAge;
        rows[3].eligibility = 100.0;
        call.range = Range(rows);
        const Built b = Build(call);
        EXPECT_EQ(b.status, finalAge == 130 ? ModelStatus::kOk : ModelStatus::kTooManyPeriods) << finalAge;
    }
}

TEST(ServiceTableRefusals, NegativeTableAnswersAreTableErrors) {
    for (std::u16string_view table : {u"Bad", u"Missing"}) {
        Call call;
        call.range = Range(WorkedExample(true, table));
        EXPECT_EQ(Build(call).status, ModelStatus::kTableError);
    }
}

}  // namespace
