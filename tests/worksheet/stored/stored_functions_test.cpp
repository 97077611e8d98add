// qnTableName, qnTableInfo, qnScaleRate and qnInterestSeries through the
// stand-in host, on the sample tables, scale and yield curve.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "tests/worksheet/limits/limits_host.h"
#include "worksheet/utility/utility_rows.h"

namespace {

using limits_test::kValueError;
using limits_test::LimitsHost;
using limits_test::N;
using limits_test::T;
using qn::host::Value;

const char* const kUltimate = "Standard Ultimate Life Table";
const char* const kSelect = "Standard Select Life Table";
const char* const kScale = "Sample Improvement Scale";
const char* const kGenerational = "Standard Generational Table";
const char* const kCurve = "Sample Yield Curve";

// Every call goes through the one process-wide LimitsHost, so any state a test changes on it (such
// as the wizard flag below) is seen by later tests until it is put back.
Value Call(const char* name, std::vector<Value> args) { return LimitsHost::Get().Call(name, std::move(args)); }
Value B(bool v) { return Value::Boolean(v); }
Value M() { return Value::MissingArg(); }
// Row2 builds the 1 by 2 two-value form the table-name arguments accept for two bases; Column
// builds the same kind of value downwards, rows by 1.
Value Row2(Value a, Value b) { return Value::Array(1, 2, {std::move(a), std::move(b)}); }
Value Column(std::vector<Value> items) {
    const int rows = static_cast<int>(items.size());
    return Value::Array(rows, 1, std::move(items));
}
// EXPECT rather than ASSERT: a non-number is reported with its text and the test goes on,
// comparing whatever num then holds.
double Number(const Value& v) {
    EXPECT_EQ(v.kind, Value::Kind::Num) << v.ToText();
    return v.num;
}

// ------------------------------------------------------------ qnTableName
struct TableNameCase {
    std::vector<Value> args;  // BaseTable .. RoundTo; missing ones filled in
    // Either the expression the function should write or the message it should answer with,
    // compared as a text value.
    const char* text;
};

// The cases show the rules of the writer: surrounding blanks and tabs are trimmed from a name,
// 1.05 is written 105% and 1.125 as 112.5%, a multiplier of 1 and a shift of 0 are left out, a
// rounding of 3 or 11 is left out while 6 and 10 are written after a bar.
TEST(TableName, WritesTheExpressionForms) {
    const Value x = M();
    // With two bases each per-base value applies to its own table, so shift 0 on the second drops;
    // one multiplier of 1 wraps the whole sum as 100% * ( ... ), while the pair 1 and 0.5 gives
    // TableA + 50% * TableC. A second base that is Empty counts as no second base.
    const TableNameCase cases[] = {
        {{T("TableA"), T("ScaleB"), N(2021), B(true)}, "TableA -> ScaleB( 2021+ )"},
        {{T("TableA"), T("ScaleB"), N(2021), B(true), N(-1)}, "( TableA -> ScaleB( 2021+ ) ) > -1"},
        {{T(" TableA\t"), x, x, x, x, N(1.05), N(6)}, "105% * TableA | 6"},
        {{T("TableA"), x, x, x, x, N(1.125)}, "112.5% * TableA"},
        {{T("TableA"), x, x, x, x, N(0.5)}, "50% * TableA"},
        {{T("TableA"), x, x, x, x, N(1)}, "TableA"},
        {{T("TableA"), x, x, x, N(3)}, "TableA > 3"},
        {{T("TableA"), x, x, x, N(0)}, "TableA"},
        {{T("TableA"), T("ScaleB"), N(2021), B(false)}, "TableA -> ScaleB( 2021 )"},
        {{T("TableA"), x, x, B(true)}, "TableA"},
        {{T("TableA"), x, x, x, x, x, N(3)}, "TableA"},
        {{T("TableA"), x, x, x, x, x, N(11)}, "TableA"},
        {{T("TableA"), x, x, x, x, x, N(10)}, "TableA | 10"},
        // one base: two-value forms of the other arguments are ignored
        {{T("TableA"), Row2(T("S1"), T("S2")), Row2(N(2020), N(2021))}, "TableA"},
        {{Row2(T("TableA"), T("TableC")), x, x, x, x, Row2(N(0.6), N(0.4))}, "60% * TableA + 40% * TableC"},
        {{Column({T("TableA"), T("TableC")}), T("ScaleB"), N(2020), x, x, Row2(N(0.6), N(0.4))},
         "( 60% * TableA + 40% * TableC ) -> ScaleB( 2020 )"},
        {{Row2(T("TableA"), T("TableC")), Row2(T("S1"), T("S2")), Row2(N(2020), N(2021)), Row2(B(true), B(false)),
          Row2(N(2), N(0))},
         "( TableA -> S1( 2020+ ) ) > 2 + TableC -> S2( 2021 )"},
        {{Row2(T("TableA"), T("TableC")), x, x, x, x, N(1)}, "100% * ( TableA + TableC )"},
        {{Row2(T("TableA"), T("TableC")), x, x, x, x, Row2(N(1), N(0.5))}, "TableA + 50% * TableC"},
        {{Row2(T("TableA"), T("TableC")), x, x, x, x, x, N(6)}, "( TableA + TableC ) | 6"},
        {{Row2(T("TableA"), T("TableC")), x, x, x, N(-2)}, "( TableA + TableC ) > -2"},
        {{Row2(T("TableA"), Value::Empty())}, "TableA"},
    };
    for (const TableNameCase& c : cases) {
        std::vector<Value> args = c.args;
        // The copy is padded with MissingArg to the seven arguments the function takes, so each
        // case lists only the leading ones it sets.
        args.resize(7, M());
        EXPECT_EQ(Call("qnTableName", args), T(c.text)) << c.text;
    }
}

// Each case trips only the first check that fails: TableA with ScaleB passes the scale check and
// only then fails for want of a static year. 2020.5 is refused as a year and 40000 as a shift, and
// a two-value year under a single scale still counts as no year.
TEST(TableName, AnswersItsMessagesInOrder) {
    const Value x = M();
    const TableNameCase cases[] = {
        {{x}, "Must provide table name."},
        {{T("   ")}, "Base Table must specify 1 or 2 tables."},
        {{N(5)}, "Base Table must specify 1 or 2 tables."},
        {{Value::Array(1, 3, {T("A"), T("B"), T("C")})}, "Base Table must specify 1 or 2 tables."},
        {{T("TableA"), N(3)}, "Projection scale, if provided, must specify 1 or 2 scales."},
        {{T("TableA"), T("ScaleB"), T("soon")}, "Static year, if provided, must specify 1 or 2 static years."},
        {{T("TableA"), T("ScaleB"), N(2020.5)}, "Static year, if provided, must specify 1 or 2 static years."},
        {{T("TableA"), T("ScaleB"), N(2020), N(1)},
         "IsGenerational assumption, if provided, must specify 1 or 2 true/false values."},
        {{T("TableA"), x, x, x, N(2.5)}, "TableShift, if provided, must specify 1 or 2 integer shifts."},
        {{T("TableA"), x, x, x, N(40000)}, "TableShift, if provided, must specify 1 or 2 integer shifts."},
        {{T("TableA"), x, x, x, x, T("big")}, "Table Multiplier, if provided, must specify 1 or 2 values."},
        {{T("TableA"), T("ScaleB")}, "Static year must be provided when using a projection scale."},
        {{T("TableA"), T("ScaleB"), Row2(N(2020), N(2021))}, "Static year must be provided when using a projection scale."},
        {{Row2(T("TableA"), T("TableC")), Row2(T("S1"), T("S2")), N(2020)},
         "Static year must be provided when using a projection scale."},
    };
    for (const TableNameCase& c : cases) {
        std::vector<Value> args = c.args;
        args.resize(7, M());
        EXPECT_EQ(Call("qnTableName", args), T(c.text)) << c.text;
    }
    // A text rounding argument gives the #VALUE! error, not one of the messages above.
    EXPECT_EQ(Call("qnTableName", {T("TableA"), M(), M(), M(), M(), M(), T("six")}), kValueError);
}

// The text the function writes is read back by the table store as the
// table it describes.
TEST(TableName, TheStoreEvaluatesTheWrittenExpression) {
    // Generational projection of the ultimate table by the sample scale from 2010, which the
    // checks below expect to match the stored generational table.
    const Value expression = Call("qnTableName", {T(kUltimate), T(kScale), N(2010), B(true), M(), M(), M()});
    ASSERT_EQ(expression.kind, Value::Kind::Str) << expression.ToText();
    for (double age : {30.0, 65.0, 90.0}) {
        EXPECT_DOUBLE_EQ(Number(Call("qx", {N(age), expression})), Number(Call("qx", {N(age), T(kGenerational)})));
        EXPECT_DOUBLE_EQ(Number(Call("tpx", {N(age), N(10), expression})),
                         Number(Call("tpx", {N(age), N(10), T(kGenerational)})));
    }
    // Guards the equality above from being trivial: the projection must actually change the
    // ten-year survival at 65.
    EXPECT_NE(Number(Call("tpx", {N(65), N(10), expression})), Number(Call("tpx", {N(65), N(10), T(kUltimate)})));

    const Value loaded = Call("qnTableName", {T(kUltimate), M(), M(), M(), M(), N(1.05), M()});
    ASSERT_EQ(loaded, T("105% * Standard Ultimate Life Table"));
    // The multiplier form, read back by the store, scales qx: at 65 it must be 1.05 times the
    // ultimate rate to within 1e-12.
    EXPECT_NEAR(Number(Call("qx", {N(65), loaded})), 1.05 * Number(Call("qx", {N(65), T(kUltimate)})), 1e-12);
}

// ------------------------------------------------------------ qnTableInfo
Value Info(const char* table, int request) { return Call("qnTableInfo", {T(table), N(request)}); }

// Request 0 gives the name back; requests 1 to 4 need only be texts, possibly empty, while 5 and 6
// must be non-empty texts; 7 to 14 have fixed answers for the sample tables.
TEST(TableInfo, AnswersEveryRequestOfTheSampleTables) {
    EXPECT_EQ(Info(kUltimate, 0), T(kUltimate));
    for (int request : {1, 2, 3, 4}) EXPECT_EQ(Info(kUltimate, request).kind, Value::Kind::Str) << request;
    for (int request : {5, 6}) {
        const Value text = Info(kUltimate, request);
        ASSERT_EQ(text.kind, Value::Kind::Str) << request;
        EXPECT_FALSE(text.str.empty()) << request;
    }
    EXPECT_EQ(Info(kUltimate, 7), T("Mortality"));
    EXPECT_EQ(Info(kUltimate, 8), N(2010));
    EXPECT_EQ(Info(kUltimate, 9), T("Unisex"));
    EXPECT_EQ(Info(kUltimate, 10), B(false));
    EXPECT_EQ(Info(kUltimate, 11), N(20));
    EXPECT_EQ(Info(kUltimate, 12), N(120));
    EXPECT_EQ(Info(kUltimate, 13), N(-1));
    EXPECT_EQ(Info(kUltimate, 14), N(-1));

    EXPECT_EQ(Info(kSelect, 0), T(kSelect));
    // The select table differs from the ultimate one in requests 10, 13 and 14, so those answers
    // are checked for both.
    EXPECT_EQ(Info(kSelect, 10), B(true));
    EXPECT_EQ(Info(kSelect, 13), N(20));
    EXPECT_GE(Number(Info(kSelect, 14)), 100);
}

// Valid requests run 0 to 14, so 15 and -1 are refused, as are an unknown name and a name given as
// a number.
TEST(TableInfo, RefusesBadRequestsAndNames) {
    EXPECT_EQ(Info(kUltimate, 15), kValueError);
    EXPECT_EQ(Info(kUltimate, -1), kValueError);
    EXPECT_EQ(Info("No Such Table", 0), kValueError);
    EXPECT_EQ(Call("qnTableInfo", {N(3), N(0)}), kValueError);
}

TEST(TableInfo, AnswersNotAvailableWhileTheWizardIsOpen) {
    // The flag is cleared before the answer is checked, so later tests on the shared host run with
    // the wizard shut.
    LimitsHost::Get().Host().SetFunctionWizard(true);
    const Value answer = Info(kUltimate, 0);
    LimitsHost::Get().Host().SetFunctionWizard(false);
    EXPECT_EQ(answer, limits_test::kNotAvailable);
}

// ------------------------------------------------------------ qnScaleRate
TEST(ScaleRate, ReadsTheSampleScale) {
    // 2% to age 60, falling linearly to 0 at 110.
    EXPECT_NEAR(Number(Call("qnScaleRate", {N(50), T(kScale), N(2020)})), 0.02, 1e-12);
    // On the line stated above, age 85 is halfway from 60 to 110, so 0.02 * (110 - 85) / 50 =
    // 0.01.
    EXPECT_NEAR(Number(Call("qnScaleRate", {N(85), T(kScale), N(2020)})), 0.01, 1e-12);
    // Leaving out the year gives the same rate as 2020 for this scale.
    EXPECT_NEAR(Number(Call("qnScaleRate", {N(85), T(kScale), M()})), 0.01, 1e-12);
}

TEST(ScaleRate, RefusesWhatIsNotAScaleRequest) {
    // A mortality table name, an unknown name, a missing or text age and a numeric scale name are
    // each #VALUE!.
    EXPECT_EQ(Call("qnScaleRate", {N(65), T(kUltimate), N(2020)}), kValueError);
    EXPECT_EQ(Call("qnScaleRate", {N(65), T("No Such Scale"), N(2020)}), kValueError);
    EXPECT_EQ(Call("qnScaleRate", {M(), T(kScale), N(2020)}), kValueError);
    EXPECT_EQ(Call("qnScaleRate", {T("old"), T(kScale), N(2020)}), kValueError);
    EXPECT_EQ(Call("qnScaleRate", {N(65), N(1), N(2020)}), kValueError);
}

// ------------------------------------------------------------ qnInterestSeries
constexpr double kMarch1st2020 = 43891, kMarch15th2020 = 43905, kApril1st2020 = 43922, kFebruary1st2020 = 43862;

Value Series(std::vector<Value> args) {
    // The argument list is padded to five: name or number, date, operator, elapsed years, and a
    // last argument that picks what comes back, as the tests below use it.
    args.resize(5, M());
    return Call("qnInterestSeries", std::move(args));
}

TEST(InterestSeries, WritesQueryTexts) {
    // A plain number is handed back as it is.
    EXPECT_EQ(Series({N(0.05)}), N(0.05));
    // The query text is the name, the operator and the date as month/day/year, each part set off
    // by two spaces; 1 writes >=, 2 writes >, -2 writes <.
    EXPECT_EQ(Series({T(kCurve), N(kMarch15th2020), N(1)}), T("Sample Yield Curve  >=  3/15/2020"));
    EXPECT_EQ(Series({T(kCurve), N(kMarch15th2020), N(2)}), T("Sample Yield Curve  >  3/15/2020"));
    // Elapsed years of 1500 are written as 999.
    EXPECT_EQ(Series({T(kCurve), N(kMarch15th2020), N(-2), N(1500)}), T("Sample Yield Curve  <  3/15/2020  @  999"));
    // A whole query as the name comes back as a query that finds the same rates.
    const Value whole = Series({T("Sample Yield Curve  =  3/1/2020")});
    ASSERT_EQ(whole.kind, Value::Kind::Str) << whole.ToText();
    // Request 5 on a whole query gives the serial of the date it found, here 1 March 2020.
    EXPECT_EQ(Series({whole, M(), M(), M(), N(5)}), N(kMarch1st2020));
    EXPECT_EQ(Series({T(kCurve), N(kMarch15th2020)}), kValueError);  // no operator
    // Negative elapsed years are refused, as is request 6, and a boolean in place of the name.
    EXPECT_EQ(Series({T(kCurve), N(kMarch15th2020), N(1), N(-1)}), kValueError);
    EXPECT_EQ(Series({T(kCurve), N(kMarch15th2020), N(1), M(), N(6)}), kValueError);
    EXPECT_EQ(Series({B(true)}), kValueError);
}

// Operator 0 wants the exact date, 1 the date or the next one, 2 only a later one, -1 the date or
// the one before, -2 only an earlier one: from 15 March, 1 finds 1 April and -1 finds 1 March.
TEST(InterestSeries, FindsTheDateOfEachOperator) {
    struct Search {
        double date;
        int op;
        double found;
    };
    const Search searches[] = {
        {kMarch1st2020, 0, kMarch1st2020},   {kMarch15th2020, 1, kApril1st2020}, {kMarch1st2020, 1, kMarch1st2020},
        {kMarch1st2020, 2, kApril1st2020},   {kMarch15th2020, -1, kMarch1st2020}, {kMarch1st2020, -1, kMarch1st2020},
        {kMarch1st2020, -2, kFebruary1st2020},
    };
    for (const Search& s : searches)
        EXPECT_EQ(Series({T(kCurve), N(s.date), N(s.op), M(), N(5)}), N(s.found)) << s.date << " op " << s.op;
    // An exact search on a date that holds no rates finds nothing and is #VALUE!.
    EXPECT_EQ(Series({T(kCurve), N(kMarch15th2020), N(0), M(), N(5)}), kValueError);  // no rates on the 15th
}

TEST(InterestSeries, GivesTheStoredDates) {
    // Requests 3 and 4 each answer with one stored date as a serial number.
    EXPECT_EQ(Series({T(kCurve), M(), M(), M(), N(3)}), N(43101));  // 1 January 2018
    EXPECT_EQ(Series({T(kCurve), M(), M(), M(), N(4)}), N(44896));  // 1 December 2022
    // An unknown series name is #VALUE!, not a blank answer.
    EXPECT_EQ(Series({T("No Such Series"), M(), M(), M(), N(3)}), kValueError);
}

// The wizard offers each operator under the comparison it makes, and the
// help names the real default (no operator: the one in the name).
TEST(InterestSeries, WizardLabelsMatchTheOperators) {
    std::map<int, std::u16string_view> labels;
    // operator[] on the map puts in an empty label for any value the list lacks, so a missing
    // operator fails its comparison rather than the loop.
    for (const qn::addin::ListItem& item : qn::worksheet::utility::kSearchOperatorItems) labels[item.value] = item.label;
    EXPECT_EQ(labels[1], u"Greater than or equal >=");
    EXPECT_EQ(labels[2], u"Greater than >");
    EXPECT_EQ(labels[-1], u"Less than or equal <=");
    EXPECT_EQ(labels[-2], u"Less than <");
    EXPECT_EQ(labels[0], u"Equal =");
    // Index 2 is the operator's row in the wizard's argument list.
    const qn::addin::ArgRow& op = qn::worksheet::utility::kQnInterestSeriesArgs[2];
    EXPECT_EQ(op.defaultText, u"-99");
    // The help is checked only for not naming 0 as the default.
    EXPECT_EQ(op.help.find(u"Default 0."), std::u16string_view::npos);
    // 1 finds the rates on the date itself, 2 only later ones.
    EXPECT_EQ(Series({T(kCurve), N(kMarch1st2020), N(1), M(), N(5)}), N(kMarch1st2020));
    EXPECT_EQ(Series({T(kCurve), N(kMarch1st2020), N(2), M(), N(5)}), N(kApril1st2020));
}

// The rates found and the series' information come back as exhibits.
TEST(InterestSeries, ShowsTheRatesFoundAndTheSeriesInformation) {
    // Entered over 31 by 2 with elapsed years 2 and request 1, the rates come back two columns
    // wide: first row the header @ and 2, then rates in the second column, so item 2 * row + 1 is
    // the rate of that row.
    const Value rates =
        LimitsHost::Get().CallOver(31, 2, "qnInterestSeries", {T(kCurve), N(kMarch15th2020), N(1), N(2), N(1)});
    ASSERT_EQ(rates.kind, Value::Kind::Multi) << rates.ToText();
    ASSERT_EQ(rates.cols, 2);
    EXPECT_EQ(rates.items[0], T("@"));
    EXPECT_EQ(rates.items[1], N(2));
    for (int row = 1; row <= 5; ++row) {
        const Value& rate = rates.items[2 * row + 1];
        ASSERT_EQ(rate.kind, Value::Kind::Num) << rates.ToText();
        // Rows 1 to 5 must hold rates between 0 and 20%.
        EXPECT_GT(rate.num, 0.0);
        EXPECT_LT(rate.num, 0.2);
    }
    // Request 2, the series' information, over its own size of 10 by 2; it must name the curve
    // somewhere in its text.
    const Value info = LimitsHost::Get().CallOver(10, 2, "qnInterestSeries", {T(kCurve), M(), M(), M(), N(2)});
    ASSERT_EQ(info.kind, Value::Kind::Multi) << info.ToText();
    EXPECT_NE(info.ToText().find(kCurve), std::string::npos) << info.ToText();
}

// The information fills the range it is entered over, at least 10 rows by
// 2 columns, with empty texts while that padded result holds at most
// 1,048,576 cells, as the reshaping functions' results do; a larger one is
// the 10 rows by 2 columns alone (Excel shows #N/A beyond them).
TEST(InterestSeries, InformationPaddedUpToTheBoundLargerRangesSizedByItself) {
    const auto information = [](int rows, int cols) {
        return LimitsHost::Get().CallOver(rows, cols, "qnInterestSeries", {T(kCurve), M(), M(), M(), N(2)});
    };
    // Row-major index r * cols + c; at() throws on an index past the end rather than reading
    // beyond the items.
    const auto at = [](const Value& v, int r, int c) { return v.items.at(static_cast<std::size_t>(r * v.cols + c)); };
    const Value own = information(10, 2);
    ASSERT_EQ(own.kind, Value::Kind::Multi) << own.ToText();
    ASSERT_EQ(own.rows, 10);
    ASSERT_EQ(own.cols, 2);
    struct Range {
        int rows, cols;
        bool padded;
    };
    // The bound falls between neighbours: 1024 by 1024 and 524288 by 2 are exactly 1,048,576 cells
    // and padded, while 1024 by 1025 and 524289 by 2 are one step over and not; 1 by 1 still grows
    // to the 10 by 2 floor.
    const Range ranges[] = {{1, 1, true},         {20, 3, true},       {1024, 1024, true},  {524288, 2, true},
                            {1024, 1025, false},  {524289, 2, false},  {1048576, 1, false}, {1048576, 16, false},
                            {1048576, 16384, false}};
    for (const Range& range : ranges) {
        SCOPED_TRACE(std::to_string(range.rows) + " x " + std::to_string(range.cols));
        const Value got = information(range.rows, range.cols);
        ASSERT_EQ(got.kind, Value::Kind::Multi) << got.ToText();
        // A padded result takes the range's size but never less than 10 by 2, so 20 by 3 stays 20
        // by 3; an unpadded one is the 10 by 2 alone.
        const int rows = range.padded ? std::max(range.rows, 10) : 10;
        const int cols = range.padded ? std::max(range.cols, 2) : 2;
        ASSERT_EQ(got.rows, rows);
        ASSERT_EQ(got.cols, cols);
        // Whatever the size, the top-left 10 by 2 block must equal the result over its own size.
        for (int r = 0; r < 10; ++r)
            for (int c = 0; c < 2; ++c) EXPECT_EQ(at(got, r, c), at(own, r, c)) << r << ", " << c;
        // Only a result larger than 10 by 2 has padding, and its last cell must be the empty text.
        if (rows > 10 || cols > 2) {
            EXPECT_EQ(at(got, rows - 1, cols - 1), T(""));
        }
    }
}

// The empty text that padding fills with.
const Value kBlank = T("");

TEST(InterestSeries, ShiftsRateLists) {
    const Value rates = Column({N(0.03), N(0.04), N(0.05)});
    // Shifting three rates by 2 over six rows puts @ and 2 on top, the rates after, and one blank
    // to fill the range.
    const Value shifted = LimitsHost::Get().CallOver(6, 1, "qnInterestSeries", {rates, M(), M(), N(2), M()});
    EXPECT_EQ(shifted, Column({T("@"), N(2), N(0.03), N(0.04), N(0.05), kBlank}));

    const Value headed = Column({T("@"), N(-2), N(0.03), N(0.04)});
    // A list headed @ and -2, shifted by 2, comes back with no header: its two rates, then four
    // blanks.
    const Value unheaded = LimitsHost::Get().CallOver(6, 1, "qnInterestSeries", {headed, M(), M(), N(2), M()});
    EXPECT_EQ(unheaded, Column({N(0.03), N(0.04), kBlank, kBlank, kBlank, kBlank}));

    const Value pairs = Value::Array(2, 2, {N(1), N(0.03), N(2), N(0.04)});
    // Time and rate pairs keep both columns with the header row @ and 1 on top; over only two rows
    // there is no room for the header and the answer is #VALUE!.
    EXPECT_EQ(LimitsHost::Get().CallOver(3, 2, "qnInterestSeries", {pairs, M(), M(), N(1), M()}),
              Value::Array(3, 2, {T("@"), N(1), N(1), N(0.03), N(2), N(0.04)}));
    EXPECT_EQ(LimitsHost::Get().CallOver(2, 2, "qnInterestSeries", {pairs, M(), M(), N(1), M()}), kValueError);

    // A rate list with a date, or with request 1, is refused, as is a column headed by any text
    // but @.
    EXPECT_EQ(Series({rates, N(kMarch1st2020)}), kValueError);
    EXPECT_EQ(Series({rates, M(), M(), M(), N(1)}), kValueError);
    EXPECT_EQ(Series({Column({T("x"), N(1), N(0.03)}), M(), M(), N(1)}), kValueError);
}

// A shifted list fills the rows of the range it is entered over with empty
// texts, in its own columns, while that padded list holds at most 1,048,576
// cells: a one-column list always, a two-column one down to 524,288 rows.
// Over a larger range it is its own rows alone (Excel shows #N/A below).
TEST(InterestSeries, ShiftedListsPaddedUpToTheBoundLargerRangesSizedByThemselves) {
    struct List {
        const char* what;
        Value rates;
        int ownRows;  // with its header
    };
    const List lists[] = {
        {"one column", Column({N(0.03), N(0.04), N(0.05)}), 5},
        {"time and rate", Value::Array(2, 2, {N(1), N(0.03), N(2), N(0.04)}), 3},
        {"time and rate under a header", Value::Array(3, 2, {T("@"), N(-2), N(1), N(0.03), N(2), N(0.04)}), 5},
    };
    for (const List& list : lists) {
        SCOPED_TRACE(list.what);
        const auto shifted = [&](int rows, int cols) {
            return LimitsHost::Get().CallOver(rows, cols, "qnInterestSeries", {list.rates, M(), M(), N(1), M()});
        };
        // The result over its own rows with one column; its cols gives the list's own width, 2 for
        // the pairs, whatever range it is entered over.
        const Value own = shifted(list.ownRows, 1);
        ASSERT_EQ(own.kind, Value::Kind::Multi) << own.ToText();
        ASSERT_EQ(own.rows, list.ownRows);
        // ASSERTs end one range's check, so that every range reports.
        const auto check = [&](int rows, int cols) {
            SCOPED_TRACE(std::to_string(rows) + " x " + std::to_string(cols));
            // The bound counts the list's own columns, not the range's: a two-column list of
            // 524288 rows is 1,048,576 cells and padded, 524289 rows is not, while a one-column
            // list of 1,048,576 rows still is.
            const bool padded = std::int64_t{rows} * own.cols <= 1048576;
            const Value got = shifted(rows, cols);
            ASSERT_EQ(got.kind, Value::Kind::Multi);
            ASSERT_EQ(got.rows, padded ? rows : own.rows);
            // The columns are always the list's own, even over a range 16384 columns wide.
            ASSERT_EQ(got.cols, own.cols);
            EXPECT_TRUE(std::equal(own.items.begin(), own.items.end(), got.items.begin()));
            // When padded the last item is blank; otherwise it is the list's own last item.
            EXPECT_EQ(got.items.back(), padded ? kBlank : own.items.back());
        };
        for (const auto& [rows, cols] : {std::pair{524288, 2}, {524289, 2}, {1048576, 1}, {1048576, 16384}})
            check(rows, cols);
    }
}

// NaN and the infinities, which no cell holds, are refused wherever they
// are given rather than handed back into a cell.
TEST(InterestSeries, NumbersNoCellHoldsAreRefused) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const Value rates = Column({N(0.03), N(0.04), N(0.05)});
    struct Case {
        const char* what;
        std::vector<Value> args;
    } cases[] = {
        {"NaN as the number", {N(nan)}},
        {"+infinity as the number", {N(inf)}},
        {"-infinity as the number", {N(-inf)}},
        {"NaN request date", {T(kCurve), N(nan), N(1)}},
        {"NaN elapsed years", {T(kCurve), N(kMarch15th2020), N(1), N(nan)}},
        {"infinite elapsed years", {T(kCurve), N(kMarch15th2020), N(1), N(inf)}},
        {"a list shifted by NaN", {rates, M(), M(), N(nan), M()}},
        {"a list shifted by infinity", {rates, M(), M(), N(inf), M()}},
        {"NaN in a list", {Column({N(0.03), N(nan), N(0.05)}), M(), M(), N(2), M()}},
        {"infinity in a list not shifted", {Column({N(0.03), N(-inf)}), M(), M(), M(), M()}},
        {"a NaN shift in the header", {Column({T("@"), N(nan), N(0.03)}), M(), M(), N(2), M()}},
        {"a shift past the largest double", {Column({T("@"), N(1e308), N(0.03)}), M(), M(), N(1e308), M()}},
    };
    // A non-const reference so each case's arguments can be padded to five in place before the
    // call over 6 by 1.
    for (Case& c : cases) {
        c.args.resize(5, M());
        EXPECT_EQ(LimitsHost::Get().CallOver(6, 1, "qnInterestSeries", c.args), kValueError) << c.what;
    }
}

}  // namespace
