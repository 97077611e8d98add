// The create and series commands as the administrator, through the host
// against the stand-in data service: each item is created from sheet blocks
// and read back value by value through the library's own exports; every
// check refuses before anything is sent.
#include <cmath>

#include "tests/worksheet/commands/commands_host.h"

namespace {

using namespace commands_test;

CommandsHost& Host() { return CommandsHost::Get(true); }

class AdminCommands : public ::testing::Test {
protected:
    void SetUp() override {
        Host().Control("clear");
    }
    static Value Call(const char* name, std::vector<Value> args) { return Host().Call(name, std::move(args)); }
};

Value TableInfo(const char* title, const char* kind, const char* gender, double year, bool select) {
    return Block({{T("Table Title"), T(title)},
                  {T("type of decrement"), T(kind)},
                  {T("Description"), T("About it")},
                  {T("Comments"), E()},
                  {T("Published Reference"), T("Nowhere")},
                  {T("Gender"), T(gender)},
                  {T("Table Year"), N(year)},
                  {T("Has Select Period?"), B(select)}});
}

// A termination table of 2014 titled `title`, a text of any UTF-16 units.
Value TableInfo(const std::u16string& title) {
    Value info = TableInfo("", "TERMINATION", "MALE", 2014, false);
    info.items[1] = T(title);
    return info;
}

// Ages first..last with rates q(age); the last rate as given.
Value Ultimate(int first, int last, double lastRate) {
    std::vector<std::vector<Value>> rows;
    for (int age = first; age <= last; ++age)
        rows.push_back({N(age), N(age == last ? lastRate : 0.001 * (age - first + 1))});
    return Block(rows);
}
double UltimateRate(int first, int age) { return 0.001 * (age - first + 1); }

TEST_F(AdminCommands, UltimateTableFromASheetRangeReadsBackRateByRate) {
    ASSERT_EQ(Call("qnCreateTable", {TableInfo("Sheet Termination", "termination", "Female", 2021, false),
                                     Ultimate(20, 60, 0.5), Value::MissingArg()}),
              kTrue);
    EXPECT_EQ(Host().Operations(), std::vector<std::string>{"mortality-write"});
    Host().Sync();
    ImportedItem item(Host(), u"Sheet Termination");
    ASSERT_TRUE(item.Found());
    EXPECT_EQ(item.At<std::uint16_t>(0), 2646);
    EXPECT_EQ(item.At<std::uint16_t>(2), 1);
    EXPECT_EQ(item.Text(40), u"About it");
    EXPECT_EQ(item.Text(48), u"");
    EXPECT_EQ(item.At<std::int16_t>(72), 2021);
    EXPECT_EQ(item.At<std::int16_t>(76), 20);
    EXPECT_EQ(item.At<std::int16_t>(78), 60);
    const std::vector<double> q = item.Values<double>(80, 41);
    for (int age = 20; age < 60; ++age) EXPECT_EQ(q[age - 20], UltimateRate(20, age)) << age;
    EXPECT_EQ(q[40], 0.5);
}

TEST_F(AdminCommands, SelectAndUltimateTableKeepsATriangularGrid) {
    // Select ages 30 to 33; the last select ages have fewer rates.
    const Value select = Block({{T("SelectAge/SelectYear"), N(0), N(1), N(2)},
                                {N(30), N(0.0005), N(0.0006), N(0.0007)},
                                {N(31), N(0.0008), N(0.0009), N(0.001)},
                                {N(32), N(0.0011), N(0.0012), E()},
                                {N(33), N(0.0013), E(), N(0.5)}});
    ASSERT_EQ(Call("qnCreateTable", {TableInfo("Sheet Select Mortality", "MORTALITY", "unisex", 2020, true),
                                     Ultimate(30, 110, 1.0), select}),
              kTrue);
    Host().Sync();
    ImportedItem item(Host(), u"Sheet Select Mortality");
    ASSERT_TRUE(item.Found());
    EXPECT_EQ(item.At<std::uint16_t>(2), 2);
    EXPECT_EQ(item.At<std::int16_t>(88), 30);
    EXPECT_EQ(item.At<std::int16_t>(90), 33);
    EXPECT_EQ(item.Values<std::int16_t>(96, 4), (std::vector<std::int16_t>{3, 3, 2, 1}));
    EXPECT_EQ(item.Values<double>(104, 9),
              (std::vector<double>{0.0005, 0.0006, 0.0007, 0.0008, 0.0009, 0.001, 0.0011, 0.0012, 0.0013}));
    const std::vector<double> q = item.Values<double>(80, 81);
    EXPECT_EQ(q[0], UltimateRate(30, 30));
    EXPECT_EQ(q[80], 1.0);
}

Value ScaleInfo(const char* title, const char* type) {
    return Block({{T("Scale Title"), T(title)},
                  {T("Type of Scale"), T(type)},
                  {T("Description"), T("About it")},
                  {T("Comments"), T("Made by a test")},
                  {T("Published Reference"), E()},
                  {T("Gender"), T("MALE")}});
}

TEST_F(AdminCommands, OneDimensionalScaleReadsBackRateByRate) {
    std::vector<std::vector<Value>> rows;
    for (int age = 60; age <= 70; ++age) rows.push_back({N(age), N(0.02 - 0.001 * (age - 60))});
    ASSERT_EQ(Call("qnCreateScale", {ScaleInfo("Sheet Scale 1D", "1d"), Block(rows)}), kTrue);
    Host().Sync();
    ImportedItem item(Host(), u"Sheet Scale 1D");
    ASSERT_TRUE(item.Found());
    EXPECT_EQ(item.At<std::uint16_t>(0), 19186);
    EXPECT_EQ(item.At<std::uint16_t>(2), 1);
    EXPECT_EQ(item.At<std::int16_t>(72), 60);
    EXPECT_EQ(item.At<std::int16_t>(74), 70);
    const std::vector<double> rates = item.Values<double>(80, 11);
    for (int age = 60; age <= 70; ++age) EXPECT_EQ(rates[age - 60], 0.02 - 0.001 * (age - 60)) << age;
}

TEST_F(AdminCommands, TwoDimensionalScaleReadsBackAgeByAge) {
    std::vector<std::vector<Value>> rows = {{T("age/year"), N(2020), N(2021), N(2022)}};
    for (int age = 50; age <= 54; ++age)
        rows.push_back({N(age), N(0.01 * (age - 50) / 10), N(0.011), N(-0.2 + 0.01 * (age - 50))});
    ASSERT_EQ(Call("qnCreateScale", {ScaleInfo("Sheet Scale 2D", "2D"), Block(rows)}), kTrue);
    Host().Sync();
    ImportedItem item(Host(), u"Sheet Scale 2D");
    ASSERT_TRUE(item.Found());
    EXPECT_EQ(item.At<std::uint16_t>(2), 5);
    EXPECT_EQ(item.At<std::int16_t>(88), 50);
    EXPECT_EQ(item.At<std::int16_t>(90), 54);
    EXPECT_EQ(item.At<std::int16_t>(92), 2020);
    EXPECT_EQ(item.At<std::int16_t>(94), 2022);
    const std::vector<double> rates = item.Values<double>(96, 15);
    for (int age = 50; age <= 54; ++age) {
        const std::size_t k = static_cast<std::size_t>(age - 50) * 3;
        EXPECT_EQ(rates[k], 0.01 * (age - 50) / 10) << age;
        EXPECT_EQ(rates[k + 1], 0.011) << age;
        EXPECT_EQ(rates[k + 2], -0.2 + 0.01 * (age - 50)) << age;
    }
}

Value SeriesInfo(const char* title, double earliest, double latest) {
    return Block({{T("Interest Series Title"), T(title)},
                  {T("DESCRIPTION"), T("About it")},
                  {T("comments"), E()},
                  {T("Published Reference"), N(7)},
                  {T("Earliest Date"), N(earliest)},
                  {T("Latest Date"), N(latest)},
                  {T("Average Rates Per Entry"), N(2)},
                  {T("Days Between Entries"), N(64)}});
}

// The annual rates of the record stored at `date`, latest segment first.
std::vector<double> StoredRates(const char* series, const char* date) {
    std::vector<std::uint8_t> record(16432);
    double shift = 0;
    const std::u16string query = Value::Text(std::string_view(std::string(series) + "  =  " + date)).str;
    if (!Host().Export<decltype(qn_GetRateFromInterestSeries)>("qn_GetRateFromInterestSeries")(query.c_str(), &shift,
                                                                                           record.data()))
        return {};
    std::uint16_t count = 0;
    std::memcpy(&count, record.data() + 12, sizeof count);
    std::vector<double> rates;
    for (std::uint16_t k = 0; k < count; ++k) {
        qnRateSchedule s;
        std::memcpy(&s, record.data() + 16 + 32 * k, sizeof s);
        rates.push_back(s.annualRate);
    }
    return rates;
}

TEST_F(AdminCommands, SeriesCreatedValuedAndThinned) {
    ASSERT_EQ(Call("qnCreateSeries", {SeriesInfo("Sheet Yield Curve", 45000, 46000)}), kTrue);
    EXPECT_EQ(Host().Operations(), std::vector<std::string>{"series-create"});
    // Dated single rates: 45200 is 10/1/2023, 45300 is 1/9/2024.
    ASSERT_EQ(Call("qnAddRates", {T("Sheet Yield Curve"), Block({{N(45200), N(0.05)}, {N(45300), N(0.06)}}), N(0)}),
              kTrue);
    // One curve at 45100 (6/23/2023), forward rates.
    ASSERT_EQ(Call("qnAddRates", {T("Sheet Yield Curve"),
                                  Block({{N(-2), N(0.03)}, {N(1), N(0.035)}, {N(5), N(0.04)}}), N(45100)}),
              kTrue);
    EXPECT_EQ(StoredRates("Sheet Yield Curve", "10/1/2023"), std::vector<double>{0.05});
    EXPECT_EQ(StoredRates("Sheet Yield Curve", "1/9/2024"), std::vector<double>{0.06});
    EXPECT_EQ(StoredRates("Sheet Yield Curve", "6/23/2023"), (std::vector<double>{0.04, 0.035, 0.03}));
    // The name is trimmed for deletion.
    ASSERT_EQ(Call("qnDeleteRates", {T("  Sheet Yield Curve "), N(45200)}), kTrue);
    EXPECT_TRUE(StoredRates("Sheet Yield Curve", "10/1/2023").empty());
    EXPECT_EQ(StoredRates("Sheet Yield Curve", "1/9/2024"), std::vector<double>{0.06});
}

// A create command under a name that exists replaces an item of its own
// family (names match without regard to case) and is refused for another
// family; a series is never created over an existing name.
TEST_F(AdminCommands, CreatingUnderAnExistingNameReplacesAnItemOfItsFamily) {
    ASSERT_EQ(Call("qnCreateTable", {TableInfo("Replaced Table", "TERMINATION", "MALE", 2014, false),
                                     Ultimate(20, 60, 0.5), E()}),
              kTrue);
    ASSERT_EQ(Call("qnCreateTable", {TableInfo("REPLACED table", "RETIREMENT", "FEMALE", 2020, false),
                                     Ultimate(30, 40, 0.25), E()}),
              kTrue);
    Host().Sync();
    ImportedItem item(Host(), u"Replaced Table");
    ASSERT_TRUE(item.Found());
    EXPECT_EQ(item.At<std::int16_t>(72), 2020);
    EXPECT_EQ(item.At<std::int16_t>(76), 30);
    EXPECT_EQ(item.At<std::int16_t>(78), 40);
    EXPECT_EQ(item.Values<double>(80, 11)[10], 0.25);

    const Value scaleRates = Block({{N(60), N(0)}, {N(61), N(0)}, {N(62), N(0)}, {N(63), N(0)}});
    EXPECT_EQ(Call("qnCreateScale", {ScaleInfo("Replaced Table", "1D"), scaleRates}), kFalse);
    ASSERT_EQ(Call("qnCreateSeries", {SeriesInfo("Kept Series", 45000, 46000)}), kTrue);
    EXPECT_EQ(Call("qnCreateSeries", {SeriesInfo("Kept Series", 45000, 47000)}), kFalse);
    // A cell of the wrong kind is refused like any other check.
    Value info = TableInfo("Replaced Table", "TERMINATION", "MALE", 2014, false);
    info.items[13] = T("2014");
    Host().Control("clear");
    EXPECT_EQ(Call("qnCreateTable", {info, Ultimate(20, 60, 0.5), E()}), kFalse);
    EXPECT_TRUE(Host().Operations().empty());
}

// Each refusal of the sheet checks answers FALSE and sends nothing.
TEST_F(AdminCommands, SheetChecksRefuseBeforeSending) {
    ASSERT_EQ(Call("qnCreateSeries", {SeriesInfo("Sheet Checked Series", 45000, 46000)}), kTrue);
    Host().Control("clear");
    const Value goodSelect = Block({{T("SELECTAGE/SELECTYEAR"), N(0)}, {N(30), N(0.001)}, {N(31), N(0.001)}});
    struct Case {
        const char* what;
        const char* command;
        std::vector<Value> args;
    } cases[] = {
        {"year 1902", "qnCreateTable", {TableInfo("T1", "MORTALITY", "MALE", 1902, false), Ultimate(20, 30, 1), E()}},
        {"year 2201", "qnCreateTable", {TableInfo("T1", "MORTALITY", "MALE", 2201, false), Ultimate(20, 30, 1), E()}},
        {"kind", "qnCreateTable", {TableInfo("T1", "DEATH", "MALE", 2000, false), Ultimate(20, 30, 1), E()}},
        {"gender", "qnCreateTable", {TableInfo("T1", "MORTALITY", "M", 2000, false), Ultimate(20, 30, 1), E()}},
        {"mortality ends below 1", "qnCreateTable",
         {TableInfo("T1", "MORTALITY", "MALE", 2000, false), Ultimate(20, 30, 0.9), E()}},
        {"3 ages", "qnCreateTable", {TableInfo("T1", "TERMINATION", "MALE", 2000, false), Ultimate(20, 22, 0.1), E()}},
        {"past 150", "qnCreateTable",
         {TableInfo("T1", "TERMINATION", "MALE", 2000, false), Ultimate(148, 151, 0.1), E()}},
        {"gap in ages", "qnCreateTable",
         {TableInfo("T1", "TERMINATION", "MALE", 2000, false),
          Block({{N(20), N(0.1)}, {N(21), N(0.1)}, {N(23), N(0.1)}, {N(24), N(0.1)}}), E()}},
        {"rate 1 early", "qnCreateTable",
         {TableInfo("T1", "TERMINATION", "MALE", 2000, false),
          Block({{N(20), N(0.1)}, {N(21), N(1)}, {N(22), N(0.1)}, {N(23), N(0.1)}}), E()}},
        {"select asked, none given", "qnCreateTable",
         {TableInfo("T1", "TERMINATION", "MALE", 2000, true), Ultimate(20, 60, 0.1), E()}},
        {"select year 0 empty", "qnCreateTable",
         {TableInfo("T1", "TERMINATION", "MALE", 2000, true), Ultimate(20, 60, 0.1),
          Block({{T("SELECTAGE/SELECTYEAR"), N(0)}, {N(30), N(0.001)}, {N(31), E()}})}},
        {"select past the last age", "qnCreateTable",
         {TableInfo("T1", "TERMINATION", "MALE", 2000, true), Ultimate(20, 30, 0.1),
          Block({{T("SELECTAGE/SELECTYEAR"), N(0)}, {N(30), N(0.001)}, {N(31), N(0.001)}})}},
        {"label with a blank", "qnCreateTable",
         {Block({{T("Table Title "), T("T1")}, {T("Type of Decrement"), T("MORTALITY")}, {T("Description"), E()},
                 {T("Comments"), E()}, {T("Published Reference"), E()}, {T("Gender"), T("MALE")},
                 {T("Table Year"), N(2000)}, {T("Has Select Period?"), B(false)}}),
          Ultimate(20, 30, 1), goodSelect}},
        {"scale type", "qnCreateScale", {ScaleInfo("S1", "3D"), Block({{N(60), N(0)}, {N(61), N(0)}, {N(62), N(0)}, {N(63), N(0)}})}},
        {"scale rate 0.25", "qnCreateScale",
         {ScaleInfo("S1", "1D"), Block({{N(60), N(0)}, {N(61), N(0.25)}, {N(62), N(0)}, {N(63), N(0)}})}},
        {"scale 3 rows", "qnCreateScale", {ScaleInfo("S1", "1D"), Block({{N(60), N(0)}, {N(61), N(0)}, {N(62), N(0)}})}},
        {"scale age 149", "qnCreateScale",
         {ScaleInfo("S1", "1D"), Block({{N(146), N(0)}, {N(147), N(0)}, {N(148), N(0)}, {N(149), N(0)}})}},
        {"scale year gap", "qnCreateScale",
         {ScaleInfo("S1", "2D"), Block({{T("AGE/YEAR"), N(2020), N(2022)}, {N(60), N(0), N(0)}, {N(61), N(0), N(0)},
                                        {N(62), N(0), N(0)}, {N(63), N(0), N(0)}})}},
        {"scale corner", "qnCreateScale",
         {ScaleInfo("S1", "2D"), Block({{T("AGE"), N(2020), N(2021)}, {N(60), N(0), N(0)}, {N(61), N(0), N(0)},
                                        {N(62), N(0), N(0)}, {N(63), N(0), N(0)}})}},
        {"series earliest 1096", "qnCreateSeries", {SeriesInfo("S2", 1096, 46000)}},
        {"series latest 109575", "qnCreateSeries", {SeriesInfo("S2", 45000, 109575)}},
        {"series latest = earliest + 1", "qnCreateSeries", {SeriesInfo("S2", 45000, 45001)}},
        {"curve date 2.5", "qnAddRates", {T("Sheet Checked Series"), Block({{N(0), N(0.03)}}), N(2.5)}},
        {"curve date 131072", "qnAddRates", {T("Sheet Checked Series"), Block({{N(0), N(0.03)}}), N(131072)}},
        {"three columns", "qnAddRates", {T("Sheet Checked Series"), Block({{N(0), N(0.03), N(1)}}), N(45100)}},
        {"first time 0.5", "qnAddRates", {T("Sheet Checked Series"), Block({{N(0.5), N(0.03)}}), N(45100)}},
        {"times repeat", "qnAddRates",
         {T("Sheet Checked Series"), Block({{N(0), N(0.03)}, {N(1), N(0.03)}, {N(1), N(0.03)}}), N(45100)}},
        {"rate 0.995", "qnAddRates", {T("Sheet Checked Series"), Block({{N(45200), N(0.995)}}), N(0)}},
        {"date outside the series", "qnAddRates", {T("Sheet Checked Series"), Block({{N(46001), N(0.03)}}), N(0)}},
        {"unknown series", "qnAddRates", {T("No Such Series"), Block({{N(45200), N(0.03)}}), N(0)}},
        {"delete date 0", "qnDeleteRates", {T("Sheet Checked Series"), Block({{N(45200)}, {N(0)}})}},
        {"delete date 262144", "qnDeleteRates", {T("Sheet Checked Series"), N(262144)}},
        {"delete two columns", "qnDeleteRates", {T("Sheet Checked Series"), Block({{N(45200), N(45300)}})}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Call(c.command, c.args), kFalse) << c.what;
        EXPECT_TRUE(Host().Operations().empty()) << c.what;
    }
    std::vector<std::vector<Value>> many(65537, std::vector<Value>{N(45200)});
    EXPECT_EQ(Call("qnDeleteRates", {T("Sheet Checked Series"), Block(many)}), kFalse);
    EXPECT_TRUE(Host().Operations().empty());
}

// A name the writer would refuse is refused on the sheet: FALSE, no dialog
// (a dialog would stop a macro that runs many commands), nothing sent.
TEST_F(AdminCommands, NamesTheWriterRefusesAreRefusedWithoutADialog) {
    struct Case {
        const char* command;
        std::vector<Value> args;
    } cases[] = {
        {"qnCreateTable", {TableInfo("RP.2014", "TERMINATION", "MALE", 2014, false), Ultimate(20, 30, 0.1), E()}},
        // Half of a surrogate pair: the store would keep U+FFFD in its place.
        {"qnCreateTable", {TableInfo(u"Lone" + std::u16string(1, char16_t{0xD800}) + u"Name"), Ultimate(20, 30, 0.1), E()}},
        {"qnCreateTable", {TableInfo(std::u16string(1, char16_t{0xDC00}) + u"A"), Ultimate(20, 30, 0.1), E()}},
        {"qnCreateScale",
         {ScaleInfo("MP\t2021", "1D"), Block({{N(60), N(0)}, {N(61), N(0)}, {N(62), N(0)}, {N(63), N(0)}})}},
        {"qnCreateSeries", {SeriesInfo("2024", 45000, 46000)}},
        {"qnAddRates", {T("Yield-Curve"), Block({{N(45200), N(0.03)}}), N(0)}},
    };
    for (const Case& c : cases) {
        const std::size_t before = Host().Host().Alerts().size();
        EXPECT_EQ(Call(c.command, c.args), kFalse) << c.command;
        EXPECT_EQ(Host().Host().Alerts().size(), before) << c.command;
        EXPECT_TRUE(Host().Operations().empty()) << c.command;
    }
}

}  // namespace
