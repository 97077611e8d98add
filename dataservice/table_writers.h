#pragma once
// Writers of stored tables and array groups for the administration exports:
// each checks the name, sends on a connection of its own and answers true
// only when the data service accepted the item.
#include <cstdint>

#include "tables/scales.h"
#include "tables/table_record.h"

// Sends an array-group record to the data service; true when it was
// accepted.
bool qnStoreArrayGroup(const char16_t* name, const std::uint8_t* record, std::uint32_t length);

// Table writers of the administration exports: true only when the data
// service accepted the table.
bool qnWriteMortalityTable(const qnRecordTexts& texts, std::int16_t kind, std::int16_t year, std::int16_t gender,
                           std::int16_t firstAge, std::int16_t lastAge, const double* values);
bool qnWriteSelectMortalityTable(const qnRecordTexts& texts, std::int16_t kind, std::int16_t year,
                                 std::int16_t gender, std::int16_t firstAge, std::int16_t lastAge,
                                 const double* ultimateValues, std::int16_t firstSelectAge,
                                 std::int16_t lastSelectAge, const std::int16_t* selectLengths,
                                 const double* selectValues);
bool qnWriteProjectionScale(const qnRecordTexts& texts, std::int16_t year, std::int16_t gender,
                            std::int16_t firstAge, std::int16_t lastAge, const double* values);
bool qnWriteProjectionScale2D(const qnRecordTexts& texts, std::int16_t year, std::int16_t gender,
                              std::int16_t firstAge, std::int16_t lastAge, std::int16_t firstYear,
                              std::int16_t lastYear, const double* values, const qnScaleExtension* extension);
