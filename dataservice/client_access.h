#pragma once
// Who the user is and what the data service holds: the process-wide client
// access object filled by the log-in, the item directory with its lookups,
// the per-server directory cache file and the user's system information.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "runtime/buffer.h"
#include "runtime/name_tables.h"

class qnConnection;

// The latest failure text of the set-up and the log-in (a constant text that
// lives for the process), or null.
const char16_t* qnGetLastErrorMessage();
void qnSetLastErrorMessage(const char16_t* message);

inline constexpr std::int32_t qnDirectoryRecordSize = 128;
inline constexpr std::uint32_t qnUnchangedRecordWord = 0xC7601775u;

// The user's and the machine's names, gathered once per process by the
// first reader (the set-up only makes room for them). Nothing of it leaves
// the process.
struct qnUserSystemInfo {
    std::uint32_t localeId = 0;
    std::u16string accountName;
    std::u16string userNames[6];  // display, distinguished, SAM, canonical, principal, DNS domain
    std::u16string hostName;
    std::vector<std::u16string> ipv4;
    std::vector<std::u16string> ipv6;
    std::u16string computerName;
    std::vector<std::u16string> identities;  // "<...>" texts, first occurrence kept
};
bool qnCollectUserSystemInfo(qnUserSystemInfo& info);
bool qnInitUserSystemInfo();
const qnUserSystemInfo* qnGetUserSystemInfo();

// What a successful log-in hands to the client access object.
struct qnLoginResult {
    std::u16string texts[4];
    std::int64_t session = 0;
    // Reply number 1 (role), the log-in timeout, reply numbers 3 to 8.
    std::int16_t numbers[8] = {};
    std::int32_t recordCount = 0;
    std::unique_ptr<std::uint8_t[]> records;
};

class qnClientAccess {
public:
    qnClientAccess();
    ~qnClientAccess();
    qnClientAccess(const qnClientAccess&) = delete;
    qnClientAccess& operator=(const qnClientAccess&) = delete;

    bool SetEndpoint(std::u16string dataFolder, std::u16string clientText);
    void SetIdentity(qnLoginResult& result);

    bool IsNameAllowed(qnNameText name, std::int16_t type);
    bool AddDirectoryEntry(qnNameText name, std::int16_t type);
    void RemoveDirectoryEntry(qnNameText name);
    std::int16_t GetDirectoryItemType(qnNameText name);
    void SweepDirectory();
    std::u16string GetUserName(std::int32_t index) const;
    // The record count, or -1 when none is held (outputs untouched). Pointers
    // handed out here stay valid for the life of the process: a refresh keeps
    // the records it replaces once they have been handed out.
    std::int32_t GetDirectory(const std::uint8_t** records, const std::int32_t** index);
    bool RefreshDirectory(qnBuffer2& reply);
    // Adds the entries of directory records 1 .. count-1 (record 0 is the
    // header); false at the first unusable one.
    bool AddDirectoryRecords(const std::uint8_t* records, std::int32_t count);

    // Fields.
    std::u16string dataFolder, clientText, endpointHost, spareText;
    std::uint16_t endpointPort = 443;
    std::int16_t spareNumber = 0;
    std::u16string serverName;
    std::uint16_t serverPort = 443;
    bool loggedIn = false;
    std::u16string texts[4];  // first (user's name), second, third, fourth (";" list)
    std::vector<std::u16string> userNames;
    std::int64_t session = 0;
    std::int16_t timeoutEcho = 0;
    std::int16_t userRole = 0;  // 2: administrator
    std::uint16_t timeout = 60000;
    std::int16_t connectionCount = 0;
    std::int16_t number4 = 0, number5 = 0, number6 = 0;
    std::int16_t defaultAgeMethod = 0, defaultServiceMethod = 0;
    std::int64_t DirectoryTime();
    std::int32_t RecordCount();

private:
    struct Directory {
        std::int32_t count = 0;
        std::unique_ptr<std::uint8_t[]> records;
        std::vector<std::int32_t> index;
        bool handedOut = false;
    };
    // Adds records 1 .. n-1 under the table token; false at the first bad one.
    bool AddRecords(std::int32_t token, const std::uint8_t* records, std::int32_t count);
    void Install(std::unique_ptr<Directory> directory, std::int64_t time);

    qnNameTable table_;
    std::mutex directoryLock_;  // guards the fields below
    std::int64_t directoryTime_ = 0;
    std::unique_ptr<Directory> current_;
    std::vector<std::unique_ptr<Directory>> retired_;
};

// The name of directory record i's item (bounded to its 59 units).
std::u16string qnDirectoryRecordName(const std::uint8_t* record);
std::vector<std::int32_t> qnSortDirectoryIndex(const std::uint8_t* records, std::int32_t count);

bool qnClientAccessInit(const char16_t* clientText);
qnClientAccess* qnClientAccessInstance();
void qnClientAccessTerm();

bool qnServerLogin(const std::u16string& serverName, std::uint16_t port, std::uint16_t timeout,
                   const std::u16string& clientText, qnLoginResult& result);
void qnServerLogout();

bool qnDirectoryCacheFileName(const qnConnection& connection, std::u16string& path);
bool qnLoadDirectoryCache(const qnConnection& connection, qnBuffer2& cache);
bool qnSaveDirectoryCache(const qnConnection& connection, const std::uint8_t* records, std::int32_t count);
