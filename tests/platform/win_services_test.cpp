#include <dlfcn.h>
#include <sys/utsname.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <ios>
#include <new>
#include <stdexcept>

#include <gtest/gtest.h>

#include "platform/win/case_map.h"
#include "platform/win/environment.h"
#include "platform/win/host_info.h"
#include "platform/win/known_folder.h"
#include "platform/win/last_error.h"
#include "platform/win/module.h"
#include "platform/win/type_name.h"
#include "platform/win/user.h"
#include "platform/win/user_locale.h"
#include "platform/win/utf.h"

namespace qn::win {
namespace sample {
struct Thrown {};
}  // namespace sample

namespace {

namespace fs = std::filesystem;

class TempFolder {
public:
    TempFolder() {
        char pattern[] = "/tmp/qn-win-XXXXXX";
        path_ = ::mkdtemp(pattern);
    }
    ~TempFolder() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

TEST(KnownFolderTest, LocalAppDataComesFromLocalAppDataThenXdgThenHome) {
    TempFolder temp;
    const fs::path local = temp.path() / "local";
    const fs::path xdg = temp.path() / "xdg";
    const fs::path home = temp.path() / "home";
    for (const auto& p : {local, xdg, home / ".local" / "share"}) fs::create_directories(p);

    struct Case {
        const char* what;
        std::optional<std::string> localAppData, xdgDataHome;
        fs::path expected;
    };
    const Case cases[] = {
        {"LOCALAPPDATA wins", local.string(), xdg.string(), local},
        {"trailing separator dropped", local.string() + "/", std::nullopt, local},
        {"XDG when LOCALAPPDATA unset", std::nullopt, xdg.string(), xdg},
        {"empty LOCALAPPDATA counts as unset", std::string(), xdg.string(), xdg},
        {"relative LOCALAPPDATA is not used", std::string("relative/dir"), xdg.string(), xdg},
        {"home when neither is set", std::nullopt, std::nullopt, home / ".local" / "share"},
        {"relative XDG is not used", std::nullopt, std::string("rel"), home / ".local" / "share"},
    };
    ScopedEnvironment homeEnv("HOME", home.string());
    for (const Case& c : cases) {
        ScopedEnvironment a("LOCALAPPDATA", c.localAppData);
        ScopedEnvironment b("XDG_DATA_HOME", c.xdgDataHome);
        auto folder = LocalAppDataFolder();
        ASSERT_TRUE(folder.has_value()) << c.what;
        EXPECT_EQ(*folder, c.expected) << c.what;
        EXPECT_EQ(LocalAppDataFolderW(), Utf8ToUtf16(c.expected.string())) << c.what;
    }
}

TEST(KnownFolderTest, MissingFolderFailsUnlessCreateIsAsked) {
    TempFolder temp;
    const fs::path missing = temp.path() / "a" / "b";
    ScopedEnvironment env("LOCALAPPDATA", missing.string());
    SetLastError(0);
    EXPECT_FALSE(LocalAppDataFolder(KnownFolderFlags::None).has_value());
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(fs::exists(missing));

    auto created = LocalAppDataFolder(KnownFolderFlags::Create);
    ASSERT_TRUE(created.has_value());
    EXPECT_EQ(*created, missing);
    EXPECT_TRUE(fs::is_directory(missing));

    // A file in the folder's place is not a folder, created or not.
    const fs::path file = temp.path() / "file";
    std::ofstream(file) << "x";
    ScopedEnvironment onFile("LOCALAPPDATA", file.string());
    EXPECT_FALSE(LocalAppDataFolder(KnownFolderFlags::None).has_value());
    EXPECT_FALSE(LocalAppDataFolder(KnownFolderFlags::Create).has_value());
}

TEST(EnvironmentTest, ScopedValueIsRestoredAndUnsetIsReported) {
    {
        ScopedEnvironment set("QN_WIN_TEST_VARIABLE", std::string("één"));
        EXPECT_EQ(GetEnvironment("QN_WIN_TEST_VARIABLE"), "één");
        EXPECT_EQ(GetEnvironmentW(u"QN_WIN_TEST_VARIABLE"), u"één");
        {
            ScopedEnvironment unset("QN_WIN_TEST_VARIABLE", std::nullopt);
            SetLastError(0);
            EXPECT_FALSE(GetEnvironment("QN_WIN_TEST_VARIABLE").has_value());
            EXPECT_EQ(GetLastError(), ERROR_ENVVAR_NOT_FOUND);
        }
        EXPECT_EQ(GetEnvironment("QN_WIN_TEST_VARIABLE"), "één");
    }
    EXPECT_FALSE(GetEnvironment("QN_WIN_TEST_VARIABLE").has_value());
    EXPECT_FALSE(SetEnvironment("A=B", std::string("x")));
}

TEST(CaseMapTest, MapsCodePointsAndKeepsSurrogatePairsWhole) {
    struct Case {
        std::u16string text, upper, lower;
    };
    const Case cases[] = {
        {u"abc XYZ 123", u"ABC XYZ 123", u"abc xyz 123"},
        {u"\u00e9t\u00e9 \u00ff", u"\u00c9T\u00c9 \u0178", u"\u00e9t\u00e9 \u00ff"},
        {u"stra\u00dfe", u"STRA\u00dfE", u"stra\u00dfe"},           // no one-to-one upper form
        {u"\u03c3\u0436", u"\u03a3\u0416", u"\u03c3\u0436"},          // Greek, Cyrillic
        {u"\U00010428x", u"\U00010400X", u"\U00010428x"},            // Deseret: a surrogate pair
        {u"\U00010400", u"\U00010400", u"\U00010428"},
        {std::u16string(u"a\xD801") + u"b", std::u16string(u"A\xD801") + u"B",
         std::u16string(u"a\xD801") + u"b"},                         // lone high surrogate stays
        {std::u16string(u"\xDC28") + u"q", std::u16string(u"\xDC28") + u"Q",
         std::u16string(u"\xDC28") + u"q"},                          // lone low surrogate stays
    };
    for (const Case& c : cases) {
        EXPECT_EQ(UpperCased(c.text), c.upper);
        EXPECT_EQ(LowerCased(c.upper), LowerCased(c.text));
        EXPECT_EQ(LowerCased(c.text), c.lower);
    }
    // A buffer ending in the first half of a pair maps what it holds.
    std::u16string cut = u"\U00010428";
    EXPECT_EQ(CharUpperBuff(cut.data(), 1), 1u);
    EXPECT_EQ(cut, u"\U00010428");
    // Independent of the process's locale.
    const char* before = std::setlocale(LC_CTYPE, nullptr);
    const std::string saved = before ? before : "C";
    std::setlocale(LC_CTYPE, "C");
    EXPECT_EQ(UpperCased(u"\u00e9"), u"\u00c9");
    std::setlocale(LC_CTYPE, saved.c_str());
}

TEST(TypeNameTest, ClassTypesReadAsTheSystemLogsThem) {
    EXPECT_EQ(TypeDisplayName(typeid(std::bad_alloc)), "class std::bad_alloc");
    EXPECT_EQ(TypeDisplayName(typeid(std::runtime_error)), "class std::runtime_error");
    EXPECT_EQ(TypeDisplayName(typeid(std::ios_base::failure)), "class std::ios_base::failure");
    EXPECT_EQ(TypeDisplayName(typeid(sample::Thrown)), "class qn::win::sample::Thrown");
    EXPECT_EQ(TypeDisplayName(typeid(int)), "int");
    EXPECT_EQ(TypeDisplayName(typeid(double*)), "double*");
    try {
        throw std::bad_alloc();
    } catch (const std::exception& e) {
        EXPECT_EQ(TypeDisplayName(typeid(e)), "class std::bad_alloc");  // the exact type
    }
}

int ProgramLocal() { return 7; }

TEST(ModuleTest, HandleFromAddressFindsTheModuleAndItsExports) {
    HMODULE libc = ModuleFromAddress(reinterpret_cast<const void*>(&std::puts));
    ASSERT_NE(libc, nullptr);
    EXPECT_EQ(GetProcAddress(libc, "puts"), ::dlsym(RTLD_DEFAULT, "puts"));
    SetLastError(0);
    EXPECT_EQ(GetProcAddress(libc, "qn_no_such_export"), nullptr);
    EXPECT_EQ(GetProcAddress(libc, "qn_no_such_export"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);
    auto libcFile = ModuleFileName(libc);
    ASSERT_TRUE(libcFile.has_value());
    EXPECT_NE(libcFile->find("libc"), std::string::npos);

    HMODULE program = ModuleFromAddress(reinterpret_cast<const void*>(&ProgramLocal));
    ASSERT_NE(program, nullptr);
    EXPECT_NE(program, libc);
    EXPECT_EQ(ModuleFileName(program), fs::read_symlink("/proc/self/exe").string());

    SetLastError(0);
    EXPECT_EQ(ModuleFromAddress(nullptr), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
}

TEST(NamesTest, UserComputerAndHostNames) {
    utsname names{};
    ASSERT_EQ(::uname(&names), 0);
    EXPECT_EQ(ComputerName(), Utf8ToUtf16(names.nodename));
    ScopedEnvironment user("USER", std::string("fallback-user"));
    auto account = UserName();
    ASSERT_TRUE(account.has_value());
    EXPECT_FALSE(account->empty());
    EXPECT_EQ(UserNameEx(UserNameFormat::SamCompatible), *ComputerName() + u"\\" + *account);
    EXPECT_FALSE(UserNameEx(UserNameFormat::UserPrincipal).has_value());
    EXPECT_EQ(GetLastError(), ERROR_NONE_MAPPED);
    EXPECT_TRUE(HostName().has_value());

    const auto v4 = ResolveHostAddresses("127.0.0.1");
    EXPECT_EQ(v4.ipv4, std::vector<std::string>{"127.0.0.1"});
    EXPECT_TRUE(v4.ipv6.empty());
    const auto v6 = ResolveHostAddresses("::1");
    EXPECT_EQ(v6.ipv6, std::vector<std::string>{"::1"});
    EXPECT_TRUE(ResolveHostAddresses("").ipv4.empty());
}

TEST(NamesTest, LocaleIdentifierFromTheLocaleSettings) {
    struct Case {
        const char* name;
        std::uint32_t id;
    };
    const Case cases[] = {
        {"en_GB.UTF-8", 0x0809}, {"de_DE.UTF-8@euro", 0x0407}, {"fr_CA", 0x0C0C},
        {"fr_LU.UTF-8", 0x040C}, {"C.UTF-8", 0x0409},        {"POSIX", 0x0409}, {"", 0x0409},
    };
    for (const Case& c : cases) EXPECT_EQ(LocaleIdFromName(c.name), c.id) << c.name;
    ScopedEnvironment all("LC_ALL", std::nullopt);
    ScopedEnvironment messages("LC_MESSAGES", std::string());
    ScopedEnvironment lang("LANG", std::string("nl_NL.UTF-8"));
    EXPECT_EQ(UserDefaultLocaleId(), 0x0413u);
}

TEST(UtfTest, ConvertsBothWaysAndReplacesMalformedInput) {
    const std::string utf8 = "a\u00e9\u20ac\U0001F600";
    const std::u16string utf16 = u"a\u00e9\u20ac\U0001F600";
    EXPECT_EQ(Utf8ToUtf16(utf8), utf16);
    EXPECT_EQ(Utf16ToUtf8(utf16), utf8);
    struct Case {
        std::string bytes;
        std::u16string expected;
    };
    const Case bad[] = {
        {"\xC3", u"\uFFFD"},                    // cut short
        {"\xC0\xAF", u"\uFFFD\uFFFD"},          // overlong lead byte
        {"\xE0\x80\xAFz", u"\uFFFDz"},          // overlong three-byte form
        {"\xED\xA0\x80", u"\uFFFD"},            // encoded surrogate
        {"\xF4\x90\x80\x80", u"\uFFFD"},        // beyond U+10FFFF
        {"a\xFF" "b", u"a\uFFFDb"},
    };
    for (const Case& c : bad) EXPECT_EQ(Utf8ToUtf16(c.bytes), c.expected) << c.bytes.size();
    EXPECT_EQ(Utf16ToUtf8(std::u16string(1, char16_t(0xD800))), "\xEF\xBF\xBD");
}

}  // namespace
}  // namespace qn::win
