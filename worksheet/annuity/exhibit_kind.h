#pragma once
// The exhibit kinds: one per annuity and insurance function that answers
// exhibits, in the order of the kind codes 0..40. The list is the one
// source of the codes, of the exhibit titles and of the renderers' bands.
#include <cstdint>

namespace qn::worksheet::annuity {

// X(name) once per kind, in code order; the name is the function's.
#define QN_EXHIBIT_KINDS(X)                                                                                       \
    X(vn) X(ac) X(nac)                                                        /* certain annuities */            \
    X(nEx) X(ax) X(axn) X(nax) X(mnax) X(axc) X(axnc) X(naxc) X(mnaxc)        /* single life */                  \
    X(nExy) X(axy) X(naxy) X(axyn) X(mnaxy) X(axyc) X(axync) X(naxyc) X(mnaxyc) /* joint life */                 \
    X(LSA) X(nLSA) X(LSAn) X(mnLSA) X(LSAc) X(LSAnc) X(nLSAc) X(mnLSAc)       /* joint and survivor */           \
    X(AAx) X(AAxn) X(nAAx) X(mnAAx)                                           /* life insurance */               \
    X(AAxy) X(AAxyn) X(nAAxy) X(mnAAxy)                                       /* joint life insurance */         \
    X(LSI) X(LSIn) X(nLSI) X(mnLSI)                                           /* last survivor insurance */

enum class ExhibitKind : std::uint8_t {
#define QN_EXHIBIT_KIND(name) name,
    QN_EXHIBIT_KINDS(QN_EXHIBIT_KIND)
#undef QN_EXHIBIT_KIND
};

inline constexpr int kExhibitKinds = 0
#define QN_EXHIBIT_KIND(name) +1
    QN_EXHIBIT_KINDS(QN_EXHIBIT_KIND)
#undef QN_EXHIBIT_KIND
    ;
static_assert(kExhibitKinds == 41, "the kind codes are 0..40");

constexpr std::int32_t KindCode(ExhibitKind kind) { return static_cast<std::int32_t>(kind); }

// The kind shifted by `step` places in the list (a family's forms follow
// one another).
constexpr ExhibitKind operator+(ExhibitKind kind, int step) { return static_cast<ExhibitKind>(KindCode(kind) + step); }

}  // namespace qn::worksheet::annuity
