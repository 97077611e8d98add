#include <cstring>
#include <stdexcept>

#include "worksheet/utility/commands/import_layouts.h"

namespace qn::worksheet::commands {

const std::uint8_t* ImportRecord::Bounded(const void* p, std::size_t bytes) const {
    const auto* q = static_cast<const std::uint8_t*>(p);
    if (q < base_ || q > base_ + size_ || bytes > static_cast<std::size_t>(base_ + size_ - q))
        throw std::out_of_range("import record");
    return q;
}

template <class V> V ImportRecord::At(std::size_t offset) const {
    V value;
    std::memcpy(&value, Bounded(base_ + offset, sizeof value), sizeof value);
    return value;
}

std::u16string ImportRecord::TextFrom(const std::uint8_t* p) const {
    if (p == nullptr) return {};
    std::u16string text;
    for (std::size_t k = 0;; ++k) {
        char16_t unit;
        std::memcpy(&unit, Bounded(p + 2 * k, 2), 2);
        if (unit == 0) return text;
        text.push_back(unit);
    }
}

template <class V> const V* ImportRecord::ArrayAt(std::size_t field, std::size_t n) const {
    const auto* p = At<const std::uint8_t*>(field);
    if (p == nullptr && n > 0) throw std::out_of_range("import record");
    if (n > 0) Bounded(p, n * sizeof(V));
    return reinterpret_cast<const V*>(p);
}

std::u16string ImportRecord::EntryAt(std::int64_t offset) const {
    if (offset == 0) return {};  // no text stored
    if (offset < 0 || static_cast<std::uint64_t>(offset) > size_) throw std::out_of_range("import record");
    const auto count = At<std::int32_t>(static_cast<std::size_t>(offset));
    if (count < 0) throw std::out_of_range("import record");
    const std::uint8_t* units = Bounded(base_ + offset + 4, static_cast<std::size_t>(count) * 2);
    std::u16string text(static_cast<std::size_t>(count), u'\0');
    std::memcpy(text.data(), units, text.size() * 2);
    return text;
}

std::u16string ImportRecord::ZeroTextAt(std::int64_t offset) const {
    if (offset < 0 || static_cast<std::uint64_t>(offset) >= size_) throw std::out_of_range("import record");
    return TextFrom(base_ + offset);
}

template std::int16_t ImportRecord::At<std::int16_t>(std::size_t) const;
template std::uint16_t ImportRecord::At<std::uint16_t>(std::size_t) const;
template std::int32_t ImportRecord::At<std::int32_t>(std::size_t) const;
template std::uint8_t ImportRecord::At<std::uint8_t>(std::size_t) const;
template double ImportRecord::At<double>(std::size_t) const;
template const std::uint8_t* ImportRecord::At<const std::uint8_t*>(std::size_t) const;
template const double* ImportRecord::ArrayAt<double>(std::size_t, std::size_t) const;
template const std::int16_t* ImportRecord::ArrayAt<std::int16_t>(std::size_t, std::size_t) const;

}  // namespace qn::worksheet::commands
