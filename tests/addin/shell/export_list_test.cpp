// Quennex.xll exports exactly its interface: the C functions that
// include/quennex.h declares (and the other qn/vb exports), the XLL entry
// points and the worksheet entries, and nothing of the C++ library; every
// name of the fixed export index is one of them.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "addin/entry_points.h"

namespace {

std::set<std::string> ExportedSymbols(const std::string& library) {
    std::set<std::string> out;
    const std::string command = "nm -D --defined-only '" + library + "'";
    std::FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return out;
    char line[4096];
    while (std::fgets(line, sizeof line, pipe)) {
        std::istringstream fields(line);
        std::string address, kind, name;
        if (fields >> address >> kind >> name) out.insert(name.substr(0, name.find('@')));
    }
    pclose(pipe);
    return out;
}

std::set<std::string> DeclaredInHeader() {
    std::ifstream in(std::string(QN_SOURCE_DIR) + "/include/quennex.h");
    std::stringstream text;
    text << in.rdbuf();
    const std::string s = text.str();
    std::set<std::string> out;
    // Function declarations at the start of a line: "<type> name(".
    static const std::regex declaration(R"((?:^|\n)[A-Za-z_][A-Za-z0-9_]*\*?\s+\*?([A-Za-z_][A-Za-z0-9_]*)\()");
    for (auto it = std::sregex_iterator(s.begin(), s.end(), declaration); it != std::sregex_iterator(); ++it)
        out.insert((*it)[1]);
    return out;
}

// Names the export list (addin/exports.map) names one by one.
std::set<std::string> NamedInExportList() {
    std::ifstream in(std::string(QN_SOURCE_DIR) + "/addin/exports.map");
    std::set<std::string> out;
    static const std::regex named(R"(^\s*([A-Za-z_][A-Za-z0-9_]*);\s*$)");
    std::smatch m;
    for (std::string line; std::getline(in, line);)
        if (std::regex_match(line, m, named)) out.insert(m[1]);
    return out;
}

bool AllowedForm(const std::string& name, const std::set<std::string>& declared) {
    static const std::regex forms(
        R"((qn|vb|Qn)[A-Za-z0-9_]*|xlAuto[A-Za-z0-9]*|xlAddInManagerInfo(12)?|SetExcel12EntryPt|[A-Za-z][A-Za-z0-9.]*_(4|12))");
    return declared.count(name) != 0 || std::regex_match(name, forms);
}

TEST(ExportList, OnlyTheInterfaceIsExported) {
    const auto exported = ExportedSymbols(QN_XLL);
    ASSERT_FALSE(exported.empty()) << "nm found no exports in " << QN_XLL;
    auto declared = DeclaredInHeader();
    ASSERT_GT(declared.size(), 100u);
    const auto named = NamedInExportList();
    ASSERT_TRUE(named.count("MakeFullPath"));
    for (const auto& name : exported) {
        EXPECT_NE(name.rfind("_Z", 0), 0u) << "a C++ symbol leaks: " << name;
        EXPECT_TRUE(named.count(name) || AllowedForm(name, declared)) << "not part of the interface: " << name;
    }
    for (const auto& name : declared) EXPECT_TRUE(exported.count(name)) << "declared but not exported: " << name;
    for (const char* entry : {"xlAutoOpen", "xlAutoClose", "xlAutoRemove", "xlAutoFree12", "xlAutoFree",
                              "xlAddInManagerInfo12", "SetExcel12EntryPt"})
        EXPECT_TRUE(exported.count(entry)) << entry;
}

TEST(ExportList, EveryIndexedNameIsExported) {
    const auto exported = ExportedSymbols(QN_XLL);
    std::set<std::string> names;
    for (std::int32_t index = -1; index <= 158; ++index) {
        const char* name = qn::addin::qnLibraryExportName(index);
        EXPECT_EQ(name != nullptr, index >= 1 && index <= 157 && index != 119) << index;
        if (!name) continue;
        EXPECT_TRUE(exported.count(name)) << index << " names no export: " << name;
        names.insert(name);
    }
    EXPECT_EQ(names.size(), 156u) << "a name stands at two indexes";
    EXPECT_STREQ(qn::addin::qnLibraryExportName(1), "qn_qx");
    EXPECT_STREQ(qn::addin::qnLibraryExportName(120), "qn_PostCalc_Cleanup");
    EXPECT_STREQ(qn::addin::qnLibraryExportName(157), "qn_offline_free");
}

}  // namespace
