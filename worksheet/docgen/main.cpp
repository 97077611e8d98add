// qn-docgen: writes the worksheet function reference from the registration
// rows, or checks that a written one is current.
//
//   qn-docgen <file>           write the reference to <file>
//   qn-docgen --check <file>   exit 1 when <file> differs from the rows
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "worksheet/docgen/function_reference.h"

namespace {

bool ReadFile(const char* path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

int Check(const char* path, const std::string& reference) {
    std::string written;
    if (ReadFile(path, written) && written == reference) return 0;
    std::fprintf(stderr,
                 "%s is not what the registration rows give. Regenerate it from the source folder:\n"
                 "  cmake --build build --target qn-docgen && build/worksheet/docgen/qn-docgen %s\n",
                 path, path);
    return 1;
}

int Write(const char* path, const std::string& reference) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << reference;
    out.close();
    if (out) return 0;
    std::fprintf(stderr, "cannot write %s\n", path);
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string reference = qn::worksheet::docgen::FunctionReference();
    if (argc == 3 && std::string_view(argv[1]) == "--check") return Check(argv[2], reference);
    if (argc == 2 && argv[1][0] != '-') return Write(argv[1], reference);
    std::fprintf(stderr, "usage: qn-docgen <file> | qn-docgen --check <file>\n");
    return 2;
}
