// An age a rounding away is that age. Random calls of every family that
// takes ages (annuities and insurance of one and two lives, life tables,
// the searches' target ages, service tables), on the sample ultimate and
// select tables, through the sheet (the stand-in host) and the C exports:
// each age argument (an age, a select age, a target age, a hire, final or
// retirement age) moved by one to four roundings either way must answer
// what the call itself answers, to 1e-12 relative or 1e-15 absolute. The
// ages are whole, on the month grid (exact, or typed to 15 digits), in
// hundredths or any number, at the tables' ends (the first age, the last,
// the end of the last year) and at the end of a select period.
#include <string>
#include <vector>

#include "tests/worksheet/ages/age_families.h"

namespace agestest {
namespace {

TEST_F(AgesARoundingAway, SingleLifeAnnuities) {
    const Family families[] = {
        {"nEx", "nEx", "AyiLmSc", QN_C(qn_nEx, a[0], a[1], a[2], Table(a[3]), I32(a[4]), a[5], a[6], nullptr)},
        {"ax", "ax", "ApiLScb", QN_C(qn_ax, a[0], I16(a[1]), a[2], Table(a[3]), a[4], a[5], B(a[6]), nullptr)},
        {"axn", "axn", "AypiLScb",
         QN_C(qn_axn, a[0], a[1], I16(a[2]), a[3], Table(a[4]), a[5], a[6], B(a[7]), nullptr)},
        {"nax", "nax", "AdpiLmScb",
         QN_C(qn_nax, a[0], a[1], I16(a[2]), a[3], Table(a[4]), I32(a[5]), a[6], a[7], B(a[8]), nullptr)},
        {"mnax", "mnax", "AdypiLmScb",
         QN_C(qn_mnax, a[0], a[1], a[2], I16(a[3]), a[4], Table(a[5]), I32(a[6]), a[7], a[8], B(a[9]), nullptr)},
        {"axc", "axc", "AypiLScb",
         QN_C(qn_axc, a[0], a[1], I16(a[2]), a[3], Table(a[4]), a[5], a[6], B(a[7]), nullptr)},
        {"axnc", "axnc", "AyypiLScb",
         QN_C(qn_axnc, a[0], a[1], a[2], I16(a[3]), a[4], Table(a[5]), a[6], a[7], B(a[8]), nullptr)},
        {"naxc", "naxc", "AdypiLkScb",
         QN_C(qn_naxc, a[0], a[1], a[2], I16(a[3]), a[4], Table(a[5]), I32(a[6]), a[7], a[8], B(a[9]), nullptr)},
        {"mnaxc", "mnaxc", "AdyypiLkScb",
         QN_C(qn_mnaxc, a[0], a[1], a[2], a[3], I16(a[4]), a[5], Table(a[6]), I32(a[7]), a[8], a[9], B(a[10]),
              nullptr)},
    };
    std::uint64_t seed = 131300;
    for (const Family& f : families) Run(f, 150, ++seed);
}

TEST_F(AgesARoundingAway, JointAndLastSurvivorAnnuities) {
    const Family families[] = {
        {"nExy", "nExy", "AByiLMwSTc",
         QN_C(qn_nExy, a[0], a[1], a[2], a[3], Table(a[4]), Table(a[5]), I32(a[6]), a[7], a[8], a[9], nullptr)},
        {"axy", "axy", "ABpiLMSTcb",
         QN_C(qn_axy, a[0], a[1], I16(a[2]), a[3], Table(a[4]), Table(a[5]), a[6], a[7], a[8], B(a[9]), nullptr)},
        {"axyn", "axyn", "ABypiLMSTcb",
         QN_C(qn_axyn, a[0], a[1], a[2], I16(a[3]), a[4], Table(a[5]), Table(a[6]), a[7], a[8], a[9], B(a[10]),
              nullptr)},
        {"naxy", "naxy", "ABdpiLMwSTcb",
         QN_C(qn_naxy, a[0], a[1], a[2], I16(a[3]), a[4], Table(a[5]), Table(a[6]), I32(a[7]), a[8], a[9], a[10],
              B(a[11]), nullptr)},
        {"mnaxy", "mnaxy", "ABdypiLMwSTcb",
         QN_C(qn_mnaxy, a[0], a[1], a[2], a[3], I16(a[4]), a[5], Table(a[6]), Table(a[7]), I32(a[8]), a[9], a[10],
              a[11], B(a[12]), nullptr)},
        {"axyc", "axyc", "ABypiLMSTcb",
         QN_C(qn_axyc, a[0], a[1], a[2], I16(a[3]), a[4], Table(a[5]), Table(a[6]), a[7], a[8], a[9], B(a[10]),
              nullptr)},
        {"axync", "axync", "AByypiLMSTcb",
         QN_C(qn_axync, a[0], a[1], a[2], a[3], I16(a[4]), a[5], Table(a[6]), Table(a[7]), a[8], a[9], a[10],
              B(a[11]), nullptr)},
        {"naxyc", "naxyc", "ABdypiLMwSTcb",
         QN_C(qn_naxyc, a[0], a[1], a[2], a[3], I16(a[4]), a[5], Table(a[6]), Table(a[7]), I32(a[8]), a[9], a[10],
              a[11], B(a[12]), nullptr)},
        {"mnaxyc", "mnaxyc", "ABdyypiLMwSTcb",
         QN_C(qn_mnaxyc, a[0], a[1], a[2], a[3], a[4], I16(a[5]), a[6], Table(a[7]), Table(a[8]), I32(a[9]), a[10],
              a[11], a[12], B(a[13]), nullptr)},
        {"LSA", "LSA", "ABpffiLMSTcb",
         QN_C(qn_LSA, a[0], a[1], I16(a[2]), a[3], a[4], a[5], Table(a[6]), Table(a[7]), a[8], a[9], a[10],
              B(a[11]), nullptr)},
        {"LSAn", "LSAn", "ABypffiLMSTcb",
         QN_C(qn_LSAn, a[0], a[1], a[2], I16(a[3]), a[4], a[5], a[6], Table(a[7]), Table(a[8]), a[9], a[10], a[11],
              B(a[12]), nullptr)},
        {"nLSA", "nLSA", "ABdpffiLMwSTcb",
         QN_C(qn_nLSA, a[0], a[1], a[2], I16(a[3]), a[4], a[5], a[6], Table(a[7]), Table(a[8]), I32(a[9]), a[10],
              a[11], a[12], B(a[13]), nullptr)},
        {"mnLSA", "mnLSA", "ABdypffiLMwSTcb",
         QN_C(qn_mnLSA, a[0], a[1], a[2], a[3], I16(a[4]), a[5], a[6], a[7], Table(a[8]), Table(a[9]), I32(a[10]),
              a[11], a[12], a[13], B(a[14]), nullptr)},
        {"LSAc", "LSAc", "ABypffiLMSTcb",
         QN_C(qn_LSAc, a[0], a[1], a[2], I16(a[3]), a[4], a[5], a[6], Table(a[7]), Table(a[8]), a[9], a[10], a[11],
              B(a[12]), nullptr)},
        {"LSAnc", "LSAnc", "AByypffiLMSTcb",
         QN_C(qn_LSAnc, a[0], a[1], a[2], a[3], I16(a[4]), a[5], a[6], a[7], Table(a[8]), Table(a[9]), a[10],
              a[11], a[12], B(a[13]), nullptr)},
        {"nLSAc", "nLSAc", "ABdypffiLMwSTcb",
         QN_C(qn_nLSAc, a[0], a[1], a[2], a[3], I16(a[4]), a[5], a[6], a[7], Table(a[8]), Table(a[9]), I32(a[10]),
              a[11], a[12], a[13], B(a[14]), nullptr)},
        {"mnLSAc", "mnLSAc", "ABdyypffiLMwSTcb",
         QN_C(qn_mnLSAc, a[0], a[1], a[2], a[3], a[4], I16(a[5]), a[6], a[7], a[8], Table(a[9]), Table(a[10]),
              I32(a[11]), a[12], a[13], a[14], B(a[15]), nullptr)},
    };
    std::uint64_t seed = 131400;
    for (const Family& f : families) Run(f, 120, ++seed);
}

TEST_F(AgesARoundingAway, Insurance) {
    const Family families[] = {
        {"AAx", "AAx", "ApiLSc", QN_C(qn_AAx, a[0], I16(a[1]), a[2], Table(a[3]), a[4], a[5], nullptr)},
        {"AAxn", "AAxn", "AypiLSc", QN_C(qn_AAxn, a[0], a[1], I16(a[2]), a[3], Table(a[4]), a[5], a[6], nullptr)},
        {"nAAx", "nAAx", "AdpiLmSc",
         QN_C(qn_nAAx, a[0], a[1], I16(a[2]), a[3], Table(a[4]), I32(a[5]), a[6], a[7], nullptr)},
        {"mnAAx", "mnAAx", "AdypiLmSc",
         QN_C(qn_mnAAx, a[0], a[1], a[2], I16(a[3]), a[4], Table(a[5]), I32(a[6]), a[7], a[8], nullptr)},
        {"AAxy", "AAxy", "ABpiLMSTc",
         QN_C(qn_AAxy, a[0], a[1], I16(a[2]), a[3], Table(a[4]), Table(a[5]), a[6], a[7], a[8], nullptr)},
        {"AAxyn", "AAxyn", "ABypiLMSTo",
         QN_C(qnx_AAxyn, a[0], a[1], a[2], I16(a[3]), Flat(a[4]), Table(a[5]), Table(a[6]), a[7], a[8], nullptr,
              nullptr)},
        {"nAAxy", "nAAxy", "ABdpiLMwSTo",
         QN_C(qnx_nAAxy, a[0], a[1], a[2], I16(a[3]), Flat(a[4]), Table(a[5]), Table(a[6]), I32(a[7]), a[8], a[9],
              nullptr, nullptr)},
        {"mnAAxy", "mnAAxy", "ABdypiLMwSTo",
         QN_C(qnx_mnAAxy, a[0], a[1], a[2], a[3], I16(a[4]), Flat(a[5]), Table(a[6]), Table(a[7]), I32(a[8]), a[9],
              a[10], nullptr, nullptr)},
        {"LSI", "LSI", "ABpiLMSTc",
         QN_C(qn_LSI, a[0], a[1], I16(a[2]), a[3], Table(a[4]), Table(a[5]), a[6], a[7], a[8], nullptr)},
        {"LSIn", "LSIn", "ABypiLMSTc",
         QN_C(qn_LSIn, a[0], a[1], a[2], I16(a[3]), a[4], Table(a[5]), Table(a[6]), a[7], a[8], a[9], nullptr)},
        {"nLSI", "nLSI", "ABdpiLMwSTc",
         QN_C(qn_nLSI, a[0], a[1], a[2], I16(a[3]), a[4], Table(a[5]), Table(a[6]), I32(a[7]), a[8], a[9], a[10],
              nullptr)},
        {"mnLSI", "mnLSI", "ABdypiLMwSTc",
         QN_C(qn_mnLSI, a[0], a[1], a[2], a[3], I16(a[4]), a[5], Table(a[6]), Table(a[7]), I32(a[8]), a[9], a[10],
              a[11], nullptr)},
    };
    std::uint64_t seed = 131500;
    for (const Family& f : families) Run(f, 150, ++seed);
}

// qx reads the whole age; its C export takes whole ages only, so only the
// sheet moves them. qn_PopulateST writes n + 2 one-year rates from the age
// (y 0).
Answer PopulatedRates(const Args& a) {
    static const auto f = Export<decltype(&::qn_PopulateST)>("qn_PopulateST");
    std::vector<double> out(static_cast<std::size_t>(a[0]) + 2, -1.0);
    if (!f(a[0], a[1], a[2], Table(a[3]), out.data())) return Answer::Refused();
    Answer answer;
    answer.kind = Answer::Kind::Array;
    answer.rows = static_cast<int>(out.size());
    answer.cols = 1;
    answer.numbers = out;
    answer.texts.assign(out.size(), "");
    return answer;
}

TEST_F(AgesARoundingAway, LifeTables) {
    const Family families[] = {
        {"tpx", "tpx", "AyLS", QN_C(qn_tpx, a[0], a[1], Table(a[2]), a[3])},
        {"tpx (years)", "tpx", "AqLS", QN_C(qn_tpxSolve, a[0], a[1], Table(a[2]), a[3]), {Value::Number(1)}},
        {"tqx", "tqx", "AyLS", QN_C(qn_tqx, a[0], a[1], Table(a[2]), a[3])},
        {"tpqx", "tpqx", "AyLS", QN_C(qn_tpqx, a[0], a[1], Table(a[2]), a[3])},
        {"LifeExp", "LifeExp", "ALS", QN_C(qn_LifeExp, a[0], Table(a[1]), a[2])},
        {"lx", "lx", "ALS", QN_C(qn_lx, a[0], Table(a[1]), a[2])},
        {"qx", "qx", "ALS", nullptr},
        {"lxy", "lxy", "ABLMST", QN_C(qn_lxy, a[0], a[1], Table(a[2]), Table(a[3]), a[4], a[5])},
        {"tpxy", "tpxy", "AByLMST", QN_C(qn_tpxy, a[0], a[1], a[2], Table(a[3]), Table(a[4]), a[5], a[6])},
        {"tqxy", "tqxy", "AByLMST", QN_C(qn_tqxy, a[0], a[1], a[2], Table(a[3]), Table(a[4]), a[5], a[6])},
        {"tpqxy", "tpqxy", "AByLMST", QN_C(qn_tpqxy, a[0], a[1], a[2], Table(a[3]), Table(a[4]), a[5], a[6])},
        {"JointLifeExp", "JointLifeExp", "ABLMST",
         QN_C(qn_JointLifeExp, a[0], a[1], Table(a[2]), Table(a[3]), a[4], a[5])},
        {"qn_etqx", nullptr, "AyLSS", QN_C(qn_etqx, a[0], a[1], Table(a[2]), a[3], a[4])},
        {"vbtpx", nullptr, "AyLS", QN_C(vbtpx, a[0], a[1], NarrowTable(a[2]), a[3])},
        {"vbtpxy", nullptr, "AByLMST",
         QN_C(vbtpxy, a[0], a[1], a[2], NarrowTable(a[3]), NarrowTable(a[4]), a[5], a[6])},
        {"qn_PopulateST", nullptr, "nAzL", PopulatedRates},
    };
    std::uint64_t seed = 131600;
    for (const Family& f : families) Run(f, 200, ++seed);
}

// The searches' target ages: the first date (the latest date of birth)
// at which the age by the method reaches the target, "reached" as every
// search reads it.
TEST_F(AgesARoundingAway, DateSearches) {
    const Family families[] = {
        {"AgeDate", "AgeDate", "DAe", QN_C(qn_DateOfAge, I32(a[0]), I32(a[2]), a[1])},
        {"ImpliedDOB", "ImpliedDOB", "VAe", nullptr},
        {"AgeSvcDate", "AgeSvcDate", "DHAGev",
         QN_C(qn_DateOfAgeService, I32(a[0]), I32(a[1]), I32(a[4]), I32(a[5]), a[2], a[3])},
        {"AgeSvcPointsDate", "AgeSvcPointsDate", "DHAGPev",
         QN_C(qn_DateOfAgeServicePoints, I32(a[0]), I32(a[1]), I32(a[5]), I32(a[6]), a[2], a[3], a[4])},
    };
    std::uint64_t seed = 131700;
    for (const Family& f : families) Run(f, 200, ++seed);
}

// A service table: the hire age, the final age and the retirements' ages,
// each decrement timing and kind of table, the death table ultimate or
// select. (The valuation age implies a date of birth: see
// birth_dates_test.cpp.)
TEST_F(AgesARoundingAway, ServiceTables) {
    Random r(131800);
    Tally tally("qnServiceTable");
    for (int n = 0; n < 300; ++n) {
        std::vector<std::size_t> ages = {1, 2};
        const Args a = RandomMember(r, ages);
        MoveEachAge(r, tally, "sheet", a, ages, ServiceTable);
    }
}

// The reaches themselves: an age or a start inside the reach of the bound
// it is compared with answers what the bound answers, one just outside it
// answers otherwise (ε = 3.16e-9 years for an age against a whole age, 5ε
// for a start against the end of a table, 0.00001 years for a service
// table's switch age against a year's start, where the lines and their
// probabilities are compared, not the final age and its date, which the
// table shows as given).
TEST_F(AgesARoundingAway, WithinTheReachIsTheBound) {
    const double eps = 3.1623153207852663e-9;
    const auto ax = [&](double age) { return Answer::FromSheet(h.Call("ax", {Value::Number(age), Value::Number(1),
        Value::Number(0.05), Value::Text(std::u16string(Table(0)))})); };
    const auto tpx = [&](double age) { return Answer::FromSheet(h.Call("tpx", {Value::Number(age), Value::Number(1),
        Value::Text(std::u16string(Table(0)))})); };
    const auto qx = [&](double age) { return Answer::FromSheet(h.Call("qx", {Value::Number(age),
        Value::Text(std::u16string(Table(1))), Value::Number(-1)})); };
    // A monthly annuity in arrear without mortality in the deferral, its
    // first payment (and the end of its deferral) `before` the end.
    const auto nax = [&](double before) { return Answer::FromSheet(h.Call("nax", {Value::Number(100),
        Value::Number(21.0 - 1.0 / 12 - before), Value::Number(12), Value::Number(0.05),
        Value::Text(std::u16string(Table(0))), Value::Number(1), Value::MissingArg(), Value::Number(0),
        Value::Boolean(true)})); };
    // A yearly cover of a year begun half a year ago, on a life of `age`.
    const auto mnAAx = [&](double age) { return Answer::FromSheet(h.Call("mnAAx", {Value::Number(age),
        Value::Number(-0.5), Value::Number(1), Value::Number(1), Value::Number(0.05),
        Value::Text(std::u16string(Table(0))), Value::Number(0)})); };
    const auto nExy = [&](double before) { return Answer::FromSheet(h.Call("nExy", {Value::Number(100.05),
        Value::Number(60), Value::Number(20.95 - before), Value::Number(0), Value::Text(std::u16string(Table(0))),
        Value::Text(std::u16string(Table(0))), Value::Number(1)})); };
    // The lines (their probabilities) of a member of 55 leaving at the final
    // age `final` at the latest.
    const auto service = [](double final) {
        Answer lines = ServiceTable({55, 35, final, 0, 0, 0, 0, 0, 0});
        for (std::size_t i = 0; i < lines.numbers.size(); ++i)
            if (i % static_cast<std::size_t>(lines.cols) != 5) lines.numbers[i] = 0.0;
        return lines;
    };
    const struct {
        const char* what;
        Answer inside, bound, outside;
    } cases[] = {
        {"an age below the first age", ax(20 - 0.9 * eps), ax(20), ax(20 - 1.1 * eps)},
        {"an age below the end of the last year", ax(121 - 0.9 * eps), ax(121), ax(121 - 1e-7)},
        {"an age within the start's reach of the end", ax(121 - 4 * eps), ax(121), ax(121 - 1e-7)},
        {"a survival below the first age", tpx(20 - 0.9 * eps), tpx(20), tpx(20 - 1.1 * eps)},
        {"qx below a whole age", qx(66 - 0.9 * eps), qx(66), qx(66 - 1.1 * eps)},
        {"a cover in force at an age within the start's reach of the end", mnAAx(121 - 4 * eps), mnAAx(121),
         mnAAx(121 - 1e-7)},
        {"a first payment before the end", nax(4 * eps), nax(0), nax(1e-7)},
        {"a pure endowment before the end", nExy(4 * eps), nExy(0), nExy(1e-7)},
        {"a final age before a year's start", service(57 - 0.5e-5), service(57), service(57 - 2e-5)},
        {"a final age after a year's start", service(57 + 0.5e-5), service(57), service(57 + 2e-5)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(Agree(c.bound, c.inside)) << c.bound.Text() << " inside " << c.inside.Text() << FirstDifference(c.bound, c.inside);
        EXPECT_FALSE(Agree(c.bound, c.outside)) << c.bound.Text() << " outside " << c.outside.Text();
    }
}

// The header's calls: an age a rounding from a whole age is that age on
// the C face as on the sheet, and a start a rounding short of the end of a
// table is at the end.
TEST_F(AgesARoundingAway, TheHeadersCalls) {
    const auto ax = Export<decltype(&::qn_ax)>("qn_ax");
    const auto tpx = Export<decltype(&::qn_tpx)>("qn_tpx");
    const auto lx = Export<decltype(&::qn_lx)>("qn_lx");
    const auto nExy = Export<decltype(&::qn_nExy)>("qn_nExy");
    const double ax20 = ax(20, 1, 0.05, Table(0), -1, 0, false, nullptr);
    EXPECT_NEAR(ax20, 19.9663938004268, 1e-12);
    EXPECT_EQ(ax(19.999999999999996, 1, 0.05, Table(0), -1, 0, false, nullptr), ax20);
    EXPECT_EQ(ax(20 - 4e-9, 1, 0.05, Table(0), -1, 0, false, nullptr), QN_FAILURE_VALUE);
    EXPECT_EQ(tpx(120.99999999999999, 0, Table(0), -1), 0.0);
    EXPECT_EQ(lx(81.99999999999999, Table(1), -1), 1000000.0);
    EXPECT_EQ(lx(81.99999999999999, Table(1), 81.99999999999999), 1000000.0);
    // A start less than 1.58e-8 years before the end, without mortality in
    // the deferral: nobody is left to pay; one 2e-8 before it pays.
    EXPECT_EQ(nExy(100.04999999999998, 60, 20.95, 0, Table(0), Table(0), 1, -1, -1, 0, nullptr), 0.0);
    EXPECT_EQ(nExy(100.05, 60, 20.95 - 1.5e-8, 0, Table(0), Table(0), 1, -1, -1, 0, nullptr), 0.0);
    EXPECT_GT(nExy(100.05, 60, 20.95 - 2e-8, 0, Table(0), Table(0), 1, -1, -1, 0, nullptr), 0.0);
}

}  // namespace
}  // namespace agestest
