#pragma once
// Connections to the data service and its data operations. A connection
// lives for one use: a command wrapper writes the request into a buffer and
// sends it under a command code of the older binary protocol, which
// Transact maps to a named data operation; the answer lands in the
// connection's reply buffer.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "runtime/buffer.h"
#include "runtime/files.h"
#include "runtime/locks.h"
#include "tables/scales.h"
#include "tables/table_record.h"

// Status codes of a connection.
inline constexpr std::int32_t qnStatusUnbound = -1;
inline constexpr std::int32_t qnStatusOk = 0;
inline constexpr std::int32_t qnStatusBadItemName = 0x40000;
inline constexpr std::int32_t qnStatusCommandFailed = 0x50000;
inline constexpr std::int32_t qnStatusBadReply = 0x130000;
inline constexpr std::int32_t qnStatusBadRequest = 0x140000;
inline constexpr std::int32_t qnStatusUnknownCommand = 68;
inline constexpr std::int32_t qnStatusServiceError = 29;
inline constexpr std::int32_t qnStatusItemNotFound = 31;

// Command codes.
enum : std::int32_t {
    qnCmdDirectory = 6322494,
    qnCmdSeriesCreate = 115529628,
    qnCmdRatesDelete = 127167068,
    qnCmdProjectionDelete = 143809215,
    qnCmdSeriesSave = 188709615,
    qnCmdRatesWrite = 193102108,
    qnCmdSession = 344624347,
    qnCmdProjectionWrite = 363211065,
    qnCmdMortalityWrite = 424353854,
    qnCmdNamesDelete = 544989482,
    qnCmdArrayWrite = 566793579,
    qnCmdMortalityDelete = 653388786,
    qnCmdLogout = 732087080,
    qnCmdItemDelete = 817389619,
    qnCmdSeriesDelete = 982731216,
    qnCmdSeriesRead = 1624793982,
    qnCmdSeriesEpoch = 1697671497,
    qnCmdPing = 1823741845,
    qnCmdItemRead = 1918546053,
    qnCmdVersion = 1968772170,
    qnCmdNames = 2072507202,
};

// The data operation of a command code, or null for a code without one.
const char* qnOperationOfCommand(std::int32_t code);

inline constexpr std::int32_t qnItemNameMax = 58;

// Writes the body of a names deletion: the count, then each of the `count`
// NUL-terminated names (one after another in `names`) as a string. The whole
// body's room is reserved first, from the names' lengths, so that writing it
// takes time in proportion to its length. False, the buffer then to be
// discarded, for a null list, a name that is empty or longer than
// qnItemNameMax, or a body that cannot be had.
bool qnWriteNamesBody(qnBuffer2& body, const char16_t* names, std::uint32_t count);
inline constexpr std::int32_t qnDecrementKindBits = 0x0A54;
inline constexpr std::int16_t qnProjectionScaleKind = 19186;
inline constexpr std::int16_t qnArrayGroupItemType = 29989;

class qnConnection;

// The log-in state that connections and the log-in share (process-wide).
struct qnConnectionSlot {
    std::unique_ptr<qnSemaphore> available;
    std::unique_ptr<qnConnection> connection;
};
struct qnLoginState {
    std::mutex lock;  // guards the fields below
    std::u16string serverName;
    std::uint16_t port = 0;  // 0 while not logged in
    std::uint16_t timeout = 0;
    std::int64_t session = 0;
    std::uint16_t connectionCount = 0;
    std::uint16_t fourthNumber = 0;
    std::vector<qnConnectionSlot> slots;
    std::unique_ptr<qnSemaphore> poolSemaphore;
};
qnLoginState& qnGetLoginState();

class qnConnection {
public:
    qnConnection();  // the log-in's server name and port
    qnConnection(std::u16string serverName, std::uint16_t port);
    ~qnConnection();
    qnConnection(const qnConnection&) = delete;
    qnConnection& operator=(const qnConnection&) = delete;

    bool Connect(std::u16string serverName, std::uint16_t port);
    void Close();
    bool Transact(qnBuffer2& request, std::int32_t code);

    qnBuffer2& GetReply();
    // Hands the reply's storage over as a record (qnBuffer2::freeRecord).
    std::uint8_t* ReadReplyRecord();
    // The last message, or "Demo API request failed" when empty, cut to 127
    // units and terminated; buffer holds 128 units.
    void CopyLastMessage(char16_t* buffer) const;
    std::int32_t ReplyStatus() const { return reply_.status(); }
    bool ReplySucceeded();
    bool IsBound() const { return !reconnect_ && status_ == 0; }
    bool NeedsReconnect() const { return reconnect_; }
    void SetReconnect() { reconnect_ = true; }
    bool ReplyHoldsExpressionRecord() const;

    std::int32_t Status() const { return status_; }
    const std::u16string& LastMessage() const { return lastMessage_; }
    // Why the last operation was not answered, in words for a person (the
    // set-up's message names it); empty after an answer.
    const std::string& FailureReason() const { return failureReason_; }
    const std::u16string& ServerName() const { return serverName_; }
    std::uint16_t Port() const { return port_; }
    qnTcpSocket* Socket() const { return socket_.get(); }
    void SetSocket(std::unique_ptr<qnTcpSocket> socket) { socket_ = std::move(socket); }

    // ---- command wrappers
    bool CreateSeries(const char16_t* name, const char16_t* text1, const char16_t* text2, const char16_t* text3,
                      const char16_t* creator, std::uint16_t code1, std::uint16_t code2, std::int32_t number1,
                      std::int32_t number2);
    bool WriteMortalityTable(const qnRecordTexts& texts, std::int16_t kind, std::int16_t year, std::int16_t gender,
                             std::int16_t firstAge, std::int16_t lastAge, const double* values);
    // selectLengths: one per select age; selectValues: issue age by issue
    // age, selectLengths[k] values each.
    bool WriteSelectMortalityTable(const qnRecordTexts& texts, std::int16_t kind, std::int16_t year,
                                   std::int16_t gender, std::int16_t firstAge, std::int16_t lastAge,
                                   const double* ultimateValues, std::int16_t firstSelectAge,
                                   std::int16_t lastSelectAge, const std::int16_t* selectLengths,
                                   const double* selectValues);
    bool WriteProjectionScale(const qnRecordTexts& texts, std::int16_t year, std::int16_t gender,
                              std::int16_t firstAge, std::int16_t lastAge, const double* values);
    bool WriteProjectionScale2D(const qnRecordTexts& texts, std::int16_t year, std::int16_t gender,
                                std::int16_t firstAge, std::int16_t lastAge, std::int16_t firstYear,
                                std::int16_t lastYear, const double* values, const qnScaleExtension* extension);
    bool DeleteRates(qnBuffer2& body);
    bool WriteRates(qnBuffer2& body);
    bool SaveSeries(qnBuffer2& body);
    bool DeleteSeries(const char16_t* name);
    bool DeleteMortalityTable(const char16_t* name);
    bool DeleteItem(const char16_t* name);
    bool DeleteProjectionScale(const char16_t* name);
    // names: `count` NUL-terminated names one after another.
    bool DeleteNames(const char16_t* names, std::uint32_t count);
    bool ReadItem(const char16_t* name);
    bool ReadSeries(const char16_t* name, std::int32_t number);
    bool ReadSeriesEpoch(const char16_t* name, std::int16_t number);
    bool WriteArrayGroup(const char16_t* name, const std::uint8_t* record, std::uint32_t length);
    bool ReadDirectory();
    bool ReadNames();
    bool Ping();
    // The service's data version (ms since 1970), 0 on failure.
    std::int64_t ReadDataVersion();
    // The last request failed because memory ran out (on the way to the
    // service or in taking its reply).
    bool RanOutOfMemory() const { return ranOutOfMemory_; }

private:
    bool Send(qnBuffer2& body, std::int32_t code);
    bool SendName(const char16_t* name, std::int32_t code);
    bool SendRecord(qnBuffer2& body, std::int32_t code);
    void Rebind();
    // A request body that could not be built: bad request, and the next call
    // binds afresh.
    bool RefuseRequest();

    std::u16string serverName_;
    std::uint16_t port_ = 0;
    std::unique_ptr<qnTcpSocket> socket_;
    bool reconnect_ = true;
    qnBuffer2 reply_;
    std::int32_t status_ = qnStatusUnbound;
    std::u16string lastMessage_;
    std::string failureReason_;
    bool ranOutOfMemory_ = false;
};

// A new bound connection, or null when memory runs out.
std::unique_ptr<qnConnection> qnAcquireConnection();

// A connection that goes back on every path; null when memory ran out.
struct qnConnectionLease {
    std::unique_ptr<qnConnection> connection = qnAcquireConnection();
};
// The service's data version in ms since 1970, or 0.
std::int64_t qnGetDataVersionFromServer();
