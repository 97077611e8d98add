// Writes the names' hash permutation as a C++ array initialiser, for the
// library to hold instead of computing it in every process.
//   make_hash_permutation OUTPUT
#include <cstdio>
#include <vector>

#include "runtime/hash_permutation.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_hash_permutation OUTPUT\n");
        return 2;
    }
    std::vector<std::uint16_t> table(qnHashPermutationSize);
    qnFillHashPermutation(table.data());
    std::FILE* out = std::fopen(argv[1], "w");
    if (out == nullptr) return 1;
    std::fprintf(out, "// Made by make_hash_permutation; do not edit.\n");
    for (std::uint32_t i = 0; i < qnHashPermutationSize; ++i)
        std::fprintf(out, "%u,%s", table[i], i % 16 == 15 ? "\n" : "");
    return std::fclose(out) == 0 ? 0 : 1;
}
