// The fixed index of this module's export names, as a program loading the
// C interface numbers them. Index 119 and indexes outside 1..157 name none.
// The binder looks its exports up by name (entry_point_list.h) and does not
// need this table; it stays because the numbering is part of the published
// interface. tests/addin/shell/export_list_test.cpp checks every name
// against the library's exports.
#include "addin/entry_points.h"

#include <array>

namespace qn::addin {

namespace {
constexpr std::array<const char*, 158> kExportNames = {
    nullptr, "qn_qx", "qn_tpx", "qn_tqx", "qn_tpqx", "qn_lx",
    "qn_LifeExp", "qn_tpxy", "qn_tqxy", "qn_tpqxy", "qn_lxy", "qn_JointLifeExp",
    "qnx_vn", "qnx_ac", "qnx_nac", "qnx_nEx", "qnx_nExy", "qnx_ax",
    "qnx_axn", "qnx_nax", "qnx_mnax", "qnx_axc", "qnx_axnc", "qnx_naxc",
    "qnx_mnaxc", "qnx_axy", "qnx_axyn", "qnx_naxy", "qnx_mnaxy", "qnx_axyc",
    "qnx_axync", "qnx_naxyc", "qnx_mnaxyc", "qnx_LSA", "qnx_LSAn", "qnx_nLSA",
    "qnx_mnLSA", "qnx_LSAc", "qnx_LSAnc", "qnx_nLSAc", "qnx_mnLSAc", "qnx_AAx",
    "qnx_AAxn", "qnx_nAAx", "qnx_mnAAx", "qnx_AAxy", "qnx_AAxyn", "qnx_nAAxy",
    "qnx_mnAAxy", "qnx_LSI", "qnx_LSIn", "qnx_nLSI", "qnx_mnLSI", "qn_TableInfo",
    "qn_GetRateFromInterestSeries", "qn_MakeSeriesQuery", "qn_PrepareRateSeries", "qn_PrepareCOLASeries", "ReleaseDetailMemory", "AcquireDetailMemory",
    "qn_vn", "qn_ac", "qn_nac", "qn_nEx", "qn_nExy", "qn_ax",
    "qn_axn", "qn_nax", "qn_mnax", "qn_axc", "qn_axnc", "qn_naxc",
    "qn_mnaxc", "qn_axy", "qn_axyn", "qn_naxy", "qn_mnaxy", "qn_axyc",
    "qn_axync", "qn_naxyc", "qn_mnaxyc", "qn_LSA", "qn_LSAn", "qn_LSAc",
    "qn_LSAnc", "qn_nLSA", "qn_nLSAc", "qn_mnLSA", "qn_mnLSAc", "qn_AAx",
    "qn_AAxn", "qn_nAAx", "qn_mnAAx", "qn_AAxy", "qn_LSI", "qn_LSIn",
    "qn_nLSI", "qn_mnLSI", "qn_lxArray", "qn_PeriodPaymentVars", "qnDeleteNames", "qnCreateSeries",
    "qnCreateProjectionScale", "qnAddRatesToSeries", "qnDeleteRatesFromSeries", "qnCreateTable", "qnImportNamedItem", "qnSyncWithServer",
    "qnHasAdminRights", "qn_etqx", "qnUserName", "qnUniformRand", "qn_tpxSolve", "qn_SetupDLL",
    "GetDI6VOZStatus", "qn_ScaleRate", "MakeFullPath", "qn_ServerInfo", "qn_SeriesInformation", nullptr,
    "qn_PostCalc_Cleanup", "ShutdownDI6VOZ", "qn_ExhibitSizeStr", "qn_ReleasePooledMemoryPtr", "qn_PopulateST", "qn_GetNamedDataInfo",
    "qn_SSearch", "qnGetQNTable", "qn_AdvanceDate", "qn_Age", "qn_Service", "qn_CWON",
    "qn_DateOfAge", "qn_DateOfService", "qn_DateOfAgeService", "qn_DateOfAgeServicePoints", "qn_DateOfPoints", "qn_DaysInMonth",
    "qn_FirstOfMonth", "qn_FirstOfNextMonth", "qn_NearestMonth", "qn_DaysInYear", "qn_FirstOfYear", "qn_FirstOfNextYear",
    "qn_NearestYear", "qnSaveArrayGroup", "qn_USPensionLimit", "qn_SSTaxableWageBase", "qn_SSNAW", "qn_SSAnnualCOLA",
    "qnxsprev2", "vbtpx", "vbtpxy", "vbac", "vbmnaxc", "qn_GetDataVersion",
    "qn_offline_evaluate_json", "qn_offline_free",
};
}  // namespace

const char* qnLibraryExportName(std::int32_t index) noexcept {
    if (index < 0 || index >= static_cast<std::int32_t>(kExportNames.size())) return nullptr;
    return kExportNames[static_cast<std::size_t>(index)];
}

}  // namespace qn::addin
