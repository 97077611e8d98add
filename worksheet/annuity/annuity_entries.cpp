// The worksheet entries of the annuity and insurance functions: one line
// each, ax_12 and ax_4 running the shared call frame into the body. A
// function whose calculation is still to come runs a pending body; its row
// stays unregistered until its body lands here.
#include "addin/worksheet_entry.h"
#include "worksheet/annuity/annuity_rows.h"
#include "worksheet/annuity/certain_bodies.h"
#include "worksheet/annuity/insurance_rows.h"
#include "worksheet/annuity/joint_life_bodies.h"
#include "worksheet/annuity/pending_bodies.h"
#include "worksheet/annuity/single_life_bodies.h"

namespace qn::worksheet::annuity {

CXlOper* ReversionAnnuityImpl(CXlOper& result, double, double, double, double, double, double, double, double,
                              double, double, double, short, const CXlOper&, double, const CXlOper&,
                              const CXlOper&, bool) {
    result.SetError(xlerrValue);
    return &result;
}

}  // namespace qn::worksheet::annuity

namespace qna = qn::worksheet::annuity;
namespace qni = qn::worksheet::insurance;
template <std::size_t N>
using Pending = qna::PendingBody<N>;

// Certain annuities.
QN_WORKSHEET_FUNCTION(vn, qna::kVnRow, qna::vnImpl)
QN_WORKSHEET_FUNCTION(ac, qna::kAcRow, qna::acImpl)
QN_WORKSHEET_FUNCTION(nac, qna::kNacRow, qna::nacImpl)

// Single-life annuities and the pure endowment.
QN_WORKSHEET_FUNCTION(nEx, qna::kNExRow, qna::nExImpl)
QN_WORKSHEET_FUNCTION(ax, qna::kAxRow, qna::axImpl)
QN_WORKSHEET_FUNCTION(axn, qna::kAxnRow, qna::axnImpl)
QN_WORKSHEET_FUNCTION(nax, qna::kNaxRow, qna::naxImpl)
QN_WORKSHEET_FUNCTION(mnax, qna::kMnaxRow, qna::mnaxImpl)
QN_WORKSHEET_FUNCTION(axc, qna::kAxcRow, qna::axcImpl)
QN_WORKSHEET_FUNCTION(axnc, qna::kAxncRow, qna::axncImpl)
QN_WORKSHEET_FUNCTION(naxc, qna::kNaxcRow, qna::naxcImpl)
QN_WORKSHEET_FUNCTION(mnaxc, qna::kMnaxcRow, qna::mnaxcImpl)

// Joint-life annuities.
QN_WORKSHEET_FUNCTION(nExy, qna::kNExyRow, qna::nExyImpl)
QN_WORKSHEET_FUNCTION(axy, qna::kAxyRow, qna::axyImpl)
QN_WORKSHEET_FUNCTION(naxy, qna::kNaxyRow, qna::naxyImpl)
QN_WORKSHEET_FUNCTION(axyn, qna::kAxynRow, qna::axynImpl)
QN_WORKSHEET_FUNCTION(mnaxy, qna::kMnaxyRow, qna::mnaxyImpl)
QN_WORKSHEET_FUNCTION(axyc, qna::kAxycRow, qna::axycImpl)
QN_WORKSHEET_FUNCTION(axync, qna::kAxyncRow, qna::axyncImpl)
QN_WORKSHEET_FUNCTION(naxyc, qna::kNaxycRow, qna::naxycImpl)
QN_WORKSHEET_FUNCTION(mnaxyc, qna::kMnaxycRow, qna::mnaxycImpl)

// Last-survivor annuities.
QN_WORKSHEET_FUNCTION(LSA, qna::kLSARow, Pending<14>::Body)
QN_WORKSHEET_FUNCTION(nLSA, qna::kNLSARow, Pending<16>::Body)
QN_WORKSHEET_FUNCTION(LSAn, qna::kLSAnRow, Pending<15>::Body)
QN_WORKSHEET_FUNCTION(mnLSA, qna::kMnLSARow, Pending<17>::Body)
QN_WORKSHEET_FUNCTION(LSAc, qna::kLSAcRow, Pending<15>::Body)
QN_WORKSHEET_FUNCTION(LSAnc, qna::kLSAncRow, Pending<16>::Body)
QN_WORKSHEET_FUNCTION(nLSAc, qna::kNLSAcRow, Pending<17>::Body)
QN_WORKSHEET_FUNCTION(mnLSAc, qna::kMnLSAcRow, Pending<18>::Body)

// Reversionary annuity.
QN_WORKSHEET_FUNCTION(ReversionAnnuity, qna::kReversionAnnuityRow, qna::ReversionAnnuityImpl)

// Insurance.
QN_WORKSHEET_FUNCTION(AAx, qni::kAAxRow, Pending<8>::Body)
QN_WORKSHEET_FUNCTION(AAxn, qni::kAAxnRow, Pending<9>::Body)
QN_WORKSHEET_FUNCTION(nAAx, qni::kNAAxRow, Pending<10>::Body)
QN_WORKSHEET_FUNCTION(mnAAx, qni::kMnAAxRow, Pending<11>::Body)
QN_WORKSHEET_FUNCTION(AAxy, qni::kAAxyRow, Pending<11>::Body)
QN_WORKSHEET_FUNCTION(AAxyn, qni::kAAxynRow, Pending<12>::Body)
QN_WORKSHEET_FUNCTION(nAAxy, qni::kNAAxyRow, Pending<13>::Body)
QN_WORKSHEET_FUNCTION(mnAAxy, qni::kMnAAxyRow, Pending<14>::Body)
QN_WORKSHEET_FUNCTION(LSI, qni::kLSIRow, Pending<11>::Body)
QN_WORKSHEET_FUNCTION(LSIn, qni::kLSInRow, Pending<12>::Body)
QN_WORKSHEET_FUNCTION(nLSI, qni::kNLSIRow, Pending<13>::Body)
QN_WORKSHEET_FUNCTION(mnLSI, qni::kMnLSIRow, Pending<14>::Body)
