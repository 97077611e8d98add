// The kernel operations as requests with their full responses: members read
// in their documented order, results written in theirs, and the failures.
#include <string>

#include <gtest/gtest.h>

#include "valuation/request/operations.h"

namespace zv = zrval::projection;

namespace {

std::string success(const std::string& operation, const std::string& result) {
    return R"({"success":true,"status":"Success","numericalPolicy":"ZRval-Monthly-Debug-1","operation":")" +
           operation + R"(","result":)" + result + "}";
}

std::string failure(const std::string& message) {
    return R"({"success":false,"status":"InvalidInput","error":")" + message + R"(","result":null})";
}

struct Fixture {
    std::string request;
    std::string response;
};

void expect_responses(std::initializer_list<Fixture> fixtures) {
    for (const Fixture& f : fixtures) {
        SCOPED_TRACE(f.request);
        EXPECT_EQ(zv::evaluate_json(f.request), f.response);
    }
}

const std::string kKeyNotFound = "[json.exception.out_of_range.403] key '";
const std::string kNotBoolean = "[json.exception.type_error.302] type must be boolean, but is ";

} // namespace

TEST(MortalityOperation, Fixtures) {
    const std::string head = R"({"operation":"mortality","conversion":)";
    expect_responses({
        {head + R"("UniformDeaths","projectionYear":2030,"baseYear":2020,"improvement":0,"annualQ":0.1,)"
                R"("durationYears":0.5,"startFraction":0.5})",
         success("mortality", R"({"projectedAnnualQ":0.1,"intervalQ":0.052631578947368425,)"
                              R"("intervalSurvival":0.9473684210526315})")},
        {head + R"("ConstantForce","projectionYear":2021,"baseYear":2020,"improvement":0.5,"annualQ":0.2,)"
                R"("durationYears":0,"startFraction":0.3})",
         success("mortality", R"({"projectedAnnualQ":0.1,"intervalQ":0.0,"intervalSurvival":1.0})")},
        {head + R"("UniformDeaths","projectionYear":2020,"baseYear":2020,"improvement":0,"annualQ":1,)"
                R"("durationYears":0,"startFraction":1})",
         success("mortality", R"({"projectedAnnualQ":1.0,"intervalQ":0.0,"intervalSurvival":1.0})")},
        // The conversion is checked before any year is read.
        {head + R"("constantForce"})", failure("Unknown mortality conversion.")},
        {head + R"("ConstantForce","projectionYear":2020,"baseYear":2030,"improvement":0,"annualQ":0.1})",
         failure("Mortality projection year must not precede base year.")},
        // The projection runs before the duration is read.
        {head + R"("ConstantForce","projectionYear":2020,"baseYear":2020,"improvement":0,"annualQ":2})",
         failure("Base mortality must be in [0,1].")},
        {head + R"("ConstantForce","projectionYear":2020,"baseYear":2020,"improvement":0,"annualQ":0.1,)"
                R"("durationYears":0.6,"startFraction":0.5})",
         failure("Probability interval must lie within a single annual table interval.")},
        {head + R"("ConstantForce","projectionYear":0})", failure("projectionYear must be an integer in range.")},
        {head + R"(1})", failure("conversion must be text.")},
    });
}

TEST(DecrementsOperation, Fixtures) {
    expect_responses({
        {R"({"operation":"decrements","rates":[0.5,0.3,0.2],"mode":1,"beginning":0.8})",
         success("decrements", R"({"beginning":0.8,"conditional":[0.5,0.3,0.2],)"
                               R"("eventMasses":[0.4,0.24,0.16000000000000003],"ending":0.0,)"
                               R"("causeOrder":["RetirementOrTermination","Disability","Death"]})")},
        {R"({"operation":"decrements","rates":[0.1,0.1,0.1],"mode":0,"beginning":1})",
         success("decrements", R"({"beginning":1.0,"conditional":[0.09025,0.09025,0.09025],)"
                               R"("eventMasses":[0.09025,0.09025,0.09025],"ending":0.72925,)"
                               R"("causeOrder":["RetirementOrTermination","Disability","Death"]})")},
        {R"({"operation":"decrements","rates":[0.1,0.1],"mode":0,"beginning":1})",
         failure("Provide retirement/termination, disability, and death rates in that order.")},
        {R"({"operation":"decrements","rates":[0.1,0.1,0.1,0.1]})",
         failure("Provide retirement/termination, disability, and death rates in that order.")},
        {R"({"operation":"decrements","rates":[0.1,0.1,0.1],"mode":4,"beginning":1})",
         failure("mode must be an integer in range.")},
        {R"({"operation":"decrements","rates":[0.5,0.4,0.2],"mode":1,"beginning":1})",
         failure("Competing probabilities exceed one; automatic normalization is not enabled.")},
        {R"({"operation":"decrements","rates":[0.1,0.1,0.1],"mode":2})", failure(kKeyNotFound + "beginning' not found")},
    });
}

TEST(LiabilityOperations, Fixtures) {
    expect_responses({
        {R"({"operation":"puc","pastService":10,"totalService":20,"nextService":1,"pvfb":1000})",
         success("puc", R"({"pvfb":1000.0,"accruedLiability":500.0,"normalCost":50.00000000000004,)"
                        R"("pvFutureNormalCosts":500.0,"allocationRate":0.0,"reconciliation":0.0})")},
        {R"({"operation":"ean","nextYearAllocationPv":1.5,"futureAllocationPv":6,"totalAllocationPv":10,"pvfb":1200})",
         success("ean", R"({"pvfb":1200.0,"accruedLiability":480.0,"normalCost":180.0,)"
                        R"("pvFutureNormalCosts":720.0,"allocationRate":120.0,"reconciliation":0.0})")},
        {R"({"operation":"ean","nextYearAllocationPv":0,"futureAllocationPv":0,"totalAllocationPv":0,"pvfb":1})",
         failure("EAN allocation PVs must satisfy 0 <= next <= future <= total, with total > 0.")},
        // Members are read in order: the first missing one decides.
        {R"({"operation":"puc","pvfb":1})", failure(kKeyNotFound + "nextService' not found")},
        {R"({"operation":"ean","nextYearAllocationPv":"1"})", failure("nextYearAllocationPv must be numeric.")},
        {R"({"operation":"puc","pastService":0,"totalService":0,"nextService":0,"pvfb":1})",
         failure("PUC service must be nonnegative with a positive total.")},
    });
}

TEST(MedicalCostOperation, Fixtures) {
    const std::string inputs = R"("employerShare":0.8,"trendFactor":1,"administrationLoad":0,"calibration":1,)"
                               R"("ageFactor":1,"contribution":100,"claims":1200,"premium":1000})";
    expect_responses({
        {R"({"operation":"medicalCost","capEnabled":false,"employerCap":-1,)" + inputs,
         success("medicalCost", R"({"premium":1000.0,"claims":1200.0,"contribution":100.0,"explicitSubsidy":700.0,)"
                                R"("implicitSubsidy":160.0,"totalEmployerCost":860.0})")},
        {R"({"operation":"medicalCost","capEnabled":true,"employerCap":500,)" + inputs,
         success("medicalCost", R"({"premium":1000.0,"claims":1200.0,"contribution":100.0,"explicitSubsidy":400.0,)"
                                R"("implicitSubsidy":160.0,"totalEmployerCost":560.0})")},
        {R"({"operation":"medicalCost","capEnabled":"true","employerCap":"x"})", failure(kNotBoolean + "string")},
        {R"({"operation":"medicalCost","employerCap":1})", failure(kKeyNotFound + "capEnabled' not found")},
        {R"({"operation":"medicalCost","capEnabled":false,"employerCap":0,"employerShare":1.2,)"
         R"("trendFactor":1,"administrationLoad":0,"calibration":1,"ageFactor":1,"contribution":0,"claims":0,"premium":0})",
         failure("Employer share must be in [0,1].")},
    });
}

TEST(WorkingLifeAndEarslOperations, Fixtures) {
    expect_responses({
        {R"({"operation":"workingLife","midPeriod":false,"activeEnding":"ignored","periodsPerYear":12,)"
         R"("activeBeginning":[1,1,1]})",
         success("workingLife", R"({"years":0.25})")},
        {R"({"operation":"workingLife","midPeriod":true,"activeEnding":[1,1,0],"periodsPerYear":12,)"
         R"("activeBeginning":[1,1,1]})",
         success("workingLife", R"({"years":0.20833333333333331})")},
        {R"({"operation":"workingLife","midPeriod":false,"periodsPerYear":1,"activeBeginning":[]})",
         success("workingLife", R"({"years":0.0})")},
        {R"({"operation":"workingLife","midPeriod":true,"periodsPerYear":12,"activeBeginning":[1]})",
         failure(kKeyNotFound + "activeEnding' not found")},
        {R"({"operation":"workingLife","midPeriod":0})", failure(kNotBoolean + "number")},
        {R"({"operation":"workingLife","midPeriod":false,"periodsPerYear":0})",
         failure("periodsPerYear must be an integer in range.")},
        {R"({"operation":"earsl","populationWeights":[2],"workingYears":[10]})", success("earsl", R"({"years":10.0})")},
        {R"({"operation":"earsl","populationWeights":[0,0],"workingYears":[10,5]})",
         failure("EARSL denominator is zero.")},
        {R"({"operation":"earsl","populationWeights":[1],"workingYears":[1,2]})",
         failure("EARSL requires matching lives and weights.")},
    });
    // 2401 weights fail the array limit before the working years are read.
    std::string weights = R"({"operation":"earsl","populationWeights":[1)";
    for (int i = 1; i < 2401; ++i) weights += ",1";
    expect_responses({{weights + "]}", failure("populationWeights exceeds array limit.")}});
}

TEST(GainLossOperation, Fixtures) {
    expect_responses({
        {R"({"operation":"gainLoss","actualNew":110,"actualOld":100,"conditionalLiabilities":[90],"probabilities":[1]})",
         success("gainLoss", R"({"expectedEndpoint":90.0,"experienceDelta":10.0,"modelChange":10.0,)"
                             R"("totalVariance":20.0,"sequentialChanges":[],"interactionResidual":10.0})")},
        {R"({"operation":"gainLoss","standaloneChanges":[6,9],"sequentialLiabilities":[95,101,110],"actualNew":110,)"
         R"("actualOld":95,"conditionalLiabilities":[40,120],"probabilities":[0.25,0.75]})",
         success("gainLoss", R"({"expectedEndpoint":100.0,"experienceDelta":-5.0,"modelChange":15.0,)"
                             R"("totalVariance":10.0,"sequentialChanges":[6.0,9.0],"interactionResidual":0.0})")},
        {R"({"operation":"gainLoss","standaloneChanges":null})", failure("standaloneChanges exceeds array limit.")},
        {R"({"operation":"gainLoss","sequentialLiabilities":[100],"actualNew":110,"actualOld":100,)"
         R"("conditionalLiabilities":[90],"probabilities":[1]})",
         failure("Sequential bridge must start at old basis and finish at new basis.")},
        {R"({"operation":"gainLoss","actualNew":110,"actualOld":100,"conditionalLiabilities":[90],"probabilities":[0.9]})",
         failure("Endpoint-state probabilities must sum to one.")},
    });
}
