// The utility functions that talk to Excel through the host: cell
// information, identifiers and rate counts, the about text, the clean-up
// schedule, user names and random numbers.
#include <cctype>
#include <set>
#include <string>

#include "host/formula_sheet.h"
#include "tests/worksheet/utility/utility_host.h"

namespace {

using namespace utility_test;
using qn::host::Workbook;

UtilityHost& H() { return UtilityHost::Get(); }

Value SheetRef(int sheet, int rowFirst, int colFirst, int rowLast, int colLast) {
    Value ref = Value::Reference(rowFirst, colFirst, rowLast, colLast);
    ref.sheet = sheet;
    return ref;
}

class CellTest : public ::testing::Test {
protected:
    void SetUp() override {
        Workbook book;
        book.folder = u"C:\\Data\\";
        book.name = u"Plan.xlsx";
        book.sheets = {u"Sheet1", u"Sheet2"};
        H().Host().SetWorkbook(book);
    }
    void TearDown() override { H().Host().SetWorkbook(Workbook{}); }
};

TEST_F(CellTest, PathNameSheetAndAddress) {
    const Value c5 = SheetRef(1, 4, 2, 4, 2);
    EXPECT_EQ(H().Call("qnCell", {c5, N(1)}), T("C:\\Data\\Plan.xlsx"));
    EXPECT_EQ(H().Call("qnCell", {c5, N(2)}), T("Plan.xlsx"));
    EXPECT_EQ(H().Call("qnCell", {c5, N(3)}), T("Sheet2"));
    EXPECT_EQ(H().Call("qnCell", {c5, N(4)}), T("C5"));
    EXPECT_EQ(H().Call("qnCell", {Value::Reference(0, 0, 1, 1), N(4)}), T("A1:B2"));
    EXPECT_EQ(H().Call("qnCell", {Value::Reference(0, 0, 1, 1), N(3)}), T("Sheet1"));
}

TEST_F(CellTest, NeverSavedWorkbook) {
    Workbook book = H().Host().GetWorkbook();
    book.saved = false;
    H().Host().SetWorkbook(book);
    const Value c5 = SheetRef(1, 4, 2, 4, 2);
    EXPECT_EQ(H().Call("qnCell", {c5, N(1)}), kEmptyText);
    EXPECT_EQ(H().Call("qnCell", {c5, N(2)}), T("Plan.xlsx"));
    EXPECT_EQ(H().Call("qnCell", {c5, N(3)}), T("Sheet2"));
}

TEST_F(CellTest, ErrorsAndRefusals) {
    const Value a1 = Value::Reference(0, 0, 0, 0);
    for (int info : {1, 2, 3, 4}) EXPECT_EQ(H().Call("qnCell", {a1, N(info), E(xlerrDiv0)}), E(xlerrDiv0));
    EXPECT_EQ(H().Call("qnCell", {a1, N(5), E(xlerrDiv0)}), E(xlerrValue));  // a valid code comes first
    EXPECT_EQ(H().Call("qnCell", {a1}), E(xlerrValue));
    EXPECT_EQ(H().Call("qnCell", {N(3), N(4)}), E(xlerrRef));
    EXPECT_EQ(H().Call("qnCell", {a1, N(4), N(7)}), T("A1"));  // a value in cellAddr is not looked at
    EXPECT_EQ(H().CallInWizard("qnCell", {a1, N(4)}), E(xlerrNA));
}

TEST(UniqueId, SameInputsSameIdentifierAndEveryInputCounts) {
    const Value id = H().Call("qnUniqueID", {N(1001), T("Smith"), N(21916)});
    ASSERT_EQ(id.kind, Value::Kind::Num);
    EXPECT_LT(id.num, 1e12);
    EXPECT_EQ(H().Call("qnUniqueID", {N(1001), T("Smith"), N(21916)}), id);
    EXPECT_NE(H().Call("qnUniqueID", {T("Smith"), N(1001), N(21916)}), id);  // item numbers move with the values
    EXPECT_EQ(H().Call("qnUniqueID", {N(1001), T("SMITH"), N(21916)}), id);
    EXPECT_NE(H().Call("qnUniqueID", {N(1001), T("Smith"), N(21916), N(12), N(1)}), id);  // case-sensitive
    EXPECT_EQ(H().Call("qnUniqueID", {N(1001), T("SMITH"), N(21916), N(12), N(1)}), id);
    EXPECT_NE(H().Call("qnUniqueID", {N(5)}), H().Call("qnUniqueID", {T("5")}));
    // An empty cell in a range is an item; an omitted argument is not.
    EXPECT_NE(H().Call("qnUniqueID", {Row({N(1), Nil(), N(2)})}), H().Call("qnUniqueID", {Row({N(1), N(2)})}));
    EXPECT_EQ(H().Call("qnUniqueID", {N(1), Missing(), N(2)}), H().Call("qnUniqueID", {N(1), N(2)}));
    EXPECT_EQ(H().Call("qnUniqueID", {Row({N(1), N(2)})}), H().Call("qnUniqueID", {N(1), N(2)}));
}

TEST(UniqueId, SizesAndText) {
    for (int digits = 7; digits <= 14; ++digits) {
        const Value text = H().Call("qnUniqueID", {T("abc"), Missing(), Missing(), N(digits), N(0), N(1)});
        ASSERT_EQ(text.kind, Value::Kind::Str);
        EXPECT_EQ(text.str.size(), static_cast<std::size_t>(digits));
        for (char16_t c : text.str) EXPECT_TRUE(c >= u'0' && c <= u'9');
        const Value number = H().Call("qnUniqueID", {T("abc"), Missing(), Missing(), N(digits)});
        EXPECT_EQ(number.num, std::stod(std::string(text.str.begin(), text.str.end())));
    }
    const Value twelve = H().Call("qnUniqueID", {T("abc")});
    EXPECT_EQ(H().Call("qnUniqueID", {T("abc"), Missing(), Missing(), N(0)}), twelve);
    EXPECT_EQ(H().Call("qnUniqueID", {T("abc"), Missing(), Missing(), T("x")}), twelve);
    EXPECT_EQ(H().Call("qnUniqueID", {T("abc"), Missing(), Missing(), N(15)}), E(xlerrValue));
    EXPECT_EQ(H().Call("qnUniqueID", {T("abc"), Missing(), Missing(), N(6)}), E(xlerrValue));
    EXPECT_EQ(H().Call("qnUniqueID", {T("abc"), Missing(), Missing(), N(12), N(2)}), E(xlerrValue));
}

TEST(UniqueId, RecalculatedWhenAnInputCellChanges) {
    qn::host::Host& host = H().Host();
    qn::host::FormulaSheet sheet(host);
    host.SetCell(20, 0, N(1001));
    host.SetCell(20, 1, T("Smith"));
    host.SetCell(20, 2, N(21916));
    const Value id = sheet.Enter(20, 5, "qnUniqueID", {Value::Reference(20, 0, 20, 2)});
    EXPECT_EQ(sheet.Recalculate(), 0);
    EXPECT_EQ(sheet.ValueAt(20, 5), id);
    for (int column = 0; column < 3; ++column) {
        SCOPED_TRACE(column);
        const Value before = host.GetCell(20, column);
        host.SetCell(20, column, T("changed"));
        EXPECT_EQ(sheet.Recalculate(), 1);
        EXPECT_NE(sheet.ValueAt(20, 5), id);
        host.SetCell(20, column, before);
        sheet.Recalculate();
        EXPECT_EQ(sheet.ValueAt(20, 5), id);
    }
}

TEST(UniqueRateCount, CountsRatesThatDifferFromTheOneBefore) {
    EXPECT_EQ(H().Call("qnUniqueRateCount", {Column({N(0.05), N(0.05), N(0.06), N(0.05)})}), N(3));
    // The second column's first rate matches the first column's last.
    EXPECT_EQ(H().Call("qnUniqueRateCount", {Block(2, 2, {N(0.05), N(0.06), N(0.06), N(0.07)})}), N(1.5));
    EXPECT_EQ(H().Call("qnUniqueRateCount", {Column({N(0.05), N(0.06), Nil(), N(0.07)})}), N(2));
    EXPECT_EQ(H().Call("qnUniqueRateCount", {Column({N(0.05), N(0.06), kEmptyText, T("x")})}), N(2));
    EXPECT_EQ(H().Call("qnUniqueRateCount", {Column({N(0.05), N(0.05 + 1e-11)})}), N(1));
}

TEST(UniqueRateCount, Messages) {
    EXPECT_EQ(H().Call("qnUniqueRateCount", {}), T("Must specify 1 or more columns of interest rates."));
    EXPECT_EQ(H().Call("qnUniqueRateCount", {Row({N(0.05), N(0.06)})}), T("Input a column of interest rates."));
    EXPECT_EQ(H().Call("qnUniqueRateCount", {N(0.05)}), T("Input a column of interest rates."));
    EXPECT_EQ(H().Call("qnUniqueRateCount", {Column({N(0.05), N(0.06), N(5)})}),
              T("Rates must in the range [-0.99, 0.99 ].  Enter 0.052 for 5.2%.  See row 3 column 1."));
    EXPECT_EQ(H().Call("qnUniqueRateCount", {Block(2, 2, {N(0.05), T("x"), N(0.06), N(0.07)})}),
              T("Each column must have at least 1 interest rate.  See column 2."));
    EXPECT_EQ(H().Call("qnUniqueRateCount", {Block(2, 2, {N(0.05), N(0.05), B(true), N(0.07)})}),
              T("Invalid rate found at row 2 column 1."));
    std::vector<Value> rates(5000, N(0.05));
    EXPECT_EQ(H().Call("qnUniqueRateCount", {Column(rates)}), N(1));
    rates.push_back(N(0.05));
    EXPECT_EQ(H().Call("qnUniqueRateCount", {Column(rates)}),
              T("Stored interest series are limited to about 500 unique rates.  Over 5,000 rows are specified meaning "
                "your interest series has 5,000 rates???"));
}

// The about text's last line split at ";".
std::vector<std::string> AboutParts() {
    const Value about = H().Call("AboutQN", {});
    EXPECT_EQ(about.kind, Value::Kind::Str);
    const std::string text(about.str.begin(), about.str.end());  // the parts looked at are ASCII
    std::vector<std::string> parts;
    std::string part;
    for (char c : text.substr(text.rfind('\n') + 1)) {
        if (c == ';') {
            parts.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    parts.push_back(part);
    return parts;
}

TEST(About, BuildUserMethodsAndDataState) {
    const Value about = H().Call("AboutQN", {});
    ASSERT_EQ(about.kind, Value::Kind::Str);
    EXPECT_EQ(about.str.rfind(u"Quennel\u00AE 6\n", 0), 0u);
    std::vector<std::string> parts = AboutParts();
    ASSERT_EQ(parts.size(), 6u);
    ASSERT_EQ(parts[0].size(), 6u + 14u);
    EXPECT_EQ(parts[0].substr(0, 6), "Build ");
    for (char c : parts[0].substr(6)) EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(c)));
    EXPECT_EQ(parts[1], "demo-user");
    EXPECT_EQ(parts[2], "3");
    EXPECT_EQ(parts[3], "3");
    EXPECT_EQ(parts[5], "0");  // the local directory is the service's
    const double local = std::stod(parts[4]);
    EXPECT_GT(local, 40000);

    // The service reports another version: the directory is refreshed.
    ASSERT_EQ(H().ServiceControl(R"(next op=version status=200 body={"data":"AQAAAAAAAAA=","timestamp":0,"type":0})"),
              "ok");
    parts = AboutParts();
    EXPECT_EQ(parts[5], "1");
    EXPECT_GE(std::stod(parts[4]), local);
    EXPECT_EQ(AboutParts()[5], "0");

    // No version from the service.
    ASSERT_EQ(H().ServiceControl(R"(next op=version status=200 body={"data":"AAAAAAAAAAA=","timestamp":0,"type":0})"),
              "ok");
    parts = AboutParts();
    EXPECT_EQ(parts[5], "2");
}

TEST(UserName, EntriesOfTheSignedInUser) {
    EXPECT_EQ(H().Call("qnUserName", {N(0)}), T("demo-user"));
    EXPECT_EQ(H().Call("qnUserName", {}), T("demo-user"));
    EXPECT_EQ(H().Call("qnUserName", {N(1)}), T("Demo User"));
    EXPECT_EQ(H().Call("qnUserName", {N(4)}), T("demo-user"));  // an entry the log-in did not give
    EXPECT_EQ(H().Call("qnUserName", {N(5)}), E(xlerrValue));
}

TEST(Rand, UniformInTheUnitIntervalAndNewAtEveryRecalculation) {
    std::set<double> seen;
    for (int i = 0; i < 20000; ++i) {
        const Value r = H().Call("qnRand", {});
        ASSERT_EQ(r.kind, Value::Kind::Num);
        ASSERT_GE(r.num, 0.0);
        ASSERT_LT(r.num, 1.0);
        seen.insert(r.num);
    }
    EXPECT_GT(seen.size(), 19990u);
    const double mean = [&] {
        double sum = 0;
        for (double v : seen) sum += v;
        return sum / static_cast<double>(seen.size());
    }();
    EXPECT_NEAR(mean, 0.5, 0.01);

    qn::host::FormulaSheet sheet(H().Host());
    const Value first = sheet.Enter(30, 0, "qnRand", {});
    sheet.Enter(30, 1, "qnUniqueID", {N(1)});
    EXPECT_EQ(sheet.Recalculate(), 1);  // only the volatile one
    EXPECT_NE(sheet.ValueAt(30, 0), first);
    EXPECT_EQ(sheet.Calculations(30, 0), 2);
    EXPECT_EQ(sheet.Calculations(30, 1), 1);
}

}  // namespace
