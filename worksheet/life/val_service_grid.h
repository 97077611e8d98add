#pragma once
// The decrement model over a grid of periods that the worksheet prepares:
// each period with its own ret/term table, a certain ret/term decrement in
// the last period, and an optional fixed decrement date.
#include <array>
#include <cstdint>

#include "platform/toolkit/xloper.h"
#include "worksheet/life/service_table_model.h"

namespace qn::worksheet::life {

struct GridPeriod {
    std::int32_t startDate = 0, decrementDate = 0;
    double startAge = 0, decrementAge = 0;
    double rawRetTerm = 0, rawDisability = 0, rawMortality = 0;
    double retTerm = 0, disability = 0, mortality = 0;
    double employed = 0;
    double retTermProb = 0, disabilityProb = 0, deathProb = 0;
    double code = 0;
};

struct GridDates {
    std::int32_t valuation = 0, delay = 0, birth = 0, hire = 0, fixed = 0;
};

// A fixed table; grids of more periods are refused.
inline constexpr int kMaxGridPeriods = 99;

struct GridModel {
    std::array<GridPeriod, kMaxGridPeriods + 1> periods{};  // one more for the survivors after the last
    int count = 0;
    GridDates dates;
    double disabilityTotal = 0, deathTotal = 0;
};

struct GridArguments {
    const CXlOper& grid;
    int rows;
    const CXlOper& tables;
    const CXlOper& valDates;
    int typeOfTables;
};

// Null when the model ran, else the message the command shows. Throws the
// toolkit's range exception for arguments smaller than they claim.
const char16_t* qnRunGridModel(const GridArguments& args, RateLookup lookup, GridModel& model);

}  // namespace qn::worksheet::life
