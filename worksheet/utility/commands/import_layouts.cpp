#include "worksheet/utility/commands/import_layouts.h"

#include <algorithm>
#include <array>
#include <climits>
#include <string_view>

#include "runtime/text.h"

namespace qn::worksheet::commands {
namespace {

constexpr std::size_t kCreatedByUnits = 512;

void Put(CXlOper& block, int row, int col, std::u16string_view text) { block.Cell(row, col).SetString(text); }
void Put(CXlOper& block, int row, int col, double value) { block.Cell(row, col).SetNum(value); }

bool Alloc(CXlOper& block, int rows, int cols) {
    return rows > 0 && cols > 0 && block.AllocArray(rows, cols, CXlOper(std::u16string_view()));
}

bool PutCreatedBy(const ImportRecord& r, CXlOper& block) {
    std::array<char16_t, kCreatedByUnits> text{};
    if (!qnFormatCreatedBy(text.data(), text.size(), r.TextAt(8), r.TextAt(16))) return false;
    Put(block, 0, 0, text.data());
    return true;
}

// Rows 2 to 7 (from 0: 1 to 6): the labels and texts every table and scale has.
void PutHead(const ImportRecord& r, CXlOper& block, std::initializer_list<std::u16string_view> labels) {
    static constexpr std::size_t kFields[] = {24, 32, 40, 48, 56, 64};
    int row = 1;
    for (std::u16string_view label : labels) {
        Put(block, row, 0, label);
        if (row <= 6) Put(block, row, 1, r.TextAt(kFields[row - 1]));
        ++row;
    }
}

}  // namespace

bool WriteTableBlock(const ImportRecord& r, CXlOper& block) {
    const int firstAge = r.At<std::int16_t>(76), lastAge = r.At<std::int16_t>(78);
    const bool select = r.At<std::uint16_t>(2) == 2;
    const int ages = lastAge - firstAge + 1;
    if (ages < 1) return false;
    const double* q = r.ArrayAt<double>(80, static_cast<std::size_t>(ages));
    int firstSelect = 0, selectAges = 0, widest = 0;
    const std::int16_t* counts = nullptr;
    const double* selectRates = nullptr;
    if (select) {
        firstSelect = r.At<std::int16_t>(88);
        selectAges = r.At<std::int16_t>(90) - firstSelect + 1;
        if (selectAges < 1) return false;
        counts = r.ArrayAt<std::int16_t>(96, static_cast<std::size_t>(selectAges));
        std::size_t total = 0;
        for (int k = 0; k < selectAges; ++k) {
            if (counts[k] < 0) return false;
            widest = std::max<int>(widest, counts[k]);
            total += static_cast<std::size_t>(counts[k]);
        }
        selectRates = r.ArrayAt<double>(104, total);
    }
    if (!Alloc(block, std::max(ages, selectAges) + 11, select ? widest + 3 : 2)) return false;
    if (!PutCreatedBy(r, block)) return false;
    PutHead(r, block, {u"Table Title", u"Type of Decrement", u"Description", u"Comments", u"Published Reference",
                       u"Gender", u"Table Year", u"Has Select Period?"});
    Put(block, 7, 1, r.At<std::int16_t>(72));
    block.Cell(8, 1).SetBool(r.At<std::uint8_t>(74) != 0);
    Put(block, 9, 0, select ? u"Ultimate Table:" : u"Table:");
    Put(block, 10, 0, u"Age");
    Put(block, 10, 1, u"Rate");
    for (int k = 0; k < ages; ++k) {
        Put(block, 11 + k, 0, firstAge + k);
        Put(block, 11 + k, 1, q[k]);
    }
    if (!select) return true;
    Put(block, 9, 2, u"Select Table:");
    Put(block, 10, 2, u"SelectAge/SelectYear");
    for (int y = 0; y < widest; ++y) Put(block, 10, 3 + y, y);
    for (int k = 0; k < selectAges; ++k) {
        Put(block, 11 + k, 2, firstSelect + k);
        for (int y = 0; y < counts[k]; ++y) Put(block, 11 + k, 3 + y, *selectRates++);
    }
    return true;
}

bool WriteScaleBlock(const ImportRecord& r, CXlOper& block) {
    const bool twoD = r.At<std::uint16_t>(2) == 5;
    const int firstAge = r.At<std::int16_t>(twoD ? 88 : 72), lastAge = r.At<std::int16_t>(twoD ? 90 : 74);
    const int firstYear = twoD ? r.At<std::int16_t>(92) : 0, lastYear = twoD ? r.At<std::int16_t>(94) : 0;
    const int ages = lastAge - firstAge + 1, years = twoD ? lastYear - firstYear + 1 : 1;
    if (ages < 1 || years < 1) return false;
    const double* rates = r.ArrayAt<double>(twoD ? 96 : 80, static_cast<std::size_t>(ages) * years);
    if (!Alloc(block, ages + 9, years + 1)) return false;
    if (!PutCreatedBy(r, block)) return false;
    PutHead(r, block, {u"Scale Title", u"Type of Scale", u"Description", u"Comments", u"Published Reference",
                       u"Gender"});
    Put(block, 7, 0, u"Scale Values:");
    Put(block, 8, 0, twoD ? u"Age/Year" : u"Age");
    if (twoD)
        for (int y = 0; y < years; ++y) Put(block, 8, 1 + y, firstYear + y);
    else
        Put(block, 8, 1, u"Rate");
    for (int a = 0; a < ages; ++a) {
        Put(block, 9 + a, 0, firstAge + a);
        for (int y = 0; y < years; ++y) Put(block, 9 + a, 1 + y, rates[static_cast<std::size_t>(a) * years + y]);
    }
    return true;
}

bool WriteGroupBlock(const ImportRecord& r, CXlOper& block) {
    const int n = r.At<std::uint16_t>(2);
    const bool reversed = r.At<std::uint16_t>(4) != 0;
    std::int32_t e = r.At<std::int32_t>(16), l = r.At<std::int32_t>(20);
    if (n < 1) return false;
    // A group stored without its index range (both 0) spans its arrays.
    if (e == 0 && l == 0) {
        e = INT32_MAX;
        l = INT32_MIN;
        for (int j = 0; j < n; ++j) {
            e = std::min(e, r.At<std::int32_t>(64 + 40 * static_cast<std::size_t>(j) + 24));
            l = std::max(l, r.At<std::int32_t>(64 + 40 * static_cast<std::size_t>(j) + 28));
        }
    }
    if (l < e || static_cast<std::int64_t>(l) - e > 1048575) return false;
    const int span = l - e;
    if (!Alloc(block, span + n + 9, std::max(n + 1, 3))) return false;
    std::array<char16_t, kCreatedByUnits> saved{};
    if (!qnFormatLastSavedBy(saved.data(), saved.size(), r.EntryAt(r.At<std::int32_t>(52)),
                             r.ZeroTextAt(r.At<std::int32_t>(60))))
        return false;
    Put(block, 0, 0, saved.data());
    Put(block, 1, 0, u"Group Title");
    Put(block, 1, 1, r.EntryAt(r.At<std::int32_t>(32)));
    Put(block, 2, 0, u"Item Title");
    Put(block, 3, 0, u"Description");
    Put(block, 4, 0, u"Published Reference");
    Put(block, 5, 0, r.EntryAt(r.At<std::int32_t>(48)));
    Put(block, 5, 1, r.EntryAt(r.At<std::int32_t>(40)));
    for (int k = 0; k <= span; ++k) Put(block, 6 + k, 0, reversed ? l - k : e + k);
    const int base = 7 + span;  // comment 0, number format 0, column width 0
    Put(block, base, 0, r.EntryAt(r.At<std::int32_t>(36)));
    Put(block, base, 1, r.EntryAt(r.At<std::int32_t>(56)));
    Put(block, base, 2, r.At<double>(24));
    Put(block, base + 1, 0, r.EntryAt(r.At<std::int32_t>(44)));
    for (int j = 0; j < n; ++j) {
        const std::size_t entry = 64 + 40 * static_cast<std::size_t>(j);
        Put(block, 2, 1 + j, r.EntryAt(r.At<std::int32_t>(entry)));
        Put(block, 3, 1 + j, r.EntryAt(r.At<std::int32_t>(entry + 4)));
        Put(block, 4, 1 + j, r.EntryAt(r.At<std::int32_t>(entry + 12)));
        const std::int32_t first = r.At<std::int32_t>(entry + 24), last = r.At<std::int32_t>(entry + 28);
        if (first < e || last > l || last < first) return false;
        const std::int32_t valuesAt = r.At<std::int32_t>(entry + 16);
        for (std::int32_t index = first; index <= last; ++index) {
            const double v = r.At<double>(static_cast<std::size_t>(valuesAt) + 8 * static_cast<std::size_t>(index - first));
            Put(block, 6 + (reversed ? l - index : index - e), 1 + j, v);
        }
        Put(block, base + 1 + j, 1, r.EntryAt(r.At<std::int32_t>(entry + 20)));
        Put(block, base + 1 + j, 2, r.At<double>(entry + 32));
        Put(block, base + 2 + j, 0, r.EntryAt(r.At<std::int32_t>(entry + 8)));
    }
    return true;
}

}  // namespace qn::worksheet::commands
