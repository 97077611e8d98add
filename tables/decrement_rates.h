#pragma once
// The rates a new decrement table may hold: the one check of the sheet
// command that creates a table and of the C export it calls, so that both
// refuse the same tables before anything is sent.
#include <cstdint>

// Ultimate rates for ages firstAge..lastAge, first age first: each a number
// from 0 to 1, exactly 1 only at the last age, and a mortality table's
// (kind 2644) last rate exactly 1. With select rates (selectLengths not
// null): for each select age firstSelectAge..lastSelectAge in order,
// selectLengths[k] rates (at least one), select year 0 first, in
// selectRates one select age after another; each from 0 to 1, its attained
// age (select age + select year) at most lastAge and 1 only at lastAge; and
// select ages that start below the first ultimate age run into it without a
// gap (each one's rates reach the first ultimate age, and the select ages
// reach the age before it). The ranges of the ages are the record
// builder's to check; here they only need lastAge >= firstAge and
// lastSelectAge >= firstSelectAge.
bool qnDecrementRatesOk(std::int16_t kind, int firstAge, int lastAge, const double* rates, int firstSelectAge,
                        int lastSelectAge, const std::int16_t* selectLengths, const double* selectRates);
