// The sheet blocks qnImportName writes for each kind of stored item, from
// the library's import record. The blocks are what the create and save
// commands read back, with a first row that says who stored the item.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/toolkit/xloper.h"

namespace qn::worksheet::commands {

// The import record in a detail block of `size` bytes. Every field, offset
// and count is checked against the block: a record that points outside it
// reads as malformed (the import then answers FALSE).
class ImportRecord {
public:
    ImportRecord(const std::uint8_t* base, std::size_t size) : base_(base), size_(size) {}
    template <class V> V At(std::size_t offset) const;
    // A wide zero-terminated text a pointer field points at.
    std::u16string TextAt(std::size_t field) const { return TextFrom(At<const std::uint8_t*>(field)); }
    // `n` values an array pointer field points at.
    template <class V> const V* ArrayAt(std::size_t field, std::size_t n) const;
    // A string entry (count, units, zero) at a byte offset of the record.
    std::u16string EntryAt(std::int64_t offset) const;
    // A wide zero-terminated text at a byte offset of the record.
    std::u16string ZeroTextAt(std::int64_t offset) const;

private:
    std::u16string TextFrom(const std::uint8_t* p) const;
    const std::uint8_t* Bounded(const void* p, std::size_t bytes) const;
    const std::uint8_t* base_;
    std::size_t size_;
};

// Each fills `block` and answers true, or false for a malformed record.
bool WriteTableBlock(const ImportRecord& record, CXlOper& block);
bool WriteScaleBlock(const ImportRecord& record, CXlOper& block);
bool WriteGroupBlock(const ImportRecord& record, CXlOper& block);

}  // namespace qn::worksheet::commands
