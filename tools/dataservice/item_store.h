#pragma once
// The folder of items behind the stand-in data service. An item is a name,
// a type code and a body of bytes. Names are matched after the system's
// normalisation (outer white space dropped, inner runs made one space, ASCII
// capitals lowered); a name never becomes a path: each item lives in a file
// named by the SHA-256 digest of its normalised name.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <vector>

namespace qn::standin {

struct Item {
    std::string name;  // UTF-8, as first written
    std::int32_t type = 0;
    std::vector<std::uint8_t> body;
};

// What a listing of the folder needs of an item: its name and type code.
struct ItemEntry {
    std::string name;
    std::int32_t type = 0;
};

class ItemStore {
public:
    explicit ItemStore(std::filesystem::path folder);

    static std::string NormaliseName(std::string_view name);

    std::optional<Item> Read(std::string_view name) const;
    // Creates or replaces the item; false when the name is empty after
    // normalisation or the file cannot be written.
    bool Write(const Item& item);
    bool Remove(std::string_view name);
    // Every item, in the order of their normalised names.
    std::vector<Item> List() const;
    // The same items' names and types, read from the head of each file only:
    // the directory lists them on every log-in.
    std::vector<ItemEntry> Entries() const;

    const std::filesystem::path& Folder() const { return folder_; }

private:
    std::filesystem::path PathOf(std::string_view normalised) const;
    std::optional<Item> Load(const std::filesystem::path& file) const;
    std::optional<ItemEntry> LoadEntry(const std::filesystem::path& file) const;
    // Every item file the folder holds, loaded by `load`, in name order.
    template <typename T, typename Loader>
    std::vector<T> Each(Loader load) const;

    std::filesystem::path folder_;
    mutable std::shared_mutex lock_;
};

}  // namespace qn::standin
