#pragma once
// Turning a table name or table expression into a ready mortality table:
// stored items are fetched from the data service on first use and kept in
// the server collection; decoded, evaluated tables with their survivorship
// are kept in the mortality pool; array groups in the array-group pool.
// Every lookup hands its object out locked by the calling thread, and the
// caller unlocks it once per lookup.
#include <cstdint>
#include <memory>

#include "platform/export.h"
#include "tables/pools.h"
#include "tables/scales.h"
#include "tables/table_record.h"

// The data item stored under the name, locked, or null: a name that is not
// in the server's item directory, or an item that could not be fetched. An
// item whose earlier fetches failed is fetched again on the next lookup (the
// data service's cooldown bounds how often). With refresh the item is read
// again even when it is held.
qnServerData* qnGetServerData(const char16_t* name, bool refresh);

// The table a name or expression stands for, locked, or null. The calling
// thread's table-lookup error code is 0 at the start of every lookup (11
// after a retired projection parameter). Codes thrown by the table classes
// on broken records pass through.
qnMortalityTable* qnGetMortalityTable(const char16_t* text);

// The tables two texts stand for, built from one reading of the store: every
// stored item both rest on read once, so that the two show one version of
// each. They are the caller's alone and never pooled: for a call naming
// tables for two lives that found two pooled tables showing two versions of
// one name (a write landed between its lookups). False, with neither, when
// either text names no table.
bool qnBuildMortalityTables(const char16_t* text1, const char16_t* text2, std::unique_ptr<qnMortalityTable>& table1,
                            std::unique_ptr<qnMortalityTable>& table2);

// The named array group, locked, or null.
qnArrayGroup* qnFindArrayGroup(const char16_t* name);
// Makes table expressions resolve stored names through the server
// collection, unless another source is installed already.
void qnUseServerTableSource();

QN_EXPORT bool qn_ServerInfo();
QN_EXPORT void qn_PostCalc_Cleanup();
