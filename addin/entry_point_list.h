// The core's exports the binder looks up by name, in binding order. Each line
// QN_ENTRY_POINT(name) gives qnEntryPointTable a field `name` typed as the
// export declared in include/quennex.h, and the binder one lookup. An export
// joins here (in its place in the order) when it lands in the core.
// No include guard: included once per use with QN_ENTRY_POINT defined.
#ifndef QN_ENTRY_POINT
#error "define QN_ENTRY_POINT(name) before including this list"
#endif

// Life-table values.
QN_ENTRY_POINT(qn_qx)
QN_ENTRY_POINT(qn_tpx)
QN_ENTRY_POINT(qn_tqx)
QN_ENTRY_POINT(qn_etqx)
QN_ENTRY_POINT(qn_tpqx)
QN_ENTRY_POINT(qn_lx)
QN_ENTRY_POINT(qn_LifeExp)
QN_ENTRY_POINT(qn_tpxSolve)
QN_ENTRY_POINT(qn_ScaleRate)
QN_ENTRY_POINT(qn_tpxy)
QN_ENTRY_POINT(qn_tqxy)
QN_ENTRY_POINT(qn_tpqxy)
QN_ENTRY_POINT(qn_lxy)
QN_ENTRY_POINT(qn_JointLifeExp)

// Annuity and insurance calculations over rate schedules.
QN_ENTRY_POINT(qnx_vn)
QN_ENTRY_POINT(qnx_ac)
QN_ENTRY_POINT(qnx_nac)
QN_ENTRY_POINT(qnx_nEx)
QN_ENTRY_POINT(qnx_nExy)
QN_ENTRY_POINT(qnx_ax)
QN_ENTRY_POINT(qnx_axn)
QN_ENTRY_POINT(qnx_nax)
QN_ENTRY_POINT(qnx_mnax)
QN_ENTRY_POINT(qnx_axc)
QN_ENTRY_POINT(qnx_axnc)
QN_ENTRY_POINT(qnx_naxc)
QN_ENTRY_POINT(qnx_mnaxc)
QN_ENTRY_POINT(qnx_axy)
QN_ENTRY_POINT(qnx_axyn)
QN_ENTRY_POINT(qnx_naxy)
QN_ENTRY_POINT(qnx_mnaxy)
QN_ENTRY_POINT(qnx_axyc)
QN_ENTRY_POINT(qnx_axync)
QN_ENTRY_POINT(qnx_naxyc)
QN_ENTRY_POINT(qnx_mnaxyc)
QN_ENTRY_POINT(qnx_LSA)
QN_ENTRY_POINT(qnx_LSAn)
QN_ENTRY_POINT(qnx_nLSA)
QN_ENTRY_POINT(qnx_mnLSA)
QN_ENTRY_POINT(qnx_LSAc)
QN_ENTRY_POINT(qnx_LSAnc)
QN_ENTRY_POINT(qnx_nLSAc)
QN_ENTRY_POINT(qnx_mnLSAc)
QN_ENTRY_POINT(qnx_AAx)
QN_ENTRY_POINT(qnx_AAxn)
QN_ENTRY_POINT(qnx_nAAx)
QN_ENTRY_POINT(qnx_mnAAx)
QN_ENTRY_POINT(qnx_AAxy)
QN_ENTRY_POINT(qnx_AAxyn)
QN_ENTRY_POINT(qnx_nAAxy)
QN_ENTRY_POINT(qnx_mnAAxy)
QN_ENTRY_POINT(qnx_LSI)
QN_ENTRY_POINT(qnx_LSIn)
QN_ENTRY_POINT(qnx_nLSI)
QN_ENTRY_POINT(qnx_mnLSI)

// Store and series.
QN_ENTRY_POINT(qn_TableInfo)
QN_ENTRY_POINT(qn_GetRateFromInterestSeries)
QN_ENTRY_POINT(qn_MakeSeriesQuery)
QN_ENTRY_POINT(qn_PrepareRateSeries)
QN_ENTRY_POINT(qn_PrepareCOLASeries)
QN_ENTRY_POINT(ReleaseDetailMemory)
QN_ENTRY_POINT(AcquireDetailMemory)
QN_ENTRY_POINT(qn_SeriesInformation)
// qnSaveArrayGroup goes here.
QN_ENTRY_POINT(qn_lxArray)
QN_ENTRY_POINT(qn_PeriodPaymentVars)
QN_ENTRY_POINT(qn_ServerInfo)
QN_ENTRY_POINT(qn_PostCalc_Cleanup)
QN_ENTRY_POINT(qn_ReleasePooledMemoryPtr)
QN_ENTRY_POINT(ShutdownDI6VOZ)
QN_ENTRY_POINT(qn_ExhibitSizeStr)
QN_ENTRY_POINT(qn_PopulateST)
QN_ENTRY_POINT(qn_GetNamedDataInfo)
QN_ENTRY_POINT(qn_GetDataVersion)
QN_ENTRY_POINT(qn_SSearch)

// Administration: qnCreateSeries, qnDeleteNames, qnCreateProjectionScale,
// qnAddRatesToSeries, qnDeleteRatesFromSeries, qnCreateTable,
// qnImportNamedItem go here, before qnSyncWithServer.
QN_ENTRY_POINT(qnSyncWithServer)
// qnHasAdminRights goes here.
QN_ENTRY_POINT(qnUserName)
QN_ENTRY_POINT(qnUniformRand)
QN_ENTRY_POINT(qnxsprev2)

// Social Security and plan limits.
QN_ENTRY_POINT(qn_USPensionLimit)
QN_ENTRY_POINT(qn_SSTaxableWageBase)
QN_ENTRY_POINT(qn_SSNAW)
QN_ENTRY_POINT(qn_SSAnnualCOLA)
