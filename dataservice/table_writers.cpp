#include "dataservice/table_writers.h"

#include <string>

#include "dataservice/connection.h"
#include "tables/expression/expression_parser.h"

namespace {

// Checks the name, sends on a connection of its own and answers whether the
// service accepted it.
template <class Send> bool WriteItem(const char16_t* name, Send send) {
    if (name == nullptr) return false;
    std::u16string checked;
    if (!qnCheckItemName(name, checked)) return false;
    qnConnectionLease lease;
    if (!lease.connection) return false;
    if (!send(*lease.connection, checked)) return false;
    return lease.connection->ReplyStatus() == 0;
}

}  // namespace

bool qnStoreArrayGroup(const char16_t* name, const std::uint8_t* record, std::uint32_t length) {
    if (record == nullptr) return false;
    return WriteItem(name, [&](qnConnection& c, const std::u16string& checked) {
        return c.WriteArrayGroup(checked.c_str(), record, length);
    });
}

bool qnWriteMortalityTable(const qnRecordTexts& texts, std::int16_t kind, std::int16_t year, std::int16_t gender,
                           std::int16_t firstAge, std::int16_t lastAge, const double* values) {
    return WriteItem(texts.name, [&](qnConnection& c, const std::u16string& checked) {
        qnRecordTexts t = texts;
        t.name = checked.c_str();
        return c.WriteMortalityTable(t, kind, year, gender, firstAge, lastAge, values);
    });
}

bool qnWriteSelectMortalityTable(const qnRecordTexts& texts, std::int16_t kind, std::int16_t year,
                                 std::int16_t gender, std::int16_t firstAge, std::int16_t lastAge,
                                 const double* ultimateValues, std::int16_t firstSelectAge,
                                 std::int16_t lastSelectAge, const std::int16_t* selectLengths,
                                 const double* selectValues) {
    return WriteItem(texts.name, [&](qnConnection& c, const std::u16string& checked) {
        qnRecordTexts t = texts;
        t.name = checked.c_str();
        return c.WriteSelectMortalityTable(t, kind, year, gender, firstAge, lastAge, ultimateValues,
                                           firstSelectAge, lastSelectAge, selectLengths, selectValues);
    });
}

bool qnWriteProjectionScale(const qnRecordTexts& texts, std::int16_t year, std::int16_t gender,
                            std::int16_t firstAge, std::int16_t lastAge, const double* values) {
    return WriteItem(texts.name, [&](qnConnection& c, const std::u16string& checked) {
        qnRecordTexts t = texts;
        t.name = checked.c_str();
        return c.WriteProjectionScale(t, year, gender, firstAge, lastAge, values);
    });
}

bool qnWriteProjectionScale2D(const qnRecordTexts& texts, std::int16_t year, std::int16_t gender,
                              std::int16_t firstAge, std::int16_t lastAge, std::int16_t firstYear,
                              std::int16_t lastYear, const double* values, const qnScaleExtension* extension) {
    return WriteItem(texts.name, [&](qnConnection& c, const std::u16string& checked) {
        qnRecordTexts t = texts;
        t.name = checked.c_str();
        return c.WriteProjectionScale2D(t, year, gender, firstAge, lastAge, firstYear, lastYear, values, extension);
    });
}

