#pragma once
// Reading and checking the arguments of the service table. Every refusal is
// a message the function shows as its text result.
#include <optional>

#include "platform/toolkit/xloper.h"
#include "worksheet/life/service_table_model.h"

namespace qn::worksheet::life {

struct ServiceArguments {
    const CXlOper& inputRange;
    const CXlOper& valuationDate;
    const CXlOper& birthOrAge;
    const CXlOper& hireOrAge;
    const CXlOper& gender;
    const CXlOper& delay;
    const CXlOper& uniformRand;
};

struct ServiceRequest {
    ServiceInputs inputs;
    DecrementSpecs specs;
    int gender = 1;
    std::optional<double> u;  // the Monte Carlo number, when one is asked for
};

// Null when every check passes (with `request` filled), else the message.
// Throws the toolkit's conversion exception for a UniformRand that is not a
// number.
const char16_t* qnReadServiceArguments(const ServiceArguments& args, ServiceRequest& request);

}  // namespace qn::worksheet::life
