// The worksheet entries of the annuity and insurance functions: one line
// each, ax_12 and ax_4 running the shared call frame into the body.
#include "addin/worksheet_entry.h"
#include "worksheet/annuity/annuity_rows.h"
#include "worksheet/annuity/certain_bodies.h"
#include "worksheet/annuity/insurance_bodies.h"
#include "worksheet/annuity/insurance_rows.h"
#include "worksheet/annuity/joint_life_bodies.h"
#include "worksheet/annuity/last_survivor_bodies.h"
#include "worksheet/annuity/reversion_annuity.h"
#include "worksheet/annuity/single_life_bodies.h"

namespace qna = qn::worksheet::annuity;
namespace qni = qn::worksheet::annuity;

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
QN_WORKSHEET_FUNCTION(LSA, qna::kLSARow, qna::LSAImpl)
QN_WORKSHEET_FUNCTION(nLSA, qna::kNLSARow, qna::nLSAImpl)
QN_WORKSHEET_FUNCTION(LSAn, qna::kLSAnRow, qna::LSAnImpl)
QN_WORKSHEET_FUNCTION(mnLSA, qna::kMnLSARow, qna::mnLSAImpl)
QN_WORKSHEET_FUNCTION(LSAc, qna::kLSAcRow, qna::LSAcImpl)
QN_WORKSHEET_FUNCTION(LSAnc, qna::kLSAncRow, qna::LSAncImpl)
QN_WORKSHEET_FUNCTION(nLSAc, qna::kNLSAcRow, qna::nLSAcImpl)
QN_WORKSHEET_FUNCTION(mnLSAc, qna::kMnLSAcRow, qna::mnLSAcImpl)

// Reversionary annuity.
QN_WORKSHEET_FUNCTION(ReversionAnnuity, qna::kReversionAnnuityRow, qna::ReversionAnnuityImpl)

// Insurance.
QN_WORKSHEET_FUNCTION(AAx, qni::kAAxRow, qna::AAxImpl)
QN_WORKSHEET_FUNCTION(AAxn, qni::kAAxnRow, qna::AAxnImpl)
QN_WORKSHEET_FUNCTION(nAAx, qni::kNAAxRow, qna::nAAxImpl)
QN_WORKSHEET_FUNCTION(mnAAx, qni::kMnAAxRow, qna::mnAAxImpl)
QN_WORKSHEET_FUNCTION(AAxy, qni::kAAxyRow, qna::AAxyImpl)
QN_WORKSHEET_FUNCTION(AAxyn, qni::kAAxynRow, qna::AAxynImpl)
QN_WORKSHEET_FUNCTION(nAAxy, qni::kNAAxyRow, qna::nAAxyImpl)
QN_WORKSHEET_FUNCTION(mnAAxy, qni::kMnAAxyRow, qna::mnAAxyImpl)
QN_WORKSHEET_FUNCTION(LSI, qni::kLSIRow, qna::LSIImpl)
QN_WORKSHEET_FUNCTION(LSIn, qni::kLSInRow, qna::LSInImpl)
QN_WORKSHEET_FUNCTION(nLSI, qni::kNLSIRow, qna::nLSIImpl)
QN_WORKSHEET_FUNCTION(mnLSI, qni::kMnLSIRow, qna::mnLSIImpl)
