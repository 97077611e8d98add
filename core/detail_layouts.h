#pragma once
// The columns of a detail record row, one layout per family of cores. The
// cores write by these names and the exhibits read by them, so a column
// moves in one place. Each layout ends with its column count.
#include <cstdint>

namespace qn::core::layout {

// Columns of two layouts compared as numbers (each layout is its own enumeration).
constexpr bool SameColumn(std::int32_t a, std::int32_t b) { return a == b; }

// A certain annuity: one row per payment.
namespace certain {
enum : std::int32_t { kTime, kPayment, kDiscount, kPaymentValue, kColumns };
}

// A single-life annuity: one row per payment.
namespace single_life {
enum : std::int32_t { kTime, kAge, kPayment, kSurvival, kDiscount, kPaymentValue, kColumns };
}

// A joint-life annuity: the payment is due while both live.
namespace joint_life {
enum : std::int32_t { kTime, kAge1, kAge2, kPayment, kSurvival1, kSurvival2, kDiscount, kPaymentValue, kColumns };
}

// A joint and survivor annuity: a share to each life alone and one while
// both live, each with its own survival factor.
namespace joint_survivor {
enum : std::int32_t {
    kTime,
    kAge1,
    kAge2,
    kLife1Payment,
    kLife2Payment,
    kJointPayment,
    kLife1Survival,
    kLife2Survival,
    kJointSurvival,
    kDiscount,
    kPaymentValue,
    kColumns
};
}

// Life insurance: one row per period of cover, valued at its end.
namespace life_insurance {
enum : std::int32_t { kTimeAtEnd, kAge, kAmount, kMortalityCharge, kDiscount, kBenefitValue, kColumns };
}
// A life beyond its table gives a one-row record of either kind from one
// routine, so the columns it writes must agree.
static_assert(SameColumn(life_insurance::kColumns, single_life::kColumns) &&
              SameColumn(life_insurance::kAge, single_life::kAge) &&
              SameColumn(life_insurance::kAmount, single_life::kPayment) &&
              SameColumn(life_insurance::kDiscount, single_life::kDiscount));

// Insurance on two lives, joint or last survivor: the same row with both
// ages. The last-survivor record is wider; its further columns are never
// written.
namespace two_life_insurance {
enum : std::int32_t { kTimeAtEnd, kAge1, kAge2, kAmount, kMortalityCharge, kDiscount, kBenefitValue, kColumns };
inline constexpr std::int32_t kLastSurvivorColumns = 11;
}

}  // namespace qn::core::layout
