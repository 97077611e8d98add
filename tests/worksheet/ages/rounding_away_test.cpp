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

}  // namespace
}  // namespace agestest
