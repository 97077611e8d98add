#pragma once
// The table record: how tables travel between the data service and the
// store. A 40-byte common head (kind, dimension, year, gender, time stamp,
// five text offsets, total length), a part by dimension (1 ultimate or
// one-axis scale, 2 select-and-ultimate, 3 stored expression, 5 two-axis
// scale) and five NUL-terminated UTF-16 texts. All integers little-endian.
//
// Records come from the network: every offset, count and length is checked
// against the record's size before it is used.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tables/array_type.h"
#include "tables/scales.h"

using qnRecordBytes = std::span<const std::uint8_t>;

inline constexpr std::size_t qnRecordHeadBytes = 40;
inline constexpr int qnRecordTextCount = 5;  // Title, Description, Comments, Published reference, Created by

// Everything of a record except the table data.
struct qnTableRecordInfo {
    std::int16_t kind = 0;
    std::int16_t dimension = 0;
    std::int16_t year = 0;
    std::int16_t gender = 0;
    std::int64_t timeStamp = 0;
    std::u16string texts[qnRecordTextCount];
    std::u16string expression;  // dimension 3 only
};

// Reads the head and the texts (and the expression of a dimension-3
// record). False when the record is shorter than its head, or a text offset
// lies outside it or its text has no 0 unit inside the record.
bool qnReadTableRecordInfo(qnRecordBytes record, qnTableRecordInfo& info);

// The describing fields and texts of an item.
class qnItemHeader {
public:
    qnItemHeader() = default;  // empty and invalid
    explicit qnItemHeader(qnRecordBytes record) { ReadFromRecord(record); }
    qnItemHeader(const qnItemHeader&) = default;
    qnItemHeader& operator=(const qnItemHeader&) = default;

    // Valid for record kinds 1, 2 and 3 with well-formed texts; any other
    // record (a two-axis scale included) leaves the header invalid.
    bool ReadFromRecord(qnRecordBytes record);
    // A header of a table computed from an expression; never null.
    static std::unique_ptr<qnItemHeader> MakeDynamic(std::int16_t kind, std::u16string_view expression);
    void SetDynamic(std::int16_t kind, std::u16string_view expression);
    // All numbers 0, every text empty, invalid.
    void Clear();
    // The process-wide empty header.
    static const qnItemHeader& Empty();

    bool IsValid() const { return valid_; }
    // On an invalid header the texts read as the (empty) expression field.
    const char16_t* GetTitle() const { return Text(0); }
    const char16_t* GetDescription() const { return Text(1); }
    const char16_t* GetComments() const { return Text(2); }
    const char16_t* GetPublishedReference() const { return Text(3); }
    const char16_t* GetCreatedBy() const { return Text(4); }
    const char16_t* GetExpression() const { return expression_.c_str(); }
    std::int16_t GetRecordKind() const { return recordKind_; }
    std::int16_t GetTableType() const { return tableKind_; }
    std::int16_t GetGender() const { return gender_; }
    std::int64_t GetTimeStamp() const { return timeStamp_; }
    std::int16_t GetTableYear() const { return valid_ ? year_ : 0; }
    void SetRecordKind(std::int16_t k) { recordKind_ = k; }
    void SetGender(std::int16_t g) { gender_ = g; }
    void SetTimeStamp(std::int64_t t) { timeStamp_ = t; }
    void SetTableYear(std::int16_t y) { year_ = y; }

private:
    const char16_t* Text(int i) const { return valid_ ? texts_[i].c_str() : expression_.c_str(); }

    std::int16_t tableKind_ = 0;
    std::int16_t recordKind_ = 0;
    std::int16_t year_ = 0;
    std::int16_t gender_ = 0;
    std::int64_t timeStamp_ = 0;
    std::u16string expression_;
    std::u16string texts_[qnRecordTextCount];
    bool valid_ = false;
};

// Builds the table a record holds: dimension 1 a qnUltimateArray, 2 a
// qnSelectandUltimateArray, 5 a qnScale2D, with the record's kind, year and
// gender and unset fills. An empty record gives null. Any other dimension,
// and a record whose ranges, counts or offsets do not fit inside it, throws
// 0xF000.
std::unique_ptr<qnArrayType> qnMakeTableFromRecord(qnRecordBytes record);

// ---------------------------------------------------------------- writers
// Each builds a complete record body or refuses (false, body untouched).
// Texts: name, description, comments, published reference, created by;
// null texts other than the name read as empty.
struct qnRecordTexts {
    const char16_t* name = nullptr;
    const char16_t* description = nullptr;
    const char16_t* comments = nullptr;
    const char16_t* publishedReference = nullptr;
    const char16_t* createdBy = nullptr;
};

// Decrement tables: the name is 1 to 58 characters and does not start with a
// blank; kind has every bit of 0x0A54; ages 0..150 with at least four ages,
// select ages 0..150 with at least two.
bool qnBuildMortalityRecord(const qnRecordTexts& texts, std::int16_t kind, std::int16_t year, std::int16_t gender,
                            std::int16_t firstAge, std::int16_t lastAge, const double* rates,
                            std::int64_t timeStamp, std::vector<std::uint8_t>& body);
// Select rates run issue age by issue age, selectLengths[k] values each.
bool qnBuildSelectMortalityRecord(const qnRecordTexts& texts, std::int16_t kind, std::int16_t year,
                                  std::int16_t gender, std::int16_t firstAge, std::int16_t lastAge,
                                  const double* ultimateRates, std::int16_t firstSelectAge,
                                  std::int16_t lastSelectAge, const double* selectRates,
                                  const std::int16_t* selectLengths, std::int64_t timeStamp,
                                  std::vector<std::uint8_t>& body);
// Scales: ages 0..150, last age not below the first (and last year not
// below the first for a two-axis scale).
bool qnBuildScaleRecord(const qnRecordTexts& texts, std::int16_t year, std::int16_t gender, std::int16_t firstAge,
                        std::int16_t lastAge, const double* rates, std::int64_t timeStamp,
                        std::vector<std::uint8_t>& body);
bool qnBuildScale2DRecord(const qnRecordTexts& texts, std::int16_t year, std::int16_t gender,
                          std::int16_t firstAge, std::int16_t lastAge, std::int16_t firstYear,
                          std::int16_t lastYear, const qnScaleExtension* extension, const double* rates,
                          std::int64_t timeStamp, std::vector<std::uint8_t>& body);
bool qnBuildExpressionRecord(const qnRecordTexts& texts, std::int16_t kind, std::int16_t year,
                             std::int16_t gender, std::u16string_view expression, std::int64_t timeStamp,
                             std::vector<std::uint8_t>& body);

// Encodes a table object (dimension 1, 2 or 5) with the given head and
// texts; the exact inverse of qnMakeTableFromRecord and
// qnReadTableRecordInfo. False for other dimensions.
bool qnEncodeTableRecord(const qnArrayType& table, const qnTableRecordInfo& info,
                         std::vector<std::uint8_t>& body);
