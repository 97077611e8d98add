#include "tools/dataservice/item_store.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <mutex>

#include "platform/crypto/crypto.h"

namespace qn::standin {

namespace {
constexpr char kMagic[4] = {'Q', 'N', 'I', 'T'};
constexpr std::size_t kMaxNameBytes = 4096;

void PutU32(std::string& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
std::uint32_t GetU32(std::string_view in, std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(static_cast<unsigned char>(in[at + i])) << (8 * i);
    return v;
}
constexpr std::size_t kHeadBytes = 12;  // magic, type, length of the name

// The name and type a file's contents start with; nothing when the head is
// not whole.
std::optional<ItemEntry> ParseHead(std::string_view data) {
    if (data.size() < kHeadBytes || !std::equal(kMagic, kMagic + 4, data.begin())) return std::nullopt;
    const std::uint32_t type = GetU32(data, 4);
    const std::uint32_t nameLength = GetU32(data, 8);
    if (nameLength > kMaxNameBytes || nameLength > data.size() - kHeadBytes) return std::nullopt;
    return ItemEntry{std::string(data.substr(kHeadBytes, nameLength)), static_cast<std::int32_t>(type)};
}
}  // namespace

ItemStore::ItemStore(std::filesystem::path folder) : folder_(std::move(folder)) {
    std::error_code ec;
    std::filesystem::create_directories(folder_, ec);
}

std::string ItemStore::NormaliseName(std::string_view name) {
    // White space: units 9..13, 32, U+0085 and U+00A0 (C2 85 / C2 A0 in UTF-8).
    std::string out;
    bool pendingSpace = false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const auto c = static_cast<unsigned char>(name[i]);
        std::size_t width = 0;
        if (c == ' ' || (c >= 9 && c <= 13)) width = 1;
        else if (c == 0xC2 && i + 1 < name.size() &&
                 (static_cast<unsigned char>(name[i + 1]) == 0x85 || static_cast<unsigned char>(name[i + 1]) == 0xA0))
            width = 2;
        if (width) {
            pendingSpace = !out.empty();
            i += width - 1;
            continue;
        }
        if (pendingSpace) out.push_back(' ');
        pendingSpace = false;
        out.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : static_cast<char>(c));
    }
    return out;
}

std::filesystem::path ItemStore::PathOf(std::string_view normalised) const {
    // A digest of the name: fixed length, and nothing in a name can reach
    // outside the folder.
    const auto digest = crypto::Sha256(normalised.data(), normalised.size());
    return folder_ / (crypto::ToHex(digest.data(), digest.size()) + ".item");
}

std::optional<Item> ItemStore::Load(const std::filesystem::path& file) const {
    std::ifstream in(file, std::ios::binary | std::ios::ate);
    if (!in) return std::nullopt;
    const std::streamoff size = in.tellg();
    if (size < 0 || !in.seekg(0)) return std::nullopt;
    std::string data(static_cast<std::size_t>(size), '\0');
    if (!in.read(data.data(), size)) return std::nullopt;
    auto head = ParseHead(data);
    if (!head) return std::nullopt;
    Item item;
    item.type = head->type;
    item.body.assign(data.begin() + static_cast<std::ptrdiff_t>(kHeadBytes + head->name.size()), data.end());
    item.name = std::move(head->name);
    return item;
}

std::optional<ItemEntry> ItemStore::LoadEntry(const std::filesystem::path& file) const {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    // Room for the longest head there may be; the body stays unread.
    char head[kHeadBytes + kMaxNameBytes];
    std::size_t filled = 0;
    std::optional<ItemEntry> entry;
    while (!entry && filled < sizeof head) {
        const ssize_t n = ::read(fd, head + filled, sizeof head - filled);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        filled += static_cast<std::size_t>(n);
        entry = ParseHead(std::string_view(head, filled));
    }
    ::close(fd);
    return entry;
}

std::optional<Item> ItemStore::Read(std::string_view name) const {
    const std::string key = NormaliseName(name);
    if (key.empty() || key.size() > kMaxNameBytes) return std::nullopt;
    std::shared_lock<std::shared_mutex> guard(lock_);
    return Load(PathOf(key));
}

bool ItemStore::Write(const Item& item) {
    const std::string key = NormaliseName(item.name);
    if (key.empty() || key.size() > kMaxNameBytes || item.name.size() > kMaxNameBytes) return false;
    std::string data(kMagic, 4);
    PutU32(data, static_cast<std::uint32_t>(item.type));
    PutU32(data, static_cast<std::uint32_t>(item.name.size()));
    data += item.name;
    data.append(item.body.begin(), item.body.end());
    std::unique_lock<std::shared_mutex> guard(lock_);
    const auto target = PathOf(key);
    const auto temporary = target.string() + ".new";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out.write(data.data(), static_cast<std::streamsize>(data.size()))) return false;
    }
    std::error_code ec;
    std::filesystem::rename(temporary, target, ec);  // readers see the old or the new item, never half
    return !ec;
}

bool ItemStore::Remove(std::string_view name) {
    const std::string key = NormaliseName(name);
    if (key.empty() || key.size() > kMaxNameBytes) return false;
    std::unique_lock<std::shared_mutex> guard(lock_);
    std::error_code ec;
    return std::filesystem::remove(PathOf(key), ec);
}

template <typename T, typename Loader>
std::vector<T> ItemStore::Each(Loader load) const {
    std::vector<std::pair<std::string, T>> found;
    {
        std::shared_lock<std::shared_mutex> guard(lock_);
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(folder_, ec)) {
            if (entry.path().extension() != ".item") continue;
            if (auto item = load(entry.path())) found.emplace_back(NormaliseName(item->name), std::move(*item));
        }
    }
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<T> items;
    items.reserve(found.size());
    for (auto& [key, item] : found) items.push_back(std::move(item));
    return items;
}

std::vector<Item> ItemStore::List() const {
    return Each<Item>([this](const std::filesystem::path& file) { return Load(file); });
}

std::vector<ItemEntry> ItemStore::Entries() const {
    return Each<ItemEntry>([this](const std::filesystem::path& file) { return LoadEntry(file); });
}

}  // namespace qn::standin
