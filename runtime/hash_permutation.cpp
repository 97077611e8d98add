/*
 * Fills the table in descending order, then swaps slot k mod 65536 with a generator-chosen slot
 * 131072 times; swaps keep it a permutation.
 */
#include "runtime/hash_permutation.h"

#include <utility>

#include "runtime/random.h"

void qnFillHashPermutation(std::uint16_t* table) {
    for (std::uint32_t i = 0; i < qnHashPermutationSize; ++i) table[i] = static_cast<std::uint16_t>(65535 - i);
    qnRandom generator;
    for (std::uint32_t k = 0; k < 2 * qnHashPermutationSize; ++k) {
        const std::uint16_t j = generator.next16();
        std::swap(table[k & 0xFFFF], table[j]);
    }
}
