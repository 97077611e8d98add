#pragma once
// Library-side entry points of the other exports that are not part of the C
// interface.
#include <cstdint>

// Sets the generator's five words (each below its minimum replaced by a
// fixed word above it); the first call of qnUniformRand then seeds no more.
void qnUniformRandSeed(const std::uint64_t seeds[5]);

// The year table of a deferred temporary life annuity with a certain period
// (the body of vbmnaxc): 151 expected yearly payments, then 151 values at
// the start of each year. 1, or 0 (out untouched) for a table name of 512
// bytes or more, more than 151 or no cost-of-living points, points that do
// not form a series, no detail memory, a failed annuity or payments past
// year 150.
std::int32_t qnVbDeferredAnnuityTable(double age, double deferral, double certain, double paid, std::int16_t m,
                                      double rate, bool immediate, std::int32_t mode, double selectAge,
                                      const char* tableName, std::int32_t pointCount, const double* points,
                                      double* out);
