#pragma once
// The operands every two-life function has, named by role for the body
// engine. The term, frequency and share operands are added by each body.
#include "worksheet/annuity/body_engine.h"

namespace qn::worksheet::annuity {

inline BodyOperands TwoLifeOperands(const CXlOper& age1, const CXlOper& age2, const CXlOper& interest,
                                    const CXlOper& table1, const CXlOper& table2, const CXlOper& selectAge1,
                                    const CXlOper& selectAge2, const CXlOper& cola, const CXlOper& valuationDate) {
    BodyOperands o;
    o.age = {&age1, &age2};
    o.selectAge = {&selectAge1, &selectAge2};
    o.table = {&table1, &table2};
    o.interest = &interest;
    o.cola = &cola;
    o.valuationDate = &valuationDate;
    return o;
}

// A two-life body's description: no bound on a certain period, no answer of
// its own beyond the engine's.
constexpr BodyDescription TwoLives(ExhibitKind kind, const std::array<TermRule, kTermCount>& terms,
                                   double (*core)(const CoreArguments&)) {
    BodyDescription d{};
    d.kind = kind;
    d.lives = 2;
    d.hasFrequency = true;
    d.terms = terms;
    d.core = core;
    return d;
}

// Deferral mortality codes a description accepts (a range).
constexpr BodyDescription WithCodes(BodyDescription d, std::int16_t lowest, std::int16_t highest) {
    d.hasDeferralCode = true;
    d.lowestCode = lowest;
    d.highestCode = highest;
    return d;
}

}  // namespace qn::worksheet::annuity
