// Table-administration exports: create decrement tables, improvement
// scales, interest series and array groups in the data service's library,
// add and remove a series' rates, and delete items. Each runs the set-up
// itself, answers 0 at once for a user who is not an administrator, checks
// what it sends, and answers 1 only when the service accepted the request.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "core/admin_access.h"
#include "dataservice/connection.h"
#include "platform/export.h"
#include "platform/entry/entry.h"
#include "tables/decrement_rates.h"
#include "tables/lookup_mortality.h"
#include "tables/series_store.h"
#include "tables/store_writes.h"
#include "dataservice/series_writers.h"
#include "dataservice/table_writers.h"

#include "runtime/rate_schedule.h"
#include "runtime/memory_pool.h"
#include "runtime/text.h"

#define QN_HAVE_CORE_TYPES
#include "include/quennex.h"

namespace qn::admin {
namespace {

constexpr std::int16_t kScaleRecordYear = 2000;
constexpr std::int32_t kTermStructureMaxCount = 511;
constexpr std::int32_t kTermStructureMaxKey = 131072;
constexpr std::int32_t kDatedRatesMaxCount = 8192;
constexpr std::uint32_t kDeleteRatesMaxCount = 65536;
// Added before truncating a serial date to its key, so that a date computed
// a hair below a whole day still lands on that day.
constexpr double kTermStructureEpsilon = 1e-14;
constexpr double kDatedRateEpsilon = 3.162315320785271e-10;

// Runs an administration body for an administrator; 0 for anyone else and
// when anything escapes the body.
template <class Body> std::int16_t AsAdministrator(Body&& body) noexcept {
    try {
        if (!IsAdministrator()) return 0;
        return body() ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

// The key of a serial date plus epsilon, or 0 (refused by every writer)
// when it lies outside 1 .. limit.
std::int32_t KeyOf(double date, double epsilon, std::int32_t limit) {
    const double shifted = date + epsilon;
    if (!(shifted >= 1.0 && shifted < static_cast<double>(limit) + 1.0)) return 0;
    return static_cast<std::int32_t>(std::trunc(shifted));
}

struct Texts {
    Texts(const char16_t* name, const char16_t* description, const char16_t* comments,
          const char16_t* publishedReference)
        : creator(CreatorName()) {
        record.name = name;
        record.description = description;
        record.comments = comments;
        record.publishedReference = publishedReference;
        record.createdBy = creator.c_str();
    }
    std::u16string creator;
    qnRecordTexts record;
};

// A name the service takes as given. It reads a surrogate without its
// partner as U+FFFD: an item written under such a name could never be read
// under it, and a deletion would remove the item stored under the replaced
// name.
bool StorableName(const char16_t* name) { return name != nullptr && !qnHasUnpairedSurrogate(name); }

// A name under which an item may be written: the rule the table commands
// apply on the sheet (qnCheckNewItemName), so that a name refused there is
// refused here, before anything is sent.
bool NewItemName(const char16_t* name) { return name != nullptr && qnIsNewItemName(name); }

// Ages a table's rates may be read for at all; the record builder checks
// the table's own ranges.
bool DecrementAgesInRange(std::int16_t first, std::int16_t last) { return first >= 0 && last <= 150 && last >= first; }

// The four decrements a stored table can be: other kinds with the decrement
// bits would be stored as a table that no read takes back.
bool IsNamedDecrement(std::int16_t kind) {
    return kind == qnKindMortality || kind == qnKindRetirement || kind == qnKindTermination ||
           kind == qnKindDisability;
}

// Count names one after another, each ending in its 0, all of them storable.
bool StorableNames(const char16_t* names, std::int32_t count) {
    if (names == nullptr || count < 1) return false;
    for (std::int32_t i = 0; i < count; ++i, names += std::char_traits<char16_t>::length(names) + 1)
        if (!StorableName(names)) return false;
    return true;
}

// Count names one after another, each ending in its 0, as the service is
// sent them: each without the blanks at its ends, as every call that takes
// a name trims it. Empty when a name is then empty or too long.
std::u16string TrimmedNames(const char16_t* names, std::int32_t count) {
    std::u16string list;
    for (std::int32_t i = 0; i < count; ++i) {
        const std::u16string_view text(names);
        names += text.size() + 1;
        const std::u16string_view name = qnTrimItemName(text);
        if (name.empty() || name.size() > qnItemNameLimit) return {};
        list.append(name);
        list.push_back(u'\0');
    }
    return list;
}

// Calls `use` on each name of a list of names each ending in its 0.
template <class Use> void ForEachName(const std::u16string& names, Use use) {
    for (const char16_t* name = names.c_str(); name != names.c_str() + names.size();
         name += std::char_traits<char16_t>::length(name) + 1)
        use(name);
}

// A name as it is sent: without the blanks at its ends.
std::u16string SentName(const char16_t* name) { return std::u16string(qnTrimItemName(name)); }

// The record with its title (its first text) without the blanks at its
// ends, as every name is sent; the units left over are zero. A record whose
// title does not lie inside it is left as it is (the service refuses it).
std::vector<std::uint8_t> WithTrimmedTitle(const std::uint8_t* record, std::int32_t length) {
    std::vector<std::uint8_t> copy(record, record + length);
    constexpr std::size_t kTitleOffsetAt = 32;
    if (copy.size() < kTitleOffsetAt + 4) return copy;
    std::uint32_t at, units;
    std::memcpy(&at, copy.data() + kTitleOffsetAt, 4);
    if (std::uint64_t{at} + 4 > copy.size()) return copy;
    std::memcpy(&units, copy.data() + at, 4);
    if (std::uint64_t{at} + 4 + 2 * std::uint64_t{units} > copy.size()) return copy;
    std::u16string title(units, u'\0');
    std::memcpy(title.data(), copy.data() + at + 4, 2 * std::size_t{units});
    const std::u16string_view trimmed = qnTrimItemName(title);
    const auto kept = static_cast<std::uint32_t>(trimmed.size());
    std::memcpy(copy.data() + at, &kept, 4);
    std::memmove(copy.data() + at + 4, trimmed.data(), 2 * trimmed.size());
    std::memset(copy.data() + at + 4 + 2 * trimmed.size(), 0, 2 * (std::size_t{units} - trimmed.size()));
    return copy;
}

bool AddTermStructure(const char16_t* name, double date, std::int32_t count, const double* pairs) {
    if (count < 1 || count > kTermStructureMaxCount) return false;
    const std::int32_t key = KeyOf(date, kTermStructureEpsilon, kTermStructureMaxKey);
    if (key == 0) return false;
    // The builder reads the pairs as its type 2 and leaves them unchanged.
    return qnWriteRateSeriesToServer(name, key, pairs, static_cast<std::uint16_t>(count), 2);
}

bool AddDatedRates(const char16_t* name, std::int32_t count, const double* pairs) {
    if (count < 1 || count > kDatedRatesMaxCount) return false;
    std::vector<qnSeriesListEntry> entries(static_cast<std::size_t>(count));
    for (std::int32_t i = 0; i < count; ++i) {
        qnSeriesListEntry& e = entries[static_cast<std::size_t>(i)];
        e.reserved = pairs[2 * i + 1];
        e.key = KeyOf(pairs[2 * i], kDatedRateEpsilon, qnSeriesMaxKey);
        e.count = 1;
        e.type = 1;
        e.values = &e.reserved;
    }
    return qnWriteSeriesListToServer(name, count, entries.data());
}

}  // namespace
}  // namespace qn::admin

using namespace qn::admin;

QN_C_EXPORT(qnHasAdminRights, 0)() {
    try {
        return IsAdministrator() ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

QN_C_EXPORT(qnCreateTable, 0)
(const char16_t* Name, const char16_t* Description, const char16_t* Comments, const char16_t* PublishedReference,
 std::int16_t Kind, std::int16_t Year, std::int16_t Gender, std::int16_t FirstAge, std::int16_t LastAge,
 const double* Rates, std::int16_t FirstSelectAge, std::int16_t LastSelectAge, const double* SelectRates,
 const std::int16_t* SelectLengths) {
    return AsAdministrator([&] {
        if (Rates == nullptr || !IsNamedDecrement(Kind) || !NewItemName(Name)) return false;
        const Texts texts(Name, Description, Comments, PublishedReference);
        const bool ultimate =
            FirstSelectAge < 0 && LastSelectAge < 0 && SelectRates == nullptr && SelectLengths == nullptr;
        // The rates the sheet command refuses are refused here alike.
        if (!DecrementAgesInRange(FirstAge, LastAge) ||
            (!ultimate && (SelectLengths == nullptr || !DecrementAgesInRange(FirstSelectAge, LastSelectAge))) ||
            !qnDecrementRatesOk(Kind, FirstAge, LastAge, Rates, FirstSelectAge, LastSelectAge,
                                ultimate ? nullptr : SelectLengths, SelectRates))
            return false;
        const qnStoreWrite write(SentName(Name));
        if (ultimate) return qnWriteMortalityTable(texts.record, Kind, Year, Gender, FirstAge, LastAge, Rates);
        return qnWriteSelectMortalityTable(texts.record, Kind, Year, Gender, FirstAge, LastAge, Rates, FirstSelectAge,
                                           LastSelectAge, SelectLengths, SelectRates);
    });
}

QN_C_EXPORT(qnCreateProjectionScale, 0)
(const char16_t* Name, const char16_t* Description, const char16_t* Comments, const char16_t* PublishedReference,
 std::int16_t Type, std::int16_t Gender, std::uint8_t OptionalFlag, std::int16_t OptionalFirst,
 std::int16_t OptionalSecond, double OptionalThird, std::int16_t FirstAge, std::int16_t LastAge, std::int16_t FirstYear,
 std::int16_t LastYear, const double* Rates) {
    return AsAdministrator([&] {
        if (Rates == nullptr || (Type != 1 && Type != 2) || !NewItemName(Name)) return false;
        const Texts texts(Name, Description, Comments, PublishedReference);
        const qnStoreWrite write(SentName(Name));
        if (Type == 1) return qnWriteProjectionScale(texts.record, kScaleRecordYear, Gender, FirstAge, LastAge, Rates);
        const qnScaleExtension optional{OptionalFlag, OptionalFirst, OptionalSecond, OptionalThird};
        return qnWriteProjectionScale2D(texts.record, kScaleRecordYear, Gender, FirstAge, LastAge, FirstYear, LastYear,
                                        Rates, &optional);
    });
}

QN_C_EXPORT(qnCreateSeries, 0)
(const char16_t* Name, const char16_t* Description, const char16_t* Comments, const char16_t* PublishedReference,
 std::int32_t EarliestDate, std::int32_t LatestDate, std::int16_t AverageRatesPerEntry,
 std::int16_t DaysBetweenEntries) {
    return AsAdministrator([&] {
        if (!NewItemName(Name)) return false;
        const std::u16string creator = CreatorName();
        return qnCreateInterestSeries(SentName(Name).c_str(), Description, Comments, PublishedReference,
                                      creator.c_str(), static_cast<std::uint16_t>(DaysBetweenEntries),
                                      static_cast<std::uint16_t>(AverageRatesPerEntry), EarliestDate, LatestDate);
    });
}

QN_C_EXPORT(qnAddRatesToSeries, 0)(const char16_t* Name, double Date, std::int32_t Count, const double* Rates) {
    return AsAdministrator([&] {
        if (!NewItemName(Name) || Rates == nullptr || std::isnan(Date)) return false;
        const std::u16string name = SentName(Name);
        return Date != 0.0 ? AddTermStructure(name.c_str(), Date, Count, Rates)
                           : AddDatedRates(name.c_str(), Count, Rates);
    });
}

QN_C_EXPORT(qnDeleteRatesFromSeries, 0)(const char16_t* Name, std::uint32_t Count, const std::int32_t* Keys) {
    return AsAdministrator([&] {
        if (Name == nullptr || Count < 1 || Count > kDeleteRatesMaxCount) return false;
        return qnRemoveRatesFromSeries(SentName(Name).c_str(), static_cast<std::int32_t>(Count), Keys);
    });
}

QN_C_EXPORT(qnDeleteNames, 0)(const char16_t* Names, std::int32_t Count) {
    return AsAdministrator([&] {
        if (!StorableNames(Names, Count)) return false;
        const std::u16string names = TrimmedNames(Names, Count);
        if (names.empty()) return false;
        std::deque<qnStoreWrite> writes;
        ForEachName(names, [&writes](const char16_t* name) { writes.emplace_back(name); });
        qnConnectionLease lease;
        if (!lease.connection) return false;
        if (!lease.connection->DeleteNames(names.c_str(), static_cast<std::uint32_t>(Count)) ||
            lease.connection->ReplyStatus() != 0)
            return false;
        ForEachName(names, RemoveDeletedItem);
        return true;
    });
}

QN_C_EXPORT(qnSaveArrayGroup, 0)(const char16_t* Name, const std::uint8_t* Record, std::int32_t Length) {
    return AsAdministrator([&] {
        if (Record == nullptr || Length < 1 || !NewItemName(Name)) return false;
        const std::vector<std::uint8_t> record = WithTrimmedTitle(Record, Length);
        const qnStoreWrite write(SentName(Name));
        return qnStoreArrayGroup(Name, record.data(), static_cast<std::uint32_t>(Length));
    });
}
