#pragma once
// The names' hash permutation: a fixed function of the scrambling
// generator's fixed state. The build writes it into the library once
// (generate/make_hash_permutation.cpp); the same function rebuilds it at run
// time where asked to.
#include <cstdint>

inline constexpr std::uint32_t qnHashPermutationSize = 65536;

// Fills table[0..65535].
void qnFillHashPermutation(std::uint16_t* table);
