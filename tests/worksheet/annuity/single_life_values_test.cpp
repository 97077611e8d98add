// Single-life annuities and the pure endowment through the host on the
// Standard Ultimate Life Table at 5%: the published values, the library's
// own C exports, and dates given for ages and terms.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iomanip>
#include <random>
#include <utility>
#include <vector>

#include "tests/worksheet/annuity/annuity_host_fixture.h"

namespace annuitytest {
namespace {

using QnAx = double (*)(double, std::int16_t, double, const char16_t*, double, double, bool, void*);
using QnNEx = double (*)(double, double, double, const char16_t*, std::int32_t, double, double, void*);
using QnAxn = double (*)(double, double, std::int16_t, double, const char16_t*, double, double, bool, void*);
using QnNax = double (*)(double, double, std::int16_t, double, const char16_t*, std::int32_t, double, double, bool,
                         void*);

constexpr const char16_t* kSultName = u"Standard Ultimate Life Table";

class SingleLifeValues : public ::testing::Test {
protected:
    AnnuityHost& h = SharedHost();
};

// Published values of the table at 5%, to half a unit of the last digit.
TEST_F(SingleLifeValues, PublishedStandardUltimateValuesAtFivePercent) {
    struct Case {
        const char* function;
        std::initializer_list<const char*> args;
        double published, halfUnit;
    };
    const Case cases[] = {
        {"ax", {"65", "1", "0.05", kSult}, 13.5498, 5e-5},
        {"ax", {"65", "12", "0.05", kSult}, 13.0860, 5e-5},
        {"ax", {"65", "1", "0.05", kSult, "@missing", "@missing", "TRUE"}, 12.5498, 5e-5},
        {"ax", {"65", "1", "0", kSult}, 23.242, 5e-4},
        {"nEx", {"65", "10", "0.05", kSult}, 0.55305, 5e-6},
        {"nEx", {"45", "20", "0.05", kSult}, 0.3599383, 5e-8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.function);
        EXPECT_NEAR(h.Number(c.function, c.args), c.published, c.halfUnit);
    }
}

TEST_F(SingleLifeValues, EqualTheLibrarysCExports) {
    auto ax = h.Export<QnAx>("qn_ax");
    auto nEx = h.Export<QnNEx>("qn_nEx");
    auto axn = h.Export<QnAxn>("qn_axn");
    auto nax = h.Export<QnNax>("qn_nax");
    ASSERT_TRUE(ax && nEx && axn && nax);
    EXPECT_DOUBLE_EQ(h.Number("ax", {"65", "12", "0.05", kSult}), ax(65, 12, 0.05, kSultName, -1, 0, false, nullptr));
    EXPECT_DOUBLE_EQ(h.Number("ax", {"50", "4", "0.05", kSult, "@missing", "0.02", "TRUE"}),
                     ax(50, 4, 0.05, kSultName, -1, 0.02, true, nullptr));
    EXPECT_DOUBLE_EQ(h.Number("nEx", {"65", "10", "0.05", kSult}), nEx(65, 10, 0.05, kSultName, 0, -1, 0, nullptr));
    EXPECT_DOUBLE_EQ(h.Number("axn", {"65", "10", "12", "0.05", kSult}),
                     axn(65, 10, 12, 0.05, kSultName, -1, 0, false, nullptr));
    EXPECT_DOUBLE_EQ(h.Number("nax", {"45", "20", "12", "0.05", kSult}),
                     nax(45, 20, 12, 0.05, kSultName, 0, -1, 0, false, nullptr));
    EXPECT_DOUBLE_EQ(h.Number("nax", {"45", "20", "12", "0.05", kSult, "1"}),
                     nax(45, 20, 12, 0.05, kSultName, 1, -1, 0, false, nullptr));
}

// Identities that hold on any table.
TEST_F(SingleLifeValues, TheFamilyAgreesWithItself) {
    const double whole = h.Number("ax", {"65", "1", "0.05", kSult});
    const double temporary = h.Number("axn", {"65", "10", "1", "0.05", kSult});
    const double deferred = h.Number("nax", {"65", "10", "1", "0.05", kSult});
    EXPECT_NEAR(temporary + deferred, whole, 1e-12);
    // Deferred with temporary: 10 years from 65 to 75, then 10 paid.
    const double ax75n = h.Number("axn", {"75", "10", "1", "0.05", kSult});
    const double e = h.Number("nEx", {"65", "10", "0.05", kSult});
    EXPECT_NEAR(h.Number("mnax", {"65", "10", "10", "1", "0.05", kSult}), e * ax75n, 1e-12);
    // Ten certain years then life: the certain annuity plus the deferred life annuity.
    const double certain10 = h.Number("ac", {"10", "1", "0.05"});
    EXPECT_NEAR(h.Number("axc", {"65", "10", "1", "0.05", kSult}), certain10 + deferred, 1e-12);
    EXPECT_NEAR(h.Number("axnc", {"65", "10", "20", "1", "0.05", kSult}),
                certain10 + h.Number("mnax", {"65", "10", "10", "1", "0.05", kSult}), 1e-12);
    // Deferred with a certain period: no mortality in the deferral (1), or
    // mortality on every payment (-1).
    const double axc65 = h.Number("axc", {"65", "10", "1", "0.05", kSult});
    const double axnc65 = h.Number("axnc", {"65", "10", "20", "1", "0.05", kSult});
    const double e55 = h.Number("nEx", {"55", "10", "0.05", kSult});
    EXPECT_NEAR(h.Number("naxc", {"55", "10", "10", "1", "0.05", kSult, "1"}), h.Number("vn", {"10", "0.05"}) * axc65,
                1e-12);
    EXPECT_NEAR(h.Number("naxc", {"55", "10", "10", "1", "0.05", kSult, "-1"}), e55 * axc65, 1e-12);
    EXPECT_NEAR(h.Number("mnaxc", {"55", "10", "10", "20", "1", "0.05", kSult, "-1"}), e55 * axnc65, 1e-12);
}

// 1 January 1960 to 1 January 2025: 65 under every calendar method; the end
// dates are whole years after the valuation date or the deferral.
TEST_F(SingleLifeValues, DatesServeAsAgesAndTerms) {
    const char* birth = "21916";       // 1 January 1960
    const char* valuation = "45658";   // 1 January 2025
    const char* in10 = "49310";        // 1 January 2035
    const char* in20 = "52963";        // 1 January 2045
    EXPECT_NEAR(h.Number("ax", {birth, "12", "0.05", kSult, "@missing", "@missing", "@missing", valuation}),
                h.Number("ax", {"65", "12", "0.05", kSult}), 1e-12);
    EXPECT_NEAR(h.Number("axn", {"65", in10, "12", "0.05", kSult, "@missing", "@missing", "@missing", valuation}),
                h.Number("axn", {"65", "10", "12", "0.05", kSult}), 1e-12);
    EXPECT_NEAR(h.Number("nEx", {birth, in10, "0.05", kSult, "@missing", "@missing", "@missing", valuation}),
                h.Number("nEx", {"65", "10", "0.05", kSult}), 1e-12);
    // The payment end counts from the deferral's end date.
    const double mnax = h.Number("mnax", {"65", "10", "10", "1", "0.05", kSult});
    EXPECT_NEAR(h.Number("mnax", {"65", in10, in20, "1", "0.05", kSult, "@missing", "@missing", "@missing",
                                  "@missing", valuation}),
                mnax, 1e-12);
    EXPECT_NEAR(h.Number("mnax", {"65", "10", in20, "1", "0.05", kSult, "@missing", "@missing", "@missing",
                                  "@missing", valuation}),
                mnax, 1e-12);
    EXPECT_NEAR(h.Number("mnaxc", {"65", in10, in20, in20, "1", "0.05", kSult, "@missing", "@missing", "@missing",
                                   "@missing", valuation}),
                h.Number("mnaxc", {"65", "10", "10", "10", "1", "0.05", kSult}), 1e-12);
    // A deferral that ended two years ago: the end date counts from its end,
    // 1 January 2023, and a deferral of 0 from the valuation date.
    EXPECT_NEAR(h.Number("mnax", {"65", "-2", in10, "1", "0.05", kSult, "@missing", "@missing", "@missing",
                                  "@missing", valuation}),
                h.Number("mnax", {"65", "-2", "12", "1", "0.05", kSult}), 1e-12);
    EXPECT_NEAR(h.Number("mnax", {"65", "0", in10, "1", "0.05", kSult, "@missing", "@missing", "@missing",
                                  "@missing", valuation}),
                h.Number("mnax", {"65", "0", "10", "1", "0.05", kSult}), 1e-12);
}

// Kept as workbooks rely on them: an omitted SelectAge is the age itself,
// an empty cell is select age 0 (below the select table's first age here).
TEST_F(SingleLifeValues, SelectAgeOmittedAndEmptyDiffer) {
    const double omitted = h.Number("ax", {"65", "1", "0.05", kSelect});
    EXPECT_NEAR(omitted, h.Number("ax", {"65", "1", "0.05", kSelect, "65"}), 1e-12);
    EXPECT_NE(omitted, h.Number("ax", {"65", "1", "0.05", kSelect, "63"}));
    EXPECT_EQ(h.Call("ax", {"65", "1", "0.05", kSelect, "@empty"}), h.Call("ax", {"65", "1", "0.05", kSelect, "0"}));
}

// A sheet's whole-month age (=626/12) selected on the valuation date: the
// age goes to a date of birth and back, a rounding off, and is still the
// age selected now, as the same age typed to 15 digits.
TEST_F(SingleLifeValues, WholeMonthAgeSelectedOnTheValuationDate) {
    const Value valuation = Value::Number(45658), missing = Value::MissingArg();
    const Value table = qn::host::ParseValue(kSelect);
    const auto n = [](double v) { return Value::Number(v); };
    // Each form's arguments for an age and a select age.
    const auto ax = [&](double age, const Value& select) {
        return std::vector<Value>{n(age), n(1), n(0.03), table, select, missing, missing, valuation};
    };
    const auto aax = [&](double age, const Value& select) {
        return std::vector<Value>{n(age), n(1), n(0.03), table, select, missing, valuation};
    };
    const auto nax = [&](double age, const Value& select) {
        return std::vector<Value>{n(age), n(5), n(12), n(0.03), table, n(0), select, missing, missing, valuation};
    };
    const std::pair<const char*, std::function<std::vector<Value>(double, const Value&)>> forms[] = {
        {"ax", ax}, {"AAx", aax}, {"nax", nax}};
    for (int months = 30 * 12; months < 90 * 12; ++months) {
        const double sheet = months / 12.0;
        char text[32];
        std::snprintf(text, sizeof text, "%.15g", sheet);
        const double typed = std::strtod(text, nullptr);
        SCOPED_TRACE(text);
        for (const auto& [name, args] : forms) {
            const Value selected = h.Call(name, args(sheet, valuation)), now = h.Call(name, args(typed, missing));
            ASSERT_EQ(selected.kind, Value::Kind::Num) << name << " gave " << selected.ToText();
            ASSERT_EQ(now.kind, Value::Kind::Num) << name << " gave " << now.ToText();
            EXPECT_NEAR(selected.num, now.num, 1e-12 * now.num) << name;
        }
    }
    // Selected a day before, or a select age a millionth of a year below,
    // the age is no longer selected now; a ten-billionth below, it is.
    const double selectedNow = h.Call("ax", ax(52.5, missing)).num;
    EXPECT_NE(h.Call("ax", ax(52.5, n(45657))).num, selectedNow);
    EXPECT_NE(h.Call("ax", ax(52.5, n(52.5 - 1e-6))).num, selectedNow);
    EXPECT_EQ(h.Call("ax", ax(52.5, n(52.5 - 1e-10))).num, selectedNow);
}

// A numeric age with a date of selection is measured from the date of birth
// the age implies at the valuation date, the one ImpliedDOB answers: the
// select age is Age(ImpliedDOB(ValuationDate, Age), DateOfSelection), and the
// age itself where that date of birth has reached the age by the date of
// selection (the valuation date, or the day before where no date of birth
// gives the age exactly). Random ages (whole, whole months, any fraction),
// valuation dates and dates of selection up to six years back, on every form
// that reads them (one life, a cover, a deferral, each life of two): each
// call answers, to the bit, the same call with that select age as a number.
TEST_F(SingleLifeValues, ANumericAgeIsSelectedFromTheBirthDateImpliedDOBAnswers) {
    const Value table = qn::host::ParseValue(kSelect), missing = Value::MissingArg();
    const auto n = [](double v) { return Value::Number(v); };
    struct Form {
        const char* what;
        const char* name;
        std::function<std::vector<Value>(double, const Value&, const Value&)> args;  // age, select age, valuation
    };
    const Form forms[] = {
        {"ax", "ax", [&](double a, const Value& s, const Value& v) {
             return std::vector<Value>{n(a), n(1), n(0.05), table, s, missing, missing, v};
         }},
        {"AAx", "AAx", [&](double a, const Value& s, const Value& v) {
             return std::vector<Value>{n(a), n(12), n(0.05), table, s, missing, v};
         }},
        {"nax", "nax", [&](double a, const Value& s, const Value& v) {
             return std::vector<Value>{n(a), n(3), n(4), n(0.04), table, n(0), s, missing, missing, v};
         }},
        {"axy life 1", "axy", [&](double a, const Value& s, const Value& v) {
             return std::vector<Value>{n(a), n(60), n(12), n(0.05), table, table, s, missing, missing, missing, v};
         }},
        {"axy life 2", "axy", [&](double a, const Value& s, const Value& v) {
             return std::vector<Value>{n(60), n(a), n(12), n(0.05), table, table, missing, s, missing, missing, v};
         }},
    };
    std::mt19937 rng(1332);
    std::uniform_int_distribution<int> valuationDay(36526, 62000), daysBack(2, 6 * 365), kind(0, 4);
    std::uniform_int_distribution<int> years(27, 90), months(0, 11);
    std::uniform_real_distribution<double> fraction(0.0, 1.0);
    int selectedAtTheAge = 0;
    for (int trial = 0; trial < 300; ++trial) {
        const int valuation = valuationDay(rng);
        const int k = kind(rng);
        const double age = k == 0 ? years(rng) : k == 1 ? years(rng) + months(rng) / 12.0 : years(rng) + fraction(rng);
        const int back = trial % 10 == 0 ? 0 : trial % 10 == 1 ? 1 : daysBack(rng);
        const int selection = valuation - back;
        const double birth = h.Call("ImpliedDOB", {n(valuation), n(age)}).num;
        const double measured = h.Call("Age", {n(birth), n(selection)}).num;
        const double select = std::min(measured, age);
        selectedAtTheAge += measured >= age;
        for (const Form& f : forms) {
            SCOPED_TRACE(::testing::Message() << std::setprecision(17) << f.what << " age " << age << " valued "
                                              << valuation << " selected " << selection << ", born " << birth
                                              << ", select age " << select);
            const Value byDate = h.Call(f.name, f.args(age, n(selection), n(valuation)));
            const Value byAge = h.Call(f.name, f.args(age, n(select), missing));
            ASSERT_EQ(byAge.kind, Value::Kind::Num) << byAge.ToText();
            EXPECT_EQ(byDate, byAge);
        }
    }
    EXPECT_GT(selectedAtTheAge, 20);
    // A date of selection after the valuation date is refused, as with a
    // date of birth: the life is not yet selected.
    for (const char* after : {"46023", "46100"}) {
        EXPECT_EQ(h.Call("ax", {"65.5", "1", "0.05", kSelect, after, "@missing", "@missing", "46022"}).kind,
                  Value::Kind::Err) << after;
        EXPECT_EQ(h.Call("ax", {"22097", "1", "0.05", kSelect, after, "@missing", "@missing", "46022"}).kind,
                  Value::Kind::Err) << after;
    }
    // The calls on the page.
    EXPECT_EQ(h.Number("ImpliedDOB", {"46022", "65.5"}), 22097);
    EXPECT_EQ(h.Number("ax", {"65.5", "1", "0.05", kSelect, "45900", "@missing", "@missing", "46022"}),
              h.Number("ax", {"65.5", "1", "0.05", kSelect, "65.1667562724014"}));
}

// The C exports take a select age less than 3.16e-9 years (a tenth of a
// second) from the age as the age, as the worksheet does: random
// whole-month ages with a select age a rounding or two either side answer
// the worksheet's value and the age's own.
TEST_F(SingleLifeValues, CExportsTakeASelectAgeWithinTheReachAsTheAge) {
    using QnAAx = double (*)(double, std::int16_t, double, const char16_t*, double, double, void*);
    const auto ax = h.Export<QnAx>("qn_ax");
    const auto aax = h.Export<QnAAx>("qn_AAx");
    const auto nax = h.Export<QnNax>("qn_nax");
    ASSERT_TRUE(ax && aax && nax);
    constexpr const char16_t* kSelectName = u"Standard Select Life Table";
    EXPECT_NEAR(ax(52.166666666666664, 1, 0.03, kSelectName, 52.16666666666667, 0, false, nullptr), 21.538124556058,
                5e-12);
    const Value table = qn::host::ParseValue(kSelect), missing = Value::MissingArg();
    const auto n = [](double v) { return Value::Number(v); };
    std::mt19937 rng(126006);
    std::uniform_int_distribution<int> months(30 * 12, 90 * 12 - 1);
    std::uniform_real_distribution<double> within(-0.95, 0.95);
    for (int k = 0; k < 240; ++k) {
        const double age = months(rng) / 12.0;
        const double reach = 3.16e-9;
        const double select = k % 3 == 0   ? std::nextafter(age, k % 2 ? 100.0 : 0.0)
                              : k % 3 == 1 ? age + within(rng) * reach
                                           : age + (k % 2 ? 0.99 : -0.99) * reach;
        SCOPED_TRACE(::testing::Message() << std::setprecision(17) << "age " << age << " select " << select);
        const double c[] = {ax(age, 1, 0.03, kSelectName, select, 0, false, nullptr),
                            aax(age, 1, 0.03, kSelectName, select, 0, nullptr),
                            nax(age, 5, 12, 0.03, kSelectName, 0, select, 0, false, nullptr)};
        const double atAge[] = {ax(age, 1, 0.03, kSelectName, age, 0, false, nullptr),
                                aax(age, 1, 0.03, kSelectName, age, 0, nullptr),
                                nax(age, 5, 12, 0.03, kSelectName, 0, age, 0, false, nullptr)};
        const Value sheet[] = {h.Call("ax", {n(age), n(1), n(0.03), table, n(select)}),
                               h.Call("AAx", {n(age), n(1), n(0.03), table, n(select)}),
                               h.Call("nax", {n(age), n(5), n(12), n(0.03), table, n(0), n(select)})};
        for (int f = 0; f < 3; ++f) {
            ASSERT_EQ(sheet[f].kind, Value::Kind::Num) << f << " gave " << sheet[f].ToText();
            EXPECT_EQ(c[f], sheet[f].num) << f;
            EXPECT_EQ(c[f], atAge[f]) << f;
        }
    }
    // Beyond the reach a select age below the age is a select age of its own,
    // and one above it is refused, on both faces.
    EXPECT_NE(ax(52.5, 1, 0.03, kSelectName, 52.5 - 1e-6, 0, false, nullptr),
              ax(52.5, 1, 0.03, kSelectName, 52.5, 0, false, nullptr));
    EXPECT_EQ(ax(52.5, 1, 0.03, kSelectName, 52.5 + 1e-6, 0, false, nullptr), -2147483587.0);
    EXPECT_EQ(h.Call("ax", {n(52.5), n(1), n(0.03), table, n(52.5 + 1e-6)}).kind, Value::Kind::Err);
}

TEST_F(SingleLifeValues, BoundsAsTheFamilyCountsThem) {
    const double axn0 = h.Number("axn", {"65", "0", "1", "0.05", kSult});
    EXPECT_NEAR(h.Number("axn", {"65", "-1", "1", "0.05", kSult}), axn0, 1e-15);
    // Certain years above the years paid are cut to them before the 200 limit.
    EXPECT_NEAR(h.Number("axnc", {"65", "15", "10", "1", "0.05", kSult}),
                h.Number("axnc", {"65", "10", "10", "1", "0.05", kSult}), 1e-12);
    EXPECT_NEAR(h.Number("axnc", {"65", "250", "100", "1", "0.05", kSult}),
                h.Number("axnc", {"65", "100", "100", "1", "0.05", kSult}), 1e-12);
    EXPECT_NEAR(h.Number("axnc", {"65", "-2", "10", "1", "0.05", kSult}),
                h.Number("axn", {"65", "10", "1", "0.05", kSult}), 1e-12);
    EXPECT_NEAR(h.Number("axc", {"65", "-3", "1", "0.05", kSult}), h.Number("ax", {"65", "1", "0.05", kSult}), 1e-12);
    EXPECT_EQ(h.Call("axc", {"65", "200", "1", "0.05", kSult}).kind, Value::Kind::Num);
    EXPECT_EQ(h.Number("naxc", {"65", "5", "5", "1", "0.05", kSult, "-1"}) > 0, true);
    EXPECT_EQ(h.Number("ax", {"65", "12.9", "0.05", kSult}), h.Number("ax", {"65", "12", "0.05", kSult}));
    // Terms far beyond the table are valued (or refused), never a fault.
    EXPECT_NEAR(h.Number("axn", {"65", "1000", "1", "0.05", kSult}), h.Number("ax", {"65", "1", "0.05", kSult}),
                1e-12);
    EXPECT_EQ(h.Call("axn", {"65", "1E+300", "1", "0.05", kSult, "@missing", "@missing", "@missing", "45658"}),
              Value::Error(15));
    EXPECT_EQ(h.Number("nax", {"65", "1096", "1", "0.05", kSult}), 0.0);
    EXPECT_EQ(h.Number("nEx", {"65", "1096", "0.05", kSult}), 0.0);
}

TEST_F(SingleLifeValues, SingleEquivalentRateOfANumberRateIsTheRate) {
    EXPECT_EQ(h.Number("ax", {"65", "12", "0.06", kSult, "@missing", "@missing", "@missing", "@missing", "-1"}), 0.06);
    EXPECT_EQ(h.Number("ax", {"65", "12", "0.06", "\"no such table\"", "@missing", "{0.01;0.02}", "@missing",
                              "@missing", "-1"}),
              0.06);
    EXPECT_EQ(h.Number("nax", {"65", "5", "12", "0.06", kSult, "0", "@missing", "0.02", "@missing", "@missing", "-1"}),
              0.06);
}

}  // namespace
}  // namespace annuitytest
