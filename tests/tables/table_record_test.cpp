// Table records: building, decoding, re-encoding, and refusing broken ones.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "code_of.h"
#include "platform/win/clock.h"
#include "tables/table_record.h"
#include "tables/ultimate_array.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

const qnRecordTexts kTexts{u"Sample 2012", u"A sample table", u"Made for tests", u"Makeham law", u"tests"};
const double kRates[] = {0.001, 0.002, 0.003, 0.004, 0.005, 0.006};
const std::int64_t kStamp = 1767225600123LL;

std::uint32_t Word(const Bytes& b, std::size_t at) {
    std::uint32_t v;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}

void PutWord(Bytes& b, std::size_t at, std::uint32_t v) { std::memcpy(b.data() + at, &v, 4); }

struct Kind {
    const char* name;
    std::function<bool(Bytes&)> build;
    std::int16_t dimension;
};

std::vector<Kind> Kinds() {
    return {
        {"ultimate", [](Bytes& b) { return qnBuildMortalityRecord(kTexts, 2644, 2012, 1, 20, 23, kRates, kStamp, b); }, 1},
        {"select",
         [](Bytes& b) {
             static const std::int16_t lengths[] = {2, 1, 0, 3};
             static const double select[] = {0.0001, 0.0002, 0.0003, 0.0004, 0.0005, 0.0006};
             return qnBuildSelectMortalityRecord(kTexts, 2646, 2000, 2, 20, 25, kRates, 20, 23, select, lengths,
                                                 kStamp, b);
         },
         2},
        {"one-axis scale", [](Bytes& b) { return qnBuildScaleRecord(kTexts, 2000, 0, 60, 62, kRates, kStamp, b); }, 1},
        {"two-axis scale",
         [](Bytes& b) {
             const qnScaleExtension e{1, 7, 9, 0.25};
             return qnBuildScale2DRecord(kTexts, 2000, 0, 60, 61, 2010, 2012, &e, kRates, kStamp, b);
         },
         5},
    };
}

TEST(TableRecord, EveryKindDecodesAndEncodesBitExact) {
    for (const Kind& k : Kinds()) {
        Bytes record;
        ASSERT_TRUE(k.build(record)) << k.name;
        EXPECT_EQ(Word(record, 36), record.size()) << k.name;
        qnTableRecordInfo info;
        ASSERT_TRUE(qnReadTableRecordInfo(record, info)) << k.name;
        EXPECT_EQ(info.texts[0], u"Sample 2012") << k.name;
        EXPECT_EQ(info.texts[3], u"Makeham law") << k.name;
        EXPECT_EQ(info.timeStamp, kStamp) << k.name;
        auto table = qnMakeTableFromRecord(record);
        ASSERT_NE(table, nullptr) << k.name;
        EXPECT_EQ(table->GetDimension(), k.dimension) << k.name;
        EXPECT_EQ(table->RawLowAgeFill(), qnFillUnset) << k.name;
        Bytes again;
        ASSERT_TRUE(qnEncodeTableRecord(*table, info, again)) << k.name;
        EXPECT_EQ(again, record) << k.name;
    }
}

TEST(TableRecord, FirstWordsAndFieldsOfTheKinds) {
    Bytes b;
    ASSERT_TRUE(qnBuildScaleRecord(kTexts, 2000, 0, 60, 62, kRates, kStamp, b));
    EXPECT_EQ(Word(b, 0), 84722u);
    ASSERT_TRUE(qnBuildScale2DRecord(kTexts, 2000, 0, 60, 61, 2010, 2012, nullptr, kRates, kStamp, b));
    EXPECT_EQ(Word(b, 0), 346866u);
    std::int16_t absent[4];
    std::memcpy(absent, b.data() + 48, 8);
    EXPECT_EQ(absent[0], 0);
    EXPECT_EQ(absent[1], -1);
    EXPECT_EQ(absent[2], -1);

    ASSERT_TRUE(qnBuildMortalityRecord(kTexts, 2644, 2012, 1, 20, 23, kRates, kStamp, b));
    EXPECT_EQ(Word(b, 16), 48u + 4 * 8);  // the title follows the values
    auto t = qnMakeTableFromRecord(b);
    EXPECT_EQ(t->GetKind(), 2644);
    EXPECT_EQ(t->GetYear(), 2012);
    EXPECT_EQ(t->GetGender(), 1);
    EXPECT_EQ(t->FirstAge(), 20);
    EXPECT_EQ(t->LastAge(), 23);
    EXPECT_EQ(t->Value(23), 0.004);
    const qnItemHeader h(b);
    EXPECT_TRUE(h.IsValid());
    EXPECT_EQ(h.GetTableYear(), 2012);
    EXPECT_EQ(h.GetRecordKind(), 1);
    EXPECT_EQ(std::u16string(h.GetExpression()), u"");
    EXPECT_EQ(std::u16string(h.GetTitle()), u"Sample 2012");
}

TEST(TableRecord, StoredExpressionsAndTwoAxisHeaders) {
    Bytes b;
    ASSERT_TRUE(qnBuildExpressionRecord(kTexts, 2644, 0, 2, u"base 2012 * 0.9", kStamp, b));
    const qnItemHeader h(b);
    EXPECT_TRUE(h.IsValid());
    EXPECT_EQ(std::u16string(h.GetExpression()), u"base 2012 * 0.9");
    EXPECT_EQ(std::u16string(h.GetTitle()), u"Sample 2012");
    EXPECT_EQ(h.GetRecordKind(), 3);
    EXPECT_EQ(CodeOf([&] { qnMakeTableFromRecord(b); }), qnErrRecordDimension);

    ASSERT_TRUE(qnBuildScale2DRecord(kTexts, 2000, 0, 60, 61, 2010, 2012, nullptr, kRates, kStamp, b));
    const qnItemHeader s(b);
    EXPECT_FALSE(s.IsValid());
    EXPECT_EQ(std::u16string(s.GetTitle()), u"");
    EXPECT_EQ(s.GetTableYear(), 0);
    EXPECT_EQ(qnMakeTableFromRecord({}), nullptr);
}

TEST(TableRecord, DynamicHeaders) {
    qn::win::ManualClock clock(1767225600000LL);
    qn::win::ScopedClock scoped(clock);
    auto h = qnItemHeader::MakeDynamic(2644, u"a + b");
    EXPECT_TRUE(h->IsValid());
    EXPECT_EQ(h->GetRecordKind(), 3);
    EXPECT_EQ(h->GetGender(), 0);
    EXPECT_EQ(h->GetTableYear(), 0);
    EXPECT_EQ(h->GetTimeStamp(), 1767225600000LL);
    EXPECT_EQ(std::u16string(h->GetTitle()), u"a + b");
    EXPECT_EQ(std::u16string(h->GetExpression()), u"a + b");
    EXPECT_EQ(std::u16string(h->GetComments()), u"Table created dynamically by Quennel");
    EXPECT_EQ(std::u16string(h->GetCreatedBy()), u"Quennel Macro Processor");
    EXPECT_FALSE(qnItemHeader::Empty().IsValid());
}

TEST(TableRecord, TruncatedRecordsAreRefused) {
    for (const Kind& k : Kinds()) {
        Bytes record;
        ASSERT_TRUE(k.build(record));
        const std::size_t textsAt = Word(record, 16);
        // Every cut inside the head or the data is refused by the factory;
        // every cut at all leaves the header invalid.
        for (std::size_t cut : {std::size_t{1}, std::size_t{39}, std::size_t{45}, textsAt - 1}) {
            const Bytes shorter(record.begin(), record.begin() + static_cast<std::ptrdiff_t>(cut));
            EXPECT_EQ(CodeOf([&] { qnMakeTableFromRecord(shorter); }), qnErrRecordDimension) << k.name << cut;
            EXPECT_FALSE(qnItemHeader(shorter).IsValid()) << k.name << cut;
        }
        const Bytes noLastNul(record.begin(), record.end() - 2);
        qnTableRecordInfo info;
        EXPECT_FALSE(qnReadTableRecordInfo(noLastNul, info)) << k.name;
    }
}

TEST(TableRecord, OffsetsAndCountsPastTheEndAreRefused) {
    Bytes b;
    ASSERT_TRUE(qnBuildMortalityRecord(kTexts, 2644, 2012, 1, 20, 23, kRates, kStamp, b));
    Bytes badText = b;
    PutWord(badText, 24, static_cast<std::uint32_t>(b.size() + 100));
    EXPECT_FALSE(qnItemHeader(badText).IsValid());
    PutWord(badText, 24, 0xFFFFFFFEu);
    EXPECT_FALSE(qnItemHeader(badText).IsValid());

    Bytes badAges = b;
    const std::int16_t last = 3000;
    std::memcpy(badAges.data() + 42, &last, 2);
    EXPECT_EQ(CodeOf([&] { qnMakeTableFromRecord(badAges); }), qnErrRecordDimension);

    const std::int16_t lengths[] = {2, 1, 0, 3};
    const double select[] = {1, 2, 3, 4, 5, 6};
    ASSERT_TRUE(qnBuildSelectMortalityRecord(kTexts, 2644, 2000, 2, 20, 25, kRates, 20, 23, select, lengths,
                                             kStamp, b));
    const std::size_t offsetsAt = 56 + 8 * 6 + 8 * 6;
    Bytes badOffset = b;
    PutWord(badOffset, offsetsAt + 4 * 3, 5);  // 5 + 3 > 6 select values
    EXPECT_EQ(CodeOf([&] { qnMakeTableFromRecord(badOffset); }), qnErrRecordDimension);
    Bytes badCount = b;
    PutWord(badCount, 48, 0x7FFFFFFF);
    EXPECT_EQ(CodeOf([&] { qnMakeTableFromRecord(badCount); }), qnErrRecordDimension);

    Bytes noIssueAges = b;
    const std::int16_t firstSelect = 24;  // above the last select age 23
    std::memcpy(noIssueAges.data() + 44, &firstSelect, 2);
    EXPECT_EQ(CodeOf([&] { qnMakeTableFromRecord(noIssueAges); }), qnErrRecordDimension);

    Bytes badDimension = b;
    badDimension[2] = 4;
    EXPECT_EQ(CodeOf([&] { qnMakeTableFromRecord(badDimension); }), qnErrRecordDimension);
    EXPECT_FALSE(qnItemHeader(badDimension).IsValid());
}

TEST(TableRecord, WritersCheckTheirArguments) {
    Bytes b = {1, 2, 3};
    const qnRecordTexts blankName{u" x"};
    const qnRecordTexts longName{u"0123456789012345678901234567890123456789012345678901234567890"};
    EXPECT_FALSE(qnBuildMortalityRecord(kTexts, 2644, 2012, 1, 20, 22, kRates, kStamp, b));  // three ages
    EXPECT_TRUE(qnBuildMortalityRecord(kTexts, 2644, 2012, 1, 20, 23, kRates, kStamp, b));
    b = {1, 2, 3};
    EXPECT_FALSE(qnBuildMortalityRecord(kTexts, 15018, 2012, 1, 20, 23, kRates, kStamp, b));
    EXPECT_FALSE(qnBuildMortalityRecord(blankName, 2644, 2012, 1, 20, 23, kRates, kStamp, b));
    EXPECT_FALSE(qnBuildMortalityRecord(longName, 2644, 2012, 1, 20, 23, kRates, kStamp, b));
    EXPECT_FALSE(qnBuildMortalityRecord(kTexts, 2644, 2012, 1, 148, 151, kRates, kStamp, b));
    EXPECT_FALSE(qnBuildScaleRecord(kTexts, 2000, 0, 62, 60, kRates, kStamp, b));
    EXPECT_FALSE(qnBuildScale2DRecord(kTexts, 2000, 0, 61, 60, 2010, 2012, nullptr, kRates, kStamp, b));
    EXPECT_FALSE(qnBuildScale2DRecord(kTexts, 2000, 0, 60, 61, 2012, 2010, nullptr, kRates, kStamp, b));
    EXPECT_EQ(b, (Bytes{1, 2, 3}));  // refusals leave the body alone
    EXPECT_TRUE(qnBuildScaleRecord(kTexts, 2000, 0, 60, 60, kRates, kStamp, b));
}

}  // namespace
