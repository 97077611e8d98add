// The sample items of the stand-in data service decode with the store's own
// readers: the table records, the stored expression, the array groups and
// the stored interest series.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "tools/dataservice/test_fixture.h"
#include "runtime/text.h"
#include "tables/expression/expression_evaluator.h"
#include "tables/expression/expression_parser.h"
#include "tables/generational_array.h"
#include "tables/pools.h"
#include "tables/table_record.h"
#include "tools/dataservice/item_store.h"

namespace {

namespace fs = std::filesystem;

double Makeham(int age) {
    if (age >= 120) return 1.0;
    return 1.0 - std::exp(-0.00022 - 0.0000027 * std::pow(1.124, age) * 0.124 / std::log(1.124));
}

template <class T> T At(const std::vector<std::uint8_t>& b, std::size_t offset) {
    T v;
    std::memcpy(&v, b.data() + offset, sizeof v);
    return v;
}

class SampleItems : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        folder_ = new fs::path(fs::temp_directory_path() / ("qn-samples-" + std::to_string(::getpid())));
        fs::remove_all(*folder_);
        const fs::path script = qn::standin::testing::SamplesScript();
        const std::string command = "python3 '" + script.string() + "' '" + folder_->string() + "'";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }
    static void TearDownTestSuite() {
        fs::remove_all(*folder_);
        delete folder_;
    }
    static qn::standin::Item Read(const char* name) {
        qn::standin::ItemStore store(*folder_);
        auto item = store.Read(name);
        EXPECT_TRUE(item.has_value()) << name;
        return item ? *item : qn::standin::Item{};
    }
    static fs::path* folder_;
};
fs::path* SampleItems::folder_ = nullptr;

TEST_F(SampleItems, UltimateTableIsMakehamWithTitleAsName) {
    const auto item = Read("standard  ULTIMATE life table");
    EXPECT_EQ(item.type, 2644);
    EXPECT_EQ(item.body.size() % 2, 0u);
    EXPECT_EQ(At<std::uint32_t>(item.body, 36), item.body.size());
    qnItemHeader header(item.body);
    ASSERT_TRUE(header.IsValid());
    EXPECT_EQ(std::u16string(header.GetTitle()), u"Standard Ultimate Life Table");
    EXPECT_EQ(header.GetRecordKind(), 1);
    auto table = qnMakeTableFromRecord(item.body);
    ASSERT_TRUE(table);
    EXPECT_EQ(table->GetDimension(), 1);
    EXPECT_EQ(table->FirstAge(), 20);
    EXPECT_EQ(table->LastAge(), 120);
    for (int age : {20, 65, 100, 119}) EXPECT_NEAR(table->Value(static_cast<std::int16_t>(age)), Makeham(age), 1e-15);
    EXPECT_EQ(table->Value(120), 1.0);
}

TEST_F(SampleItems, SelectTableHasTwoYearSelectPeriod) {
    const auto item = Read("Standard Select Life Table");
    auto table = qnMakeTableFromRecord(item.body);
    ASSERT_TRUE(table);
    ASSERT_EQ(table->GetDimension(), 2);
    EXPECT_NEAR(table->ValueAt(50, 0), 0.81 * Makeham(50), 1e-15);
    EXPECT_NEAR(table->ValueAt(50, 1), 0.9 * Makeham(51), 1e-15);
    EXPECT_NEAR(table->ValueAt(50, 2), Makeham(52), 1e-15);
}

TEST_F(SampleItems, ScaleAndStoredExpression) {
    const auto scale = Read("Sample Improvement Scale");
    EXPECT_EQ(scale.type, 19186);
    EXPECT_EQ(At<std::uint32_t>(scale.body, 0), 84722u);  // a one-axis scale
    auto s = qnMakeTableFromRecord(scale.body);
    ASSERT_TRUE(s);
    EXPECT_DOUBLE_EQ(s->Value(60), 0.02);
    EXPECT_DOUBLE_EQ(s->Value(85), 0.01);

    const auto expression = Read("Standard Generational Table");
    EXPECT_EQ(expression.type, 2644);
    qnItemHeader header(expression.body);
    ASSERT_TRUE(header.IsValid());
    EXPECT_EQ(header.GetRecordKind(), 3);
    qnMacroParser parser;
    parser.Parse(header.GetExpression());
    EXPECT_FALSE(parser.Failed());
}

TEST_F(SampleItems, ArrayGroupsHoldThePublicFigures) {
    struct Case {
        const char* group;
        const char16_t* array;
        int year;
        double value;
    } cases[] = {
        {"US Social Security Rates", u"Social Security COLA", 2022, 0.087},
        {"US Social Security Rates", u"National Average Wage Index", 2020, 55628.60},
        {"US Social Security Rates", u"Maximum Taxable Wage Base", 2024, 168600},
        {"US Annual Pension Limits", u"Compensation Limit", 2024, 345000},
        {"US Annual Pension Limits", u"Defined Benefit Dollar Limit", 2023, 265000},
        {"US Annual Pension Limits", u"Defined Contribution Dollar Limit", 2025, 70000},
        {"US Annual Pension Limits", u"Elective Deferral Limit", 2019, 19000},
        {"US Annual Pension Limits", u"Elective Deferral Limit SIMPLE", 2023, 15500},
        {"US Annual Pension Limits", u"Elective Deferral Catchup Limit", 2002, 1000},
        {"US Annual Pension Limits", u"Elective Deferral Catchup Limit SIMPLE", 2015, 3000},
    };
    for (const auto& c : cases) {
        const auto item = Read(c.group);
        EXPECT_EQ(item.type, 29989);
        qnArrayGroup group(qnRecordBytes(item.body));
        ASSERT_FALSE(group.IsInvalid()) << c.group;
        EXPECT_EQ(qnUtf16ToUtf8(group.GetTitle()), c.group);
        const qnArrayHandle* array = group.FindArray(c.array);
        ASSERT_NE(array, nullptr) << qnUtf16ToUtf8(c.array);
        ASSERT_GE(c.year, array->GetFirstYear());
        ASSERT_LE(c.year, array->GetLastYear());
        EXPECT_DOUBLE_EQ(array->GetValues()[c.year - array->GetFirstYear()], c.value) << qnUtf16ToUtf8(c.array);
        EXPECT_NE(std::u16string(array->GetPublishedReference()), u"");
    }
}

TEST_F(SampleItems, InterestSeriesHoldsMonthlyPreparedCurves) {
    const auto item = Read("Sample Yield Curve");
    EXPECT_EQ(item.type, 3803);
    ASSERT_GE(item.body.size(), 4u);
    EXPECT_EQ(std::memcmp(item.body.data(), "QNSR", 4), 0);
    std::size_t at = 4;
    for (int i = 0; i < 5; ++i) {  // five counted texts
        ASSERT_LE(at + 4, item.body.size());
        at += 4 + 2 * At<std::uint32_t>(item.body, at) + 2;
    }
    ASSERT_LE(at + 24, item.body.size());
    EXPECT_EQ(At<std::uint16_t>(item.body, at), 128);      // epoch length
    EXPECT_EQ(At<std::int32_t>(item.body, at + 4), 43101);  // 1 January 2018
    const auto count = At<std::uint32_t>(item.body, at + 20);
    EXPECT_EQ(count, 60u);
    at += 24;
    for (std::uint32_t i = 0; i < count; ++i) {
        ASSERT_LE(at + 8, item.body.size());
        const auto key = At<std::int32_t>(item.body, at);
        const auto length = At<std::uint32_t>(item.body, at + 4);
        ASSERT_LE(at + 8 + length, item.body.size());
        const std::vector<std::uint8_t> record(item.body.begin() + at + 8, item.body.begin() + at + 8 + length);
        EXPECT_EQ(At<std::int32_t>(record, 4), key);
        const auto segments = At<std::uint16_t>(record, 12);
        EXPECT_EQ(At<std::uint32_t>(record, 0), 16u + 32u * segments);
        EXPECT_EQ(length, 16u + 32u * segments);
        // The terminal segment: origin 0, factor 1, from-time 0.
        EXPECT_EQ(At<double>(record, 16 + 32 * (segments - 1)), 0.0);
        EXPECT_EQ(At<double>(record, 16 + 32 * (segments - 1) + 16), 1.0);
        at += 8 + length;
    }
    EXPECT_EQ(at, item.body.size());
}

}  // namespace
