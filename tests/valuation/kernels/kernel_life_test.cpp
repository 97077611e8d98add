// Life annuity and insurance kernels: closed forms for a constant rate, the
// identity A = 1 - d ä on whole-life values, and the published Standard
// Ultimate Life Table figures at 5% through the two operations.
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "valuation/kernels/kernels.h"
#include "valuation/request/operations.h"

namespace zv = zrval::projection;
using json = zv::json;

namespace {

// Runs f and returns the message of any std::invalid_argument it throws, or "no failure" if it
// returns. Other exception types propagate and fail the test as errors, so a check that throws the
// wrong type shows up as an error rather than as a mismatched message.
template <typename F>
std::string failure_of(F&& f) {
    try {
        f();
    } catch (const std::invalid_argument& e) {
        return e.what();
    }
    return "no failure";
}

// Runs one operation and returns its result; a failure envelope fails the
// test.
json run(const json& request) {
    // evaluate_json takes and returns JSON text, so the request goes through dump and the reply is
    // parsed back, along the same text path a caller uses.
    const json response = json::parse(zv::evaluate_json(request.dump()));
    // Streaming the whole response puts the error envelope into the failure message when success
    // is false.
    EXPECT_TRUE(response["success"].get<bool>()) << response.dump();
    return response["result"];
}

// Counterpart of failure_of for the JSON path: returns the envelope's error text, so failures
// raised while the request is read can be compared word for word.
std::string error_of(const json& request) {
    const json response = json::parse(zv::evaluate_json(request.dump()));
    return response["success"].get<bool>() ? "no failure" : response["error"].get<std::string>();
}

// The tests use the result as periods+1 survivals, starting at 1 and falling by p = 1 - q each
// year. For example, q = 0.1 gives 1, 0.9, 0.81, 0.729, which is what the joint and widow checks
// below rely on.
std::vector<double> constant_curve(double q, std::size_t periods) {
    return zv::survival_curve(std::vector<double>(periods, q));
}

// Base request that carries every member the life operations read: annual payments, no guarantee,
// the member as recipient, full coverage and event mass, and payments at the start of each period.
// Tests copy it and change or erase single members.
json life_request(const char* operation, std::vector<double> amounts, std::vector<double> member,
                  std::vector<double> spouse, double rate) {
    json r = json::object();
    r["operation"] = operation;
    r["amounts"] = std::move(amounts);
    r["memberSurvival"] = std::move(member);
    r["spouseSurvival"] = std::move(spouse);
    r["paymentsPerYear"] = 1;
    r["guaranteePeriods"] = 0;
    r["recipient"] = "Member";
    r["coverage"] = 1.0;
    r["eventMass"] = 1.0;
    r["due"] = true;
    r["discountRate"] = rate;
    return r;
}

// The Standard Ultimate Life Table: Makeham with A = 0.00022,
// B = 0.0000027, c = 1.124, and q = 1 at age 120.
double sult_q(int age) {
    // q = 1 at the last age sends survival to 0, so the curve covers every possible payment and
    // whole-life identities hold exactly.
    if (age >= 120) return 1.0;
    const double a = 0.00022, b = 0.0000027, c = 1.124;
    // One-year probability under Makeham: 1 - exp(-integral of A + B c^t over [x, x+1]), where the
    // integral is A + B c^x (c - 1) / ln c.
    return 1.0 - std::exp(-a - b * std::pow(c, age) * (c - 1.0) / std::log(c));
}

std::vector<double> sult_curve(int age) {
    std::vector<double> q;
    // Ages from age through 120 inclusive; for age 65 that is 56 rates, so the curve has 57
    // survivals and curve.size() - 1 annual payments run to the end of the table.
    for (int x = age; x <= 120; ++x) q.push_back(sult_q(x));
    return zv::survival_curve(q);
}

} // namespace

TEST(LifeKernels, ConstantRateClosedForms) {
    // vp is the one-year factor for both discount and survival. Here vp = 0.97 / 1.04 ≈ 0.9327,
    // and the due annuity is the geometric sum of (vp)^k for k = 0..n-1.
    const double q = 0.03, i = 0.04, v = 1.0 / 1.04, p = 1.0 - q;
    const std::size_t n = 25;
    const std::vector<double> ones(n, 1.0);
    const std::vector<double> curve = constant_curve(q, n);
    const double vp = v * p;
    const double annuity_due = (1.0 - std::pow(vp, n)) / (1.0 - vp);

    const json due = run(life_request("lifeAnnuity", ones, curve, curve, i));
    EXPECT_NEAR(due["pvfb"].get<double>(), annuity_due, 1e-13);
    EXPECT_EQ(due["rows"].size(), n);
    // A due payment at time 0 is undiscounted, so the factor is exactly 1.
    EXPECT_EQ(due["rows"][0]["discountFactor"].get<double>(), 1.0);
    EXPECT_EQ(due["rows"][0]["timeYears"].get<double>(), 0.0);

    json immediate_request = life_request("lifeAnnuity", ones, curve, curve, i);
    immediate_request["due"] = false;
    const json immediate = run(immediate_request);
    // Paying at period end moves every term one year later, multiplying each by v and by one more
    // year of survival, so the total is annuity_due * vp and the first row carries curve[1] =
    // 0.97.
    EXPECT_NEAR(immediate["pvfb"].get<double>(), annuity_due * vp, 1e-13);
    EXPECT_EQ(immediate["rows"][0]["timeYears"].get<double>(), 1.0);
    EXPECT_EQ(immediate["rows"][0]["lifeWeight"].get<double>(), curve[1]);

    const json term = run(life_request("lifeInsurance", ones, curve, curve, i));
    // Insurance pays at the end of the year of death: the sum of v^(k+1) p^k q, which is q v times
    // the due annuity.
    EXPECT_NEAR(term["pvfb"].get<double>(), q * v * annuity_due, 1e-14);
    // expectedPayments is undiscounted: the chance of dying within 25 years, 1 - 0.97^25.
    EXPECT_NEAR(term["expectedPayments"].get<double>(), 1.0 - std::pow(p, n), 1e-14);

    // The remaining value at each period start satisfies the backward
    // recursion; the last row's is its own value at the start of its period.
    const json& rows = due["rows"];
    const double last_pv = rows[n - 1]["presentValue"].get<double>();
    // Due rows sit at times 0..n-1, so the last row's value moved back to the start of its period
    // divides by v^(n-1).
    EXPECT_NEAR(rows[n - 1]["remainingPv"].get<double>(), last_pv / std::pow(v, n - 1), 1e-14);
    EXPECT_NEAR(rows[0]["remainingPv"].get<double>(), annuity_due, 1e-13);
}

// With d = i/(1+i), whole-life A = 1 - d ä holds only when survival reaches 0, which sult_curve
// ensures. At i = 0 it reduces to a certain payment of 1. Age 100 checks a short curve of 21
// rates.
TEST(LifeKernels, WholeLifeInsuranceEqualsOneMinusDTimesAnnuity) {
    for (double i : {0.0, 0.03, 0.06}) {
        for (int age : {30, 65, 100}) {
            const std::vector<double> curve = sult_curve(age);
            const std::vector<double> ones(curve.size() - 1, 1.0);
            const double a = run(life_request("lifeAnnuity", ones, curve, curve, i))["pvfb"].get<double>();
            const double ins = run(life_request("lifeInsurance", ones, curve, curve, i))["pvfb"].get<double>();
            EXPECT_NEAR(ins, 1.0 - i / (1.0 + i) * a, 1e-13) << "age " << age << " rate " << i;
        }
    }
}

TEST(LifeKernels, StandardUltimateLifeTableAtFivePercent) {
    struct Published {
        int age;
        double annuity_due; // printed to 4 places
        double insurance;   // printed to 5 places
    };
    const Published table[] = {
        {20, 19.9664, 0.04922}, {45, 17.8162, 0.15161}, {50, 17.0245, 0.18931},
        {60, 14.9041, 0.29028}, {65, 13.5498, 0.35477}, {80, 8.5484, 0.59293},
    };
    for (const Published& row : table) {
        const std::vector<double> curve = sult_curve(row.age);
        const std::vector<double> ones(curve.size() - 1, 1.0);
        const double a = run(life_request("lifeAnnuity", ones, curve, curve, 0.05))["pvfb"].get<double>();
        const double ins = run(life_request("lifeInsurance", ones, curve, curve, 0.05))["pvfb"].get<double>();
        // A tolerance of half a unit in the last printed place means the kernel value agrees with
        // the printed figure to the printed precision.
        EXPECT_NEAR(a, row.annuity_due, 0.5e-4) << "age " << row.age;
        EXPECT_NEAR(ins, row.insurance, 0.5e-5) << "age " << row.age;
    }
}

TEST(LifeKernels, ContingenciesAndGuarantee) {
    // For LastSurvivor, 1 - (1 - 0.5)(1 - 0.5) = 0.75. Survivor uses the spouse alive with the
    // member dead, so pm = 1 gives 0. Joint is the product 0.4 * 0.5 = 0.2. Dependent yields the
    // spouse survival.
    EXPECT_EQ(zv::life_contingency_survival(0.5, 0.5, "LastSurvivor"), 0.75);
    EXPECT_EQ(zv::life_contingency_survival(1.0, 0.7, "Survivor"), 0.0);
    EXPECT_EQ(zv::life_contingency_survival(0.4, 0.5, "Joint"), 0.2);
    EXPECT_EQ(zv::life_contingency_survival(0.4, 0.5, "Dependent"), 0.5);
    // Kind names are case-sensitive: "member" is rejected, while "Member" with a spouse survival
    // outside [0,1] gets the range message.
    EXPECT_EQ(failure_of([] { zv::life_contingency_survival(0.4, 0.5, "member"); }), "Unknown life contingency.");
    EXPECT_EQ(failure_of([] { zv::life_contingency_survival(0.4, 1.5, "Member"); }),
              "Spouse survival must be in [0,1].");
    // The classified form fails as the checked one at the edges of [0,1],
    // for non-finite survivals and for kinds that are no survival status.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // The values include signed zero, a tiny negative, the next double above 1 (1 + 3e-16 rounds
    // to it), NaN and both infinities, so every range and finiteness branch is reached.
    const double edges[] = {0.0, -0.0, 1.0, 0.3, -1e-300, 1.0 + 1e-16 * 3, nan, inf, -inf};
    // MemberWithSpouse and "x" still classify, so the survival functions must reject those kinds
    // in the same way on both paths.
    for (const char* text : {"Member", "Spouse", "Joint", "LastSurvivor", "Survivor", "MemberWithSpouse", "x"}) {
        const zv::life_contingency kind = zv::classify_life_contingency(text);
        for (double pm : edges) {
            for (double ps : edges) {
                double fast = 0.0, checked = 0.0;
                // Both outputs start at 0.0, so when both paths throw, the bit comparison compares
                // 0.0 with 0.0.
                const std::string fast_failure = failure_of([&] { fast = zv::life_contingency_survival(pm, ps, kind); });
                const std::string checked_failure =
                    failure_of([&] { checked = zv::checked_life_contingency_survival(pm, ps, kind); });
                EXPECT_EQ(fast_failure, checked_failure) << text << " " << pm << " " << ps;
                // Comparing bits tells -0.0 from 0.0 and lets identical NaN results compare equal,
                // which comparing the doubles with == would not.
                EXPECT_EQ(std::bit_cast<std::uint64_t>(fast), std::bit_cast<std::uint64_t>(checked))
                    << text << " " << pm << " " << ps;
            }
        }
    }

    // A joint annuity over constant rates on both lives.
    const std::vector<double> m = constant_curve(0.1, 3), s = constant_curve(0.2, 3);
    const std::vector<double> ones(3, 1.0);
    // In row 2, the member survives 0.9^2 and the spouse 0.8^2, so the joint weight is 0.81 * 0.64
    // = 0.72^2.
    const auto joint = zv::life_annuity_payments(ones, m, s, 0.0, 1, true, 1.0, 1.0, "Joint", 0);
    EXPECT_DOUBLE_EQ(joint[2].life_weight, std::pow(0.72, 2));
    // Guaranteed periods pay in full; all guaranteed means every weight is 1.
    const auto certain = zv::life_annuity_payments(ones, m, s, 0.0, 1, false, 0.5, 0.8, "Member", 3);
    for (const auto& row : certain) {
        EXPECT_EQ(row.life_weight, 1.0);
        EXPECT_DOUBLE_EQ(row.expected_payment, 0.4);
    }
    // A guarantee of 4 periods is longer than the 3 payments.
    EXPECT_EQ(failure_of([&] { zv::life_annuity_payments(ones, m, s, 0.0, 1, false, 1, 1, "Member", 4); }),
              "Invalid frequency/guarantee periods.");
    // Nothing to pay: no rows, and the contingency is never consulted.
    EXPECT_TRUE(zv::life_annuity_payments({}, std::vector<double>{1.0}, std::vector<double>{1.0}, 0.0, 1, true, 1, 1,
                                          "Nobody", 0)
                    .empty());

    // Member dies while the spouse is alive at the period end.
    const auto widow = zv::life_insurance_pv(ones, m, s, 0.0, 1, 1.0, 1.0, "MemberWithSpouse");
    EXPECT_DOUBLE_EQ(widow[1].life_weight, (0.9 - 0.81) * 0.64);
    // Dependent is an annuity kind but not an insurance kind, and MemberWithSpouse is the reverse.
    EXPECT_EQ(failure_of([&] { zv::life_insurance_pv(ones, m, s, 0.0, 1, 1, 1, "Dependent"); }),
              "Insurance requires Member, Spouse, Joint, LastSurvivor or MemberWithSpouse.");
    EXPECT_EQ(failure_of([&] { zv::life_annuity_payments(ones, m, s, 0.0, 1, true, 1, 1, "MemberWithSpouse", 0); }),
              "Unknown life contingency.");
}

// Each call below passes the checks the previous one failed, so the messages show the order of
// checks: frequency, curve length, monotonic survival, event mass.
TEST(LifeKernels, InputChecksInOrder) {
    const std::vector<double> ones(2, 1.0);
    // A rise of 5e-15 passes as nonincreasing, while a rise of 1e-4 fails; the limit of 2401
    // survivals means 2400 periods plus the start.
    const std::vector<double> good{1.0, 0.5, 0.5 + 5e-15};
    const std::vector<double> rising{1.0, 0.5, 0.5001};
    const std::vector<double> short_curve{1.0, 0.5};
    EXPECT_NO_THROW(zv::check_survival_vector(good));
    EXPECT_EQ(failure_of([&] { zv::check_survival_vector(rising); }), "Survival must be nonincreasing.");
    EXPECT_EQ(failure_of([] { zv::check_survival_vector({}); }), "Survival vector must contain 1..2401 values.");

    // Frequency 0 is reported even though the member curve is short and the spouse curve rises.
    EXPECT_EQ(failure_of([&] { zv::life_annuity_payments(ones, short_curve, rising, 0.0, 0, true, 2, 1, "Member", 0); }),
              "Invalid frequency/guarantee periods.");
    EXPECT_EQ(failure_of([&] { zv::life_annuity_payments(ones, short_curve, good, 0.0, 1, true, 2, 1, "Member", 0); }),
              "Survival arrays must include the beginning and every period end.");
    // The monotonic check covers the spouse curve even when the recipient is Member.
    EXPECT_EQ(failure_of([&] { zv::life_annuity_payments(ones, good, rising, 0.0, 1, true, 2, 1, "Member", 0); }),
              "Survival must be nonincreasing.");
    // The 2 after the due flag is the event mass; the earlier calls pass the same 2 but fail first
    // on other checks.
    EXPECT_EQ(failure_of([&] { zv::life_annuity_payments(ones, good, good, 0.0, 1, true, 2, 1, "Member", 0); }),
              "Event mass must be in [0,1].");
    EXPECT_EQ(failure_of([&] { zv::life_insurance_pv(ones, good, short_curve, 0.0, 1, 1, 1, "Member"); }),
              "Invalid insurance frequency/survival arrays.");
    // In the insurance call, the last number before the recipient is the coverage given the event.
    EXPECT_EQ(failure_of([&] { zv::life_insurance_pv(ones, good, good, 0.0, 1, 1, -0.1, "Member"); }),
              "Coverage given event must be in [0,1].");
    const std::vector<double> too_many(2401, 1.0);
    // 2401 amounts fail on the point limit before any survival-length check, although the survival
    // arrays have only 3 entries.
    EXPECT_EQ(failure_of([&] { zv::life_annuity_payments(too_many, good, good, 0.0, 1, true, 1, 1, "Member", 0); }),
              "Payment amounts exceeds 2400 points.");
    // With one payment a year, times beyond 300 years cannot be discounted.
    const std::vector<double> long_ones(301, 1.0);
    const std::vector<double> flat(302, 1.0);
    // With due false, the last of 301 payments falls at 301 years.
    EXPECT_EQ(failure_of([&] { zv::life_annuity_payments(long_ones, flat, flat, 0.0, 1, false, 1, 1, "Member", 0); }),
              "Discount rate/time out of range.");
}

TEST(LifeOperations, MembersReadInOrder) {
    const std::vector<double> curve{1.0, 0.9};
    json base = life_request("lifeAnnuity", {1.0}, curve, curve, 0.05);

    json r = base;
    // Both paymentsPerYear is out of range and guaranteePeriods is missing; only the former is
    // reported, so paymentsPerYear is read first.
    r["paymentsPerYear"] = 366;
    r.erase("guaranteePeriods");
    EXPECT_EQ(error_of(r), "paymentsPerYear must be an integer in range.");
    r = base;
    r["due"] = 1;
    // The json library's own exception text passes through the envelope unchanged.
    EXPECT_EQ(error_of(r), "[json.exception.type_error.302] type must be boolean, but is number");
    r = base;
    r.erase("due");
    EXPECT_EQ(error_of(r), "[json.exception.out_of_range.403] key 'due' not found");
    r = base;
    r["amounts"] = json::array({"1"});
    EXPECT_EQ(error_of(r), "amounts must contain numbers.");

    // Insurance ignores the annuity's own members.
    json ins = base;
    // Insurance succeeds without due and with a text guaranteePeriods, so it never reads those
    // members.
    ins["operation"] = "lifeInsurance";
    ins.erase("due");
    ins["guaranteePeriods"] = "none";
    const json result = run(ins);
    // One year with q = 0.1, paid at the end of the year: 0.1 / 1.05.
    EXPECT_NEAR(result["pvfb"].get<double>(), 0.1 / 1.05, 1e-16);
    // Row members in their written order, expected payment before discount.
    std::vector<std::string> keys;
    // items() yields keys in stored order. The expected list is not alphabetical, so this checks
    // the order in which rows are written.
    for (const auto& item : result["rows"][0].items()) keys.push_back(item.key());
    const std::vector<std::string> expected{"timeYears",      "amountPerPayment", "lifeWeight",
                                            "eventMass",      "coverageGivenEvent", "expectedPayment",
                                            "discountFactor", "presentValue",     "remainingPv"};
    EXPECT_EQ(keys, expected);
    // Empty amounts with one-entry survivals give no rows; the byte-for-byte text fixes the
    // envelope's member order and number formatting.
    EXPECT_EQ(zv::evaluate_json(R"({"operation":"lifeAnnuity","amounts":[],"memberSurvival":[1],)"
                                R"("spouseSurvival":[1],"paymentsPerYear":12,"guaranteePeriods":0,)"
                                R"("recipient":"Joint","coverage":1,"eventMass":1,"due":true,"discountRate":0.05})"),
              R"({"success":true,"status":"Success","numericalPolicy":"ZRval-Monthly-Debug-1",)"
              R"("operation":"lifeAnnuity","result":{"pvfb":0.0,"expectedPayments":0.0,"rows":[]}})");
}
