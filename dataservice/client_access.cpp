/*
 * Runs one process-wide client access object, its log-in to the data service, the user's system
 * information and a shared last-error pointer that every failure here sets. qnClientAccessInit
 * drops any earlier object, needs the per-user data folder, takes the endpoint, logs in through
 * qnServerLogin and, only when that succeeds, hands the reply to SetIdentity and the name table
 * through AddDirectoryRecords before publishing the object. qnServerLogin loads an on-disk copy of
 * the directory keyed by server and port, reads the reply in a fixed order, rewrites the copy only
 * when it differs, and sets up the shared log-in state's connection slots. A directory is a run of
 * 128-byte records: record 0 is a header whose bytes 120 to 127 hold a time, and each later record
 * holds a two-byte type and a name of at most 59 UTF-16 units. A directory replaced by a refresh
 * is retained while a caller may still hold pointers into it, and name lookups bracket the table
 * with a token.
 */
#include "dataservice/client_access.h"

#include <cstring>
#include <deque>
#include <mutex>
#include <new>

#include "dataservice/connection.h"
#include "platform/entry/kept_until_unload.h"
#include "platform/net/endpoint.h"
#include "platform/win/host_info.h"
#include "platform/win/user.h"
#include "platform/win/user_locale.h"
#include "platform/win/utf.h"
#include "runtime/digest.h"
#include "runtime/files.h"
#include "runtime/text.h"

namespace {

// Only the pointer is stored, never a copy; in this file the messages passed are literals or
// strings from KeptMessage, which last for the process.
std::atomic<const char16_t*> gLastErrorMessage{nullptr};
// Kept through an exit: requests on other threads may still read it.
qn::entry::KeptUntilUnload<std::unique_ptr<qnUserSystemInfo>> keptUserInfo;
constinit std::unique_ptr<qnUserSystemInfo>& gUserInfo = keptUserInfo.get();
// Makes the gathering in qnGetUserSystemInfo run once, even when several threads read first at the
// same time.
std::once_flag gUserInfoGathered;
std::mutex gInstanceLock;
// Guarded by gInstanceLock; kept through an exit: lookups on other threads
// may still ask it.
qn::entry::KeptUntilUnload<std::unique_ptr<qnClientAccess>> keptInstance;
constinit std::unique_ptr<qnClientAccess>& gInstance = keptInstance.get();

constexpr const char16_t* kReplyError = u"Error reading user information returned from server.";

// One directory-table entry: the type code and the normalised name.
struct DirectoryEntry {
    std::int32_t type = 0;
    // Zero-filled at construction, so a shorter copied name ends in a zero unit where
    // std::u16string_view(entry->name) stops.
    char16_t name[60] = {};
};
static_assert(sizeof(DirectoryEntry) <= 128);

// The directory table hands back an entry it no longer holds.
bool ReleaseEntry(void* object) {
    // Takes ownership so the entry is deleted on return; the release always reports success.
    std::unique_ptr<DirectoryEntry> released(static_cast<DirectoryEntry*>(object));
    return true;
}

// memcpy reads the first two bytes as the type without assuming the record bytes are aligned for
// an int16.
std::int16_t RecordType(const std::uint8_t* record) {
    std::int16_t type;
    std::memcpy(&type, record, 2);
    return type;
}

// Linear scan: the first occurrence keeps its place and a later duplicate is dropped.
void AddUnique(std::vector<std::u16string>& list, std::u16string text) {
    for (const auto& existing : list)
        if (existing == text) return;
    list.push_back(std::move(text));
}

void Fail(const char16_t* message) { qnSetLastErrorMessage(message); }

// Keeps each composed message for the life of the process: a caller may
// still hold the pointer that an earlier failure handed out.
const char16_t* KeptMessage(std::u16string text) {
    static std::mutex lock;
    static qn::entry::KeptUntilUnload<std::deque<std::u16string>> kept;
    std::lock_guard<std::mutex> guard(lock);
    // An identical message returns the string already stored, so repeated failures don't grow the
    // deque; emplace_back on a deque leaves earlier elements, and the pointers handed out, where
    // they are.
    for (const auto& message : *kept)
        if (message == text) return message.c_str();
    return kept->emplace_back(std::move(text)).c_str();
}

// Says which folder the per-user data needs: without it a C caller would
// see a failed set-up and no reason.
// The folder is named whether the base exists or not; a relative
// LOCALAPPDATA, which the folders ignore, is said to be ignored.
void FailWithoutDataFolder() {
    std::u16string ignored;
    const std::u16string base = qnLocalAppDataLocation(&ignored);
    // For example, an ignored value of "data" adds " LOCALAPPDATA (data) is not an absolute path
    // and was ignored."
    const std::u16string note =
        ignored.empty() ? std::u16string() : u" LOCALAPPDATA (" + ignored + u") is not an absolute path and was ignored.";
    if (base.empty()) {
        // With no note the literal is passed directly; only a composed message has to be kept.
        Fail(note.empty() ? u"No per-user data folder: set LOCALAPPDATA (or HOME)."
                          : KeptMessage(u"No per-user data folder: set LOCALAPPDATA (or HOME)." + note));
        return;
    }
    Fail(KeptMessage(u"The per-user data folder " + base + u"/QN/QuennexDemo is missing or not a folder; "
                     u"create it before the set-up." + note));
}

// An entry for a name that is not too long, the blanks at its ends not
// counted (as every call that takes a name counts it), and normalises; null
// otherwise or when memory runs out.
std::unique_ptr<DirectoryEntry> NewEntry(std::u16string_view name, std::int16_t type) {
    // The length limit is checked on the trimmed name, so "  ab  " counts as two units.
    if (qnTrimItemName(name).size() > static_cast<std::size_t>(qnItemNameMax)) return nullptr;
    std::u16string normalised;
    if (!qnNormalizeItemName(name, normalised)) return nullptr;
    std::unique_ptr<DirectoryEntry> entry(new (std::nothrow) DirectoryEntry());
    if (!entry) return nullptr;
    entry->type = type;
    // Copies the units without a terminator; the zero-filled array supplies it.
    std::memcpy(entry->name, normalised.data(), normalised.size() * sizeof(char16_t));
    return entry;
}

// Holds the table's token to the end of a scope: a throw on the way (memory
// running out) must not leave the directory locked for good.
class TokenHold {
public:
    // The token begins in the constructor and ends in the destructor, so it covers the whole scope
    // that holds it.
    explicit TokenHold(qnNameTable& table) : table_(table), token_(table.beginToken()) {}
    ~TokenHold() { table_.endToken(token_); }
    TokenHold(const TokenHold&) = delete;
    TokenHold& operator=(const TokenHold&) = delete;
    std::int32_t token() const { return token_; }

private:
    qnNameTable& table_;
    std::int32_t token_;
};

}  // namespace

const char16_t* qnGetLastErrorMessage() { return gLastErrorMessage.load(); }
void qnSetLastErrorMessage(const char16_t* message) { gLastErrorMessage.store(message); }

// ---------------------------------------------------------------- user's system information

bool qnCollectUserSystemInfo(qnUserSystemInfo& info) {
    using namespace qn::win;
    info.localeId = UserDefaultLocaleId();
    info.accountName = UserName().value_or(u"");
    // userNames is filled in this order, one slot per format.
    const UserNameFormat formats[6] = {UserNameFormat::Display,   UserNameFormat::FullyQualifiedDN,
                                       UserNameFormat::SamCompatible, UserNameFormat::Canonical,
                                       UserNameFormat::UserPrincipal, UserNameFormat::DnsDomain};
    // A format the system cannot answer leaves its slot empty.
    for (int i = 0; i < 6; ++i) info.userNames[i] = UserNameEx(formats[i]).value_or(u"");
    const std::string host = HostName().value_or("");
    info.hostName = Utf8ToUtf16(host);
    if (!host.empty()) {
        const HostAddresses addresses = ResolveHostAddresses(host);
        for (const auto& a : addresses.ipv4) info.ipv4.push_back(Utf8ToUtf16(a));
        for (const auto& a : addresses.ipv6) info.ipv6.push_back(Utf8ToUtf16(a));
    }
    // With no address resolved, the loopback IPv4 literal stands in, so the identities always
    // include an address.
    if (info.ipv4.empty() && info.ipv6.empty()) info.ipv4.push_back(u"127.0.0.1");
    info.computerName = ComputerName().value_or(u"");

    // Non-empty texts are wrapped in angle brackets and added once each, in this order: account,
    // the six names, computer\account, host, IPv4 and IPv6 addresses, computer.
    auto identity = [&](const std::u16string& text) {
        if (!text.empty()) AddUnique(info.identities, u"<" + text + u">");
    };
    identity(info.accountName);
    for (const auto& name : info.userNames) identity(name);
    if (!info.computerName.empty() && !info.accountName.empty())
        identity(info.computerName + u"\\" + info.accountName);
    identity(info.hostName);
    for (const auto& a : info.ipv4) identity(a);
    for (const auto& a : info.ipv6) identity(a);
    identity(info.computerName);
    return true;
}

bool qnInitUserSystemInfo() {
    // Already created: nothing is allocated again and no gathering happens here.
    if (gUserInfo) return true;
    auto info = std::unique_ptr<qnUserSystemInfo>(new (std::nothrow) qnUserSystemInfo());
    if (!info) {
        Fail(u"User system information initialization failed.");
        return false;
    }
    // Gathering asks the system for names and addresses; nothing before the
    // first request needs them, so the first reader gathers them.
    gUserInfo = std::move(info);
    return true;
}

const qnUserSystemInfo* qnGetUserSystemInfo() {
    // The first caller that finds an object gathers into it, and concurrent callers wait until
    // that ends; with no object it returns null and gathers nothing.
    if (gUserInfo) std::call_once(gUserInfoGathered, [] { qnCollectUserSystemInfo(*gUserInfo); });
    return gUserInfo.get();
}

// ---------------------------------------------------------------- directory records

std::u16string qnDirectoryRecordName(const std::uint8_t* record) {
    std::u16string name;
    // Reads up to 59 units from byte 2 and stops at the first zero unit; bytes 'A', 0 give "A".
    for (int i = 0; i < 59; ++i) {
        char16_t unit;
        std::memcpy(&unit, record + 2 + 2 * i, 2);
        if (unit == 0) break;
        name.push_back(unit);
    }
    return name;
}

std::vector<std::int32_t> qnSortDirectoryIndex(const std::uint8_t* records, std::int32_t count) {
    // A zero or negative count gives no names; slot 0 stays empty because record 0 is the header.
    std::vector<std::u16string> names(count > 0 ? static_cast<std::size_t>(count) : 0);
    for (std::int32_t i = 1; i < count; ++i)
        names[static_cast<std::size_t>(i)] = qnDirectoryRecordName(records + static_cast<std::size_t>(i) * 128);
    // The names are captured here, so two sorts never share state.
    return qnSortNameIndex(count, [&](std::int32_t i) { return std::u16string_view(names[static_cast<std::size_t>(i)]); });
}

// ---------------------------------------------------------------- client access object

qnClientAccess::qnClientAccess() : table_(4096, &ReleaseEntry) {}

qnClientAccess::~qnClientAccess() {
    const std::int32_t token = table_.beginToken();
    table_.sweep(token);
    table_.endToken(token);
}

// The folder and client text are moved in and the host and port come from the data service
// endpoint; spare fields are cleared, the timeout is set to 60000 and it always returns true.
bool qnClientAccess::SetEndpoint(std::u16string folder, std::u16string client) {
    dataFolder = std::move(folder);
    clientText = std::move(client);
    const qn::net::Endpoint endpoint = qn::net::DataServiceEndpoint();
    endpointHost = qn::win::Utf8ToUtf16(endpoint.host);
    endpointPort = endpoint.port;
    spareText.clear();
    spareNumber = 0;
    timeout = 60000;
    return true;
}

void qnClientAccess::SetIdentity(qnLoginResult& result) {
    for (int i = 0; i < 4; ++i) texts[i] = result.texts[i];
    // The last name appended is texts[0] and texts[1] joined by ';', e.g. "x;y" for x and y;
    // GetUserName falls back on entry 0.
    userNames = qnSplit(texts[3], u";");
    userNames.push_back(qnArg(u"%1;%2", texts[0], texts[1]));
    session = result.session;
    userRole = result.numbers[0];
    // The second number is the timeout that qnServerLogin put in place of the reply's value.
    timeoutEcho = result.numbers[1];
    connectionCount = result.numbers[2];
    number4 = result.numbers[3];
    number5 = result.numbers[4];
    number6 = result.numbers[5];
    defaultAgeMethod = result.numbers[6];
    defaultServiceMethod = result.numbers[7];

    auto directory = std::make_unique<Directory>();
    directory->count = result.recordCount;
    // The records move into the directory, which keeps alive any pointer a caller took from
    // result.records beforehand.
    directory->records = std::move(result.records);
    std::int64_t time = 0;
    // An empty directory has no header record to read a time from.
    if (directory->count > 0) {
        // The header's time sits at bytes 120 to 127, copied with memcpy because the record bytes
        // carry no alignment for an int64.
        std::memcpy(&time, directory->records.get() + 120, 8);
        directory->index = qnSortDirectoryIndex(directory->records.get(), directory->count);
    }
    // The index is built before the lock, which covers only the swap.
    std::lock_guard<std::mutex> guard(directoryLock_);
    Install(std::move(directory), time);
}

void qnClientAccess::Install(std::unique_ptr<Directory> directory, std::int64_t time) {
    // Records a caller may still hold are kept; others go at once, so that
    // regular refreshes do not pile up memory.
    if (current_ && current_->handedOut) retired_.push_back(std::move(current_));
    // A directory that was never handed out is destroyed here by the assignment.
    current_ = std::move(directory);
    directoryTime_ = time;
}

std::int64_t qnClientAccess::DirectoryTime() {
    std::lock_guard<std::mutex> guard(directoryLock_);
    return directoryTime_;
}

std::int32_t qnClientAccess::RecordCount() {
    std::lock_guard<std::mutex> guard(directoryLock_);
    return current_ ? current_->count : 0;
}

// Type 0 accepts an entry of any type; a missing name is never allowed.
bool qnClientAccess::IsNameAllowed(qnNameText name, std::int16_t type) {
    const std::int32_t token = table_.beginToken();
    auto* entry = static_cast<DirectoryEntry*>(table_.findWithToken(token, name));
    const bool allowed = entry && (type == 0 || entry->type == type);
    table_.endToken(token);
    return allowed;
}

std::int16_t qnClientAccess::GetDirectoryItemType(qnNameText name) {
    const std::int32_t token = table_.beginToken();
    auto* entry = static_cast<DirectoryEntry*>(table_.findWithToken(token, name));
    const std::int16_t type = entry ? static_cast<std::int16_t>(entry->type) : 0;
    table_.endToken(token);
    return type;
}

bool qnClientAccess::AddDirectoryEntry(qnNameText name, std::int16_t type) {
    std::unique_ptr<DirectoryEntry> entry = NewEntry(name.view, type);
    // When add refuses, the unique_ptr still owns the entry and deletes it on return.
    if (!entry || !table_.add(entry.get(), std::u16string_view(entry->name))) return false;
    entry.release();  // the table's now: ReleaseEntry ends it
    return true;
}

void qnClientAccess::RemoveDirectoryEntry(qnNameText name) { table_.remove(name); }

void qnClientAccess::SweepDirectory() {
    const std::int32_t token = table_.beginToken();
    table_.sweep(token);
    table_.endToken(token);
}

std::u16string qnClientAccess::GetUserName(std::int32_t index) const {
    if (userNames.empty()) return {};
    // An index out of range or naming an empty entry answers the first name; with 3 names, index 5
    // gives userNames[0].
    if (index < 0 || static_cast<std::size_t>(index) >= userNames.size() ||
        userNames[static_cast<std::size_t>(index)].empty())
        return userNames[0];
    return userNames[static_cast<std::size_t>(index)];
}

std::int32_t qnClientAccess::GetDirectory(const std::uint8_t** records, const std::int32_t** index) {
    std::lock_guard<std::mutex> guard(directoryLock_);
    // -1 when there is no directory or it has no records; nothing is marked handed out then.
    if (!current_ || current_->count <= 0) return -1;
    // Only a caller that asks for a pointer marks the directory, which keeps it retained after a
    // later refresh.
    current_->handedOut = current_->handedOut || records || index;
    if (records) *records = current_->records.get();
    if (index) *index = current_->index.empty() ? nullptr : current_->index.data();
    return current_->count;
}

bool qnClientAccess::AddRecords(std::int32_t token, const std::uint8_t* records, std::int32_t count) {
    // Starts at 1 to skip the header; a record of type 0 stops with false, and entries already
    // added stay in the table.
    for (std::int32_t i = 1; i < count; ++i) {
        const std::uint8_t* record = records + static_cast<std::size_t>(i) * 128;
        const std::int16_t type = RecordType(record);
        if (type == 0) return false;
        std::unique_ptr<DirectoryEntry> entry = NewEntry(qnDirectoryRecordName(record), type);
        if (!entry || !table_.addWithToken(token, entry.get(), std::u16string_view(entry->name))) return false;
        entry.release();  // the table's now: ReleaseEntry ends it
    }
    return true;
}

bool qnClientAccess::RefreshDirectory(qnBuffer2& reply) {
    // Only whole records count: a 300-byte reply gives n = 2 and its last 44 bytes are dropped.
    const std::int32_t n = static_cast<std::int32_t>(reply.size() / 128);
    // Without its header record a reply holds no directory at all.
    if (n <= 0) return false;
    auto directory = std::unique_ptr<Directory>(new (std::nothrow) Directory());
    if (!directory) return false;
    directory->records.reset(new (std::nothrow) std::uint8_t[static_cast<std::size_t>(n) * 128]);
    if (!directory->records) return false;
    std::memcpy(directory->records.get(), reply.body(), static_cast<std::size_t>(n) * 128);
    directory->count = n;
    // A sort that runs out of memory fails the refresh before anything is installed.
    try {
        directory->index = qnSortDirectoryIndex(directory->records.get(), n);
    } catch (const std::bad_alloc&) {
        return false;
    }
    std::int64_t time = 0;
    std::memcpy(&time, directory->records.get() + 120, 8);
    // Taken before the move: the buffer stays put while current_ or retired_ owns it.
    const std::uint8_t* records = directory->records.get();

    // Records and table change together under the table's lock, so a lookup
    // never sees one without the other.
    const TokenHold hold(table_);
    {
        std::lock_guard<std::mutex> guard(directoryLock_);
        Install(std::move(directory), time);
    }
    // Sweep and add use one token, so the table's old entries go and the new ones arrive within a
    // single hold.
    table_.sweep(hold.token());
    // A bad record returns false with the new directory already installed and the records before
    // it added.
    return AddRecords(hold.token(), records, n);
}

bool qnClientAccess::AddDirectoryRecords(const std::uint8_t* records, std::int32_t count) {
    const TokenHold hold(table_);
    return AddRecords(hold.token(), records, count);
}

// ---------------------------------------------------------------- cache file

bool qnDirectoryCacheFileName(const qnConnection& connection, std::u16string& path) {
    std::u16string folder;
    try {
        // Any throw while finding the folder is reported as false.
        if (!qnGetAppDataFolder(folder)) return false;
    } catch (...) {
        return false;
    }
    qnCryptoHash2 hash;
    hash.addText(connection.ServerName());
    hash.addInt(static_cast<std::int32_t>(connection.Port()));
    std::uint8_t folded[16];
    // The server name and port are hashed and folded to 128 bits, so the same server and port
    // always give the same file name.
    hash.fold128(folded);
    std::int64_t low, high;
    // The two 64-bit halves are copied out with memcpy, with no alignment assumed for the byte
    // array.
    std::memcpy(&low, folded, 8);
    std::memcpy(&high, folded + 8, 8);
    const std::u16string file = qnArgI64(qnArgI64(u"qnlsn%1%2.sys", low), high);
    path = qnArg(u"%1/%2", folder, file);
    return true;
}

bool qnLoadDirectoryCache(const qnConnection& connection, qnBuffer2& cache) {
    std::u16string path;
    // A missing path, a failed load or a size that isn't a whole number of records empties the
    // cache and sets its stamp to 0.
    if (!qnDirectoryCacheFileName(connection, path) || !cache.loadFromFile(path) ||
        cache.size() % qnDirectoryRecordSize != 0) {
        cache.reset(true);
        cache.setStamp(0);
        return false;
    }
    // Reading then starts from the first record.
    cache.rewind();
    return true;
}

namespace {
// True when the loaded copy holds exactly these records (and some).
bool SameRecords(const qnBuffer2& cache, const std::uint8_t* records, std::int32_t count) {
    // An empty copy never matches, so a non-empty directory is always written when the cache is
    // empty.
    const std::int64_t bytes = static_cast<std::int64_t>(count) * qnDirectoryRecordSize;
    return count > 0 && cache.size() == bytes && std::memcmp(cache.body(), records, static_cast<std::size_t>(bytes)) == 0;
}
}  // namespace

bool qnSaveDirectoryCache(const qnConnection& connection, const std::uint8_t* records, std::int32_t count) {
    // An empty directory is never written.
    if (count <= 0) return false;
    qnBuffer2 buffer;
    if (!buffer.appendRaw(records, count * qnDirectoryRecordSize)) return false;
    std::u16string path;
    if (!qnDirectoryCacheFileName(connection, path)) return false;
    return buffer.saveToFile(path);
}

// ---------------------------------------------------------------- log-in

bool qnServerLogin(const std::u16string& serverName, std::uint16_t port, std::uint16_t timeout,
                   const std::u16string& clientText, qnLoginResult& result) {
    qnLoginState& state = qnGetLoginState();
    {
        std::lock_guard<std::mutex> guard(state.lock);
        // A nonzero port marks a log-in already in place; a second one is refused before any
        // connection is made.
        if (state.port != 0) {
            Fail(u"Login failed due to already being logged in.");
            return false;
        }
        state.timeout = timeout;
    }
    qnConnection connection;
    connection.Connect(serverName, port);

    qnBuffer2 cache;
    // A missing copy just leaves the cache empty; it matters only when the reply says "unchanged".
    qnLoadDirectoryCache(connection, cache);

    // "session" sends no body, so the user's system information, which
    // would follow the client text, is not gathered for it.
    qnBuffer2 request;
    const bool written = request.appendText(clientText);
    if (!written) {
        Fail(u"Failed writing buffer.");
        return false;
    }
    // A failure with no reason returns false without touching the last message.
    if (!connection.Transact(request, qnCmdSession)) {
        // The reason names what failed: the certificate and why, the
        // service's status, or the time it took.
        const std::string& why = connection.FailureReason();
        if (!why.empty()) Fail(KeptMessage(u"The log-in to the data service failed: " + qnToWide(why, 65001) + u"."));
        return false;
    }

    qnBuffer2& reply = connection.GetReply();
    std::u16string texts[4];
    std::int64_t session = 0;
    std::int16_t numbers[6] = {};
    std::int32_t word = 0;
    std::int16_t ageMethod = 0, serviceMethod = 0;
    bool ok = true;
    // The reply is read in a fixed order: four strings, the session, six shorts, the record word,
    // the records, then two shorts; the chained ok skips every read after the first failure.
    for (auto& text : texts) ok = ok && reply.readString(&text);
    ok = ok && reply.readInt64(&session);
    for (auto& number : numbers) ok = ok && reply.readShort(&number);
    ok = ok && reply.readInt(&word);

    const std::uint8_t* records = nullptr;
    std::int32_t count = 0;
    const bool unchanged = ok && static_cast<std::uint32_t>(word) == qnUnchangedRecordWord;
    if (ok && !unchanged) {
        // The low 25 bits give the record count: a word of 0x02000003 gives 3.
        count = static_cast<std::int32_t>(static_cast<std::uint32_t>(word) & 0x1FFFFFFu);
        const std::uint64_t bytes = static_cast<std::uint64_t>(count) * qnDirectoryRecordSize;
        // The size is checked against the bytes left before a reference into the reply is taken.
        ok = bytes <= reply.size() - reply.position() &&
             reply.readBytesRef(&records, static_cast<std::int32_t>(bytes));
    }
    ok = ok && reply.readShort(&ageMethod) && reply.readShort(&serviceMethod);
    if (ok && unchanged) {
        // "Unchanged" only means something when there is a cache to fall back on.
        count = static_cast<std::int32_t>(cache.size() / qnDirectoryRecordSize);
        records = cache.body();
        ok = count > 0;
    }
    // A zero session or a text of 128 units or more fails the whole reply.
    ok = ok && session != 0;
    for (const auto& text : texts) ok = ok && text.size() < 128;
    // A directory equal to its copy leaves the copy as it is: the service
    // cannot answer "unchanged" (the "session" request carries nothing), so
    // otherwise every start-up would write the same records again.
    if (ok && !unchanged && !SameRecords(cache, records, count))
        ok = qnSaveDirectoryCache(connection, records, count);
    if (!ok) {
        Fail(kReplyError);
        return false;
    }

    for (int i = 0; i < 4; ++i) result.texts[i] = texts[i];
    result.session = session;
    result.numbers[0] = numbers[0];
    // The timeout the caller sent replaces the reply's second number.
    result.numbers[1] = static_cast<std::int16_t>(timeout);
    for (int i = 2; i < 6; ++i) result.numbers[i] = numbers[i];
    result.numbers[6] = ageMethod;
    result.numbers[7] = serviceMethod;
    result.recordCount = count;
    // The records are copied because both the reply and the cache are destroyed on return.
    result.records.reset(new (std::nothrow) std::uint8_t[static_cast<std::size_t>(count) * 128]);
    if (!result.records) {
        Fail(u"Server info memory allocation error.");
        return false;
    }
    std::memcpy(result.records.get(), records, static_cast<std::size_t>(count) * 128);

    std::lock_guard<std::mutex> guard(state.lock);
    state.session = session;
    state.serverName = serverName;
    state.port = port;
    state.timeout = timeout;
    std::uint16_t connections = static_cast<std::uint16_t>(numbers[2]);
    // The count is held between 1 and 16: 0 gives 1, 40 gives 16, and a negative short, read as a
    // large unsigned value, gives 16.
    if (connections == 0) connections = 1;
    if (connections > 16) connections = 16;
    state.connectionCount = connections;
    std::uint16_t fourth = static_cast<std::uint16_t>(numbers[3]);
    // The fourth number never exceeds the connection count.
    state.fourthNumber = fourth > connections ? connections : fourth;
    try {
        state.slots.clear();
        state.slots.resize(connections);
        state.poolSemaphore = std::make_unique<qnSemaphore>(connections);
        // Each slot gets a semaphore of 1, but only slot 0 gets a connection here.
        for (auto& slot : state.slots) slot.available = std::make_unique<qnSemaphore>(1);
        state.slots[0].connection = std::make_unique<qnConnection>(serverName, port);
        state.slots[0].connection->SetReconnect();
    } catch (const std::bad_alloc&) {
        // The state goes back to logged out, so a later log-in is not refused as a duplicate.
        state.slots.clear();
        state.poolSemaphore.reset();
        state.session = 0;
        state.serverName.clear();
        state.port = 0;
        state.connectionCount = 0;
        state.fourthNumber = 0;
        Fail(u"Connection pool memory allocation error.");
        return false;
    }
    return true;
}

void qnServerLogout() {
    qnLoginState& state = qnGetLoginState();
    std::u16string server;
    std::uint16_t port;
    std::int64_t session;
    {
        std::lock_guard<std::mutex> guard(state.lock);
        // When not logged in there is nothing to end and no request is sent.
        if (state.port == 0) return;
        server = state.serverName;
        port = state.port;
        session = state.session;
        // The state is cleared under the lock, and the log-out request goes out afterwards on its
        // own connection; its outcome is ignored.
        state.session = 0;
        state.serverName.clear();
        state.port = 0;
        state.connectionCount = 0;
        state.fourthNumber = 0;
        state.slots.clear();
        state.poolSemaphore.reset();
    }
    qnConnection connection(server, port);
    qnBuffer2 body;
    body.appendInt64(session);
    connection.Transact(body, qnCmdLogout);
}

bool qnClientAccessInit(const char16_t* clientText) {
    {
        std::lock_guard<std::mutex> guard(gInstanceLock);
        // The earlier object goes first, so any failure below leaves no instance at all.
        gInstance.reset();
    }
    std::u16string folder;
    if (!qnGetAppDataFolder(folder)) {
        FailWithoutDataFolder();
        return false;
    }
    std::unique_ptr<qnClientAccess> access(new (std::nothrow) qnClientAccess());
    if (!access) {
        Fail(u"Client access could not be initialized");
        return false;
    }
    // A null client text is sent as empty.
    access->SetEndpoint(folder, clientText ? clientText : u"");
    access->serverName = access->endpointHost;
    access->serverPort = access->endpointPort;
    qnLoginResult result;
    // qnServerLogin has already set the message on failure.
    if (!qnServerLogin(access->serverName, access->serverPort, access->timeout, access->clientText, result))
        return false;
    access->loggedIn = true;
    const std::int32_t count = result.recordCount;
    const std::uint8_t* records = result.records.get();  // owned by the object from here on
    access->SetIdentity(result);
    if (!access->AddDirectoryRecords(records, count)) {
        // No object is left to use the log-in, so it ends with it.
        qnServerLogout();
        return false;
    }
    std::lock_guard<std::mutex> guard(gInstanceLock);
    // The object is published only once it is fully built and logged in.
    gInstance = std::move(access);
    return true;
}

qnClientAccess* qnClientAccessInstance() {
    std::lock_guard<std::mutex> guard(gInstanceLock);
    // The lock covers only the read; the pointer returned stays valid until qnClientAccessTerm or
    // a new initialisation resets gInstance.
    return gInstance.get();
}

void qnClientAccessTerm() {
    // The log-out is sent before the object is dropped.
    qnServerLogout();
    std::lock_guard<std::mutex> guard(gInstanceLock);
    gInstance.reset();
}
