/*
 * Maps the older binary protocol's command codes to named data operations and carries them out
 * through qnCloudDataRequest, one request per Transact. Command wrappers build a body in a
 * qnBuffer2, Send hands it to Transact, and Transact copies the answer's bytes and header fields
 * (type, size, stamp, status) into the connection's reply buffer, or records a status, message and
 * failure reason. status_ and reconnect_ tell callers whether the connection is bound; a failed
 * send marks it for reconnect, and Rebind (run by ReadItem and Ping) clears that by binding again
 * to the same server name and port. Connect only records the address; nothing here opens a socket.
 */
#include "dataservice/connection.h"

#include <cstring>
#include <new>

#include "dataservice/cloud_request.h"
#include "platform/entry/kept_until_unload.h"
#include "runtime/date_text.h"
#include "runtime/text.h"

namespace {

// Pairs a command code with the name of its data operation; the name is what qnCloudDataRequest
// posts.
struct CommandName {
    std::int32_t code;
    const char* operation;
};

// Searched in order by qnOperationOfCommand, so a code listed twice would only ever find its first
// entry; qnCmdLogout has no entry because Transact answers it without a request.
constexpr CommandName kCommands[] = {
    {qnCmdDirectory, "directory"},          {qnCmdSeriesCreate, "series-create"},
    {qnCmdRatesDelete, "rates-delete"},     {qnCmdProjectionDelete, "projection-delete"},
    {qnCmdSeriesSave, "series-save"},       {qnCmdRatesWrite, "rates-write"},
    {qnCmdSession, "session"},              {qnCmdProjectionWrite, "projection-write"},
    {qnCmdMortalityWrite, "mortality-write"}, {qnCmdNamesDelete, "names-delete"},
    {qnCmdArrayWrite, "array-write"},       {qnCmdMortalityDelete, "mortality-delete"},
    {qnCmdItemDelete, "item-delete"},       {qnCmdSeriesDelete, "series-delete"},
    {qnCmdSeriesRead, "series-read"},       {qnCmdSeriesEpoch, "series-epoch"},
    {qnCmdPing, "ping"},                    {qnCmdItemRead, "item-read"},
    {qnCmdVersion, "version"},              {qnCmdNames, "names"},
};

// The message Transact stores for a command code that has no entry in kCommands.
constexpr const char16_t* kUnknownCommand = u"Legacy server administration is unavailable in the demo API";

// A null text counts as empty, so the name checks below reject it like an empty name.
std::size_t TextLength(const char16_t* text) { return text ? qnTextLength(text) : 0; }

// The length of an item name, 0 for a text that is not one.
std::size_t ItemNameLength(const char16_t* name) {
    const std::size_t n = TextLength(name);
    // Both an empty name and one longer than qnItemNameMax give 0, so an item name has 1 to 58
    // units.
    return n <= static_cast<std::size_t>(qnItemNameMax) ? n : 0;
}

bool IsItemName(const char16_t* name) { return ItemNameLength(name) != 0; }

// The length of a names deletion's body, 0 when a name is not an item name.
std::uint64_t NamesBodyBytes(const char16_t* names, std::uint32_t count) {
    std::uint64_t bytes = 4;  // the count
    for (std::uint32_t i = 0; i < count; ++i) {
        // Each name is measured on its own and the pointer then skips its terminating NUL; one bad
        // name voids the whole list. With count 0 the result is 4, a body holding only the count.
        const std::size_t length = ItemNameLength(names);
        if (length == 0) return 0;
        bytes += qnBuffer2::StringBytes(length);
        names += length + 1;
    }
    return bytes;
}

bool AppendRecord(qnBuffer2& body, const std::vector<std::uint8_t>& bytes) {
    // appendRaw takes an int32 length, so a larger record is refused here rather than cut by the
    // cast.
    if (bytes.size() > 0x7FFFFFFF) return false;
    return body.appendRaw(bytes.data(), static_cast<std::int32_t>(bytes.size()));
}

}  // namespace

bool qnWriteNamesBody(qnBuffer2& body, const char16_t* names, std::uint32_t count) {
    if (names == nullptr) return false;
    const std::uint64_t bytes = NamesBodyBytes(names, count);
    // Room for the whole body is reserved before anything is written; NamesBodyBytes has already
    // checked every name, so the loop below only re-measures them to step through the list.
    if (bytes == 0 || !body.reserve(bytes) || !body.appendUInt(count)) return false;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::u16string_view name(names, qnTextLength(names));
        if (!body.appendText(name)) return false;
        names += name.size() + 1;
    }
    return true;
}

const char* qnOperationOfCommand(std::int32_t code) {
    for (const auto& c : kCommands)
        if (c.code == code) return c.operation;
    return nullptr;
}

qnLoginState& qnGetLoginState() {
    // Kept through an exit: calls on other threads may still be using it.
    static qn::entry::KeptUntilUnload<qnLoginState> state;
    return *state;
}

qnConnection::qnConnection() {
    // Copies the log-in's current server name and port under its lock, so another thread's log-in
    // cannot change them half-way; the connection keeps its own copies from then on.
    qnLoginState& login = qnGetLoginState();
    std::lock_guard<std::mutex> guard(login.lock);
    serverName_ = login.serverName;
    port_ = login.port;
}

qnConnection::qnConnection(std::u16string serverName, std::uint16_t port)
    : serverName_(std::move(serverName)), port_(port) {}

qnConnection::~qnConnection() {
    if (socket_) socket_->Close();
    reply_.reset(true);
}

// Binds only in the connection's own state: records the address, sets the status to OK and clears
// the reconnect mark. Nothing is opened, so the result is always true.
bool qnConnection::Connect(std::u16string serverName, std::uint16_t port) {
    serverName_ = std::move(serverName);
    port_ = port;
    status_ = qnStatusOk;
    reconnect_ = false;
    return true;
}

// Leaves the connection unbound (qnStatusUnbound, no address) with reconnect_ cleared, so Rebind
// will not rebind it; Connect must run again before IsBound is true.
void qnConnection::Close() {
    if (socket_) {
        socket_->Close();
        socket_.reset();
    }
    serverName_.clear();
    port_ = 0;
    status_ = qnStatusUnbound;
    reconnect_ = false;
    reply_.reset(true);
}

bool qnConnection::RefuseRequest() {
    status_ = qnStatusBadRequest;
    reconnect_ = true;
    return false;
}

// Run before ReadItem and Ping: when an earlier failure set reconnect_, binds again to the same
// address, which resets status_ to OK.
void qnConnection::Rebind() {
    if (reconnect_) Connect(serverName_, port_);
}

bool qnConnection::Transact(qnBuffer2& request, std::int32_t code) {
    // Logout is answered locally: the reply is emptied and no request reaches the service.
    if (code == qnCmdLogout) {
        reply_.reset(true);
        status_ = qnStatusOk;
        return true;
    }
    const char* operation = qnOperationOfCommand(code);
    // A code with no operation fails without a request; failureReason_ and ranOutOfMemory_ keep
    // their earlier values on this path.
    if (!operation) {
        status_ = qnStatusUnknownCommand;
        lastMessage_ = kUnknownCommand;
        return false;
    }
    ranOutOfMemory_ = false;
    // A session command sends no request bytes, whatever the buffer holds.
    const std::size_t length = code == qnCmdSession ? 0 : request.size();
    std::vector<std::uint8_t> bytes;
    std::int32_t type = 0;
    std::uint64_t stamp = 0;
    std::string error;
    // Cleared before the call so that an answered request leaves no earlier reason behind.
    failureReason_.clear();
    const qnCloudOutcome outcome =
        qnCloudDataRequest(operation, request.body(), length, bytes, type, stamp, error, &failureReason_);
    if (outcome == qnCloudOutcome::answered) {
        reply_.reset(true);
        // An odd byte count, or one too large for appendRaw's int32 length, makes a malformed
        // reply; either way the buffer is emptied and qnStatusBadReply set.
        if (bytes.size() % 2 != 0 || bytes.size() > 0x7FFFFFFF ||
            !reply_.appendRaw(bytes.data(), static_cast<std::int32_t>(bytes.size()))) {
            // Within its bounds a reply is refused only for want of memory.
            ranOutOfMemory_ = bytes.size() % 2 == 0 && bytes.size() <= 0x7FFFFFFF;
            reply_.reset(true);
            status_ = qnStatusBadReply;
            return false;
        }
        // The header fields are set after the bytes are appended, so the recorded body size
        // matches them; rewinding leaves the reply ready to be read from its start.
        reply_.setReplyType(type);
        reply_.setBodySizeField(static_cast<std::int32_t>(bytes.size()));
        reply_.setStamp(static_cast<std::int64_t>(stamp));
        reply_.setStatus(0);
        reply_.rewind();
        status_ = qnStatusOk;
        reconnect_ = false;
        return true;
    }
    // The service's error code DEMO_ITEM_NOT_FOUND becomes qnStatusItemNotFound; every other
    // failure, a memory failure included, becomes qnStatusServiceError.
    status_ = error == "DEMO_ITEM_NOT_FOUND" ? qnStatusItemNotFound : qnStatusServiceError;
    ranOutOfMemory_ = outcome == qnCloudOutcome::noMemory;
    // If converting the error text throws, the message is left empty, which CopyLastMessage
    // replaces with its default text.
    try {
        lastMessage_ = qnToWide(error, 65001);
    } catch (...) {
        lastMessage_.clear();
    }
    reply_.reset(true);
    // The failing status is also written into the emptied reply, where ReplyStatus still reports
    // it after Send replaces status_ with qnStatusCommandFailed.
    reply_.setStatus(status_);
    return false;
}

// Rewinds on every call, so each caller reads the reply from its start.
qnBuffer2& qnConnection::GetReply() {
    reply_.rewind();
    return reply_;
}

std::uint8_t* qnConnection::ReadReplyRecord() {
    std::uint8_t* record = nullptr;
    // Returns null when detach fails, in which case the caller has no storage to free.
    if (!reply_.detach(&record)) return nullptr;
    return record;
}

void qnConnection::CopyLastMessage(char16_t* buffer) const {
    std::u16string_view text = lastMessage_.empty() ? std::u16string_view(u"Demo API request failed") : lastMessage_;
    // Example: a 200-unit message is cut to its first 127 units with the terminator at
    // buffer[127]; a 20-unit message fills buffer[0..19] with buffer[20] = 0.
    if (text.size() > 127) text = text.substr(0, 127);
    std::memcpy(buffer, text.data(), text.size() * sizeof(char16_t));
    buffer[text.size()] = 0;
}

bool qnConnection::ReplySucceeded() {
    // True only when the reply's status field is 0, as Transact sets it after an answer.
    reply_.rewind();
    return reply_.status() == 0;
}

bool qnConnection::ReplyHoldsExpressionRecord() const {
    // The body's first two 16-bit fields are kind and dimension, so fewer than 4 bytes cannot hold
    // both; memcpy reads them whatever the body's alignment. The result is true only when kind has
    // every bit of qnDecrementKindBits set and dimension is 3.
    if (reply_.size() < 4) return false;
    std::int16_t kind = 0, dimension = 0;
    std::memcpy(&kind, reply_.body(), 2);
    std::memcpy(&dimension, reply_.body() + 2, 2);
    return (kind & qnDecrementKindBits) == qnDecrementKindBits && dimension == 3;
}

bool qnConnection::Send(qnBuffer2& body, std::int32_t code) {
    // Any Transact failure is reported as qnStatusCommandFailed and marks the connection for
    // reconnect; the more specific status stays in the reply's status field.
    if (!Transact(body, code)) {
        reconnect_ = true;
        status_ = qnStatusCommandFailed;
        return false;
    }
    reply_.rewind();
    return status_ == qnStatusOk;
}

bool qnConnection::SendName(const char16_t* name, std::int32_t code) {
    qnBuffer2 body;
    // A null name, or one that cannot be appended, is refused before any request, leaving
    // qnStatusBadRequest and reconnect_ set.
    if (!name || !body.appendWString(name)) return RefuseRequest();
    return Send(body, code);
}

bool qnConnection::CreateSeries(const char16_t* name, const char16_t* text1, const char16_t* text2,
                                const char16_t* text3, const char16_t* creator, std::uint16_t code1,
                                std::uint16_t code2, std::int32_t number1, std::int32_t number2) {
    // Null texts are refused before anything is written and leave status_ untouched.
    if (!name || !text1 || !text2 || !text3 || !creator) return false;
    qnBuffer2 body;
    // Body layout: name, code1, code2, number1, number2, the name again, the three texts, creator.
    // Unlike RefuseRequest, a failed append here leaves reconnect_ as it was.
    if (!body.appendWString(name) || !body.appendUInt(code1) || !body.appendUInt(code2) || !body.appendInt(number1) ||
        !body.appendInt(number2) || !body.appendWString(name) || !body.appendWString(text1) ||
        !body.appendWString(text2) || !body.appendWString(text3) || !body.appendWString(creator)) {
        status_ = qnStatusBadRequest;
        return false;
    }
    return Send(body, qnCmdSeriesCreate);
}

bool qnConnection::WriteMortalityTable(const qnRecordTexts& texts, std::int16_t kind, std::int16_t year,
                                       std::int16_t gender, std::int16_t firstAge, std::int16_t lastAge,
                                       const double* values) {
    std::vector<std::uint8_t> record;
    qnBuffer2 body;
    // The record is stamped with qnCurrentMsecs(); a build or append failure returns false without
    // a request and without changing status_.
    if (!qnBuildMortalityRecord(texts, kind, year, gender, firstAge, lastAge, values, qnCurrentMsecs(), record) ||
        !AppendRecord(body, record))
        return false;
    return Send(body, qnCmdMortalityWrite);
}

bool qnConnection::WriteSelectMortalityTable(const qnRecordTexts& texts, std::int16_t kind, std::int16_t year,
                                             std::int16_t gender, std::int16_t firstAge, std::int16_t lastAge,
                                             const double* ultimateValues, std::int16_t firstSelectAge,
                                             std::int16_t lastSelectAge, const std::int16_t* selectLengths,
                                             const double* selectValues) {
    std::vector<std::uint8_t> record;
    qnBuffer2 body;
    // Same path as WriteMortalityTable; the select record goes under the same mortality-write
    // command.
    if (!qnBuildSelectMortalityRecord(texts, kind, year, gender, firstAge, lastAge, ultimateValues, firstSelectAge,
                                      lastSelectAge, selectValues, selectLengths, qnCurrentMsecs(), record) ||
        !AppendRecord(body, record))
        return false;
    return Send(body, qnCmdMortalityWrite);
}

bool qnConnection::WriteProjectionScale(const qnRecordTexts& texts, std::int16_t year, std::int16_t gender,
                                        std::int16_t firstAge, std::int16_t lastAge, const double* values) {
    std::vector<std::uint8_t> record;
    qnBuffer2 body;
    // Projection scales, one-dimensional or two-dimensional, both go under qnCmdProjectionWrite.
    if (!qnBuildScaleRecord(texts, year, gender, firstAge, lastAge, values, qnCurrentMsecs(), record) ||
        !AppendRecord(body, record))
        return false;
    return Send(body, qnCmdProjectionWrite);
}

bool qnConnection::WriteProjectionScale2D(const qnRecordTexts& texts, std::int16_t year, std::int16_t gender,
                                          std::int16_t firstAge, std::int16_t lastAge, std::int16_t firstYear,
                                          std::int16_t lastYear, const double* values,
                                          const qnScaleExtension* extension) {
    std::vector<std::uint8_t> record;
    qnBuffer2 body;
    if (!qnBuildScale2DRecord(texts, year, gender, firstAge, lastAge, firstYear, lastYear, extension, values,
                              qnCurrentMsecs(), record) ||
        !AppendRecord(body, record))
        return false;
    return Send(body, qnCmdProjectionWrite);
}

// These send a body the caller has built, as it stands; the name-only commands go through
// SendName.
bool qnConnection::DeleteRates(qnBuffer2& body) { return Send(body, qnCmdRatesDelete); }
bool qnConnection::WriteRates(qnBuffer2& body) { return Send(body, qnCmdRatesWrite); }
bool qnConnection::SaveSeries(qnBuffer2& body) { return Send(body, qnCmdSeriesSave); }
bool qnConnection::DeleteSeries(const char16_t* name) { return SendName(name, qnCmdSeriesDelete); }
bool qnConnection::DeleteMortalityTable(const char16_t* name) { return SendName(name, qnCmdMortalityDelete); }
bool qnConnection::DeleteItem(const char16_t* name) { return SendName(name, qnCmdItemDelete); }
bool qnConnection::DeleteProjectionScale(const char16_t* name) { return SendName(name, qnCmdProjectionDelete); }

bool qnConnection::DeleteNames(const char16_t* names, std::uint32_t count) {
    qnBuffer2 body;
    // An invalid list is refused with no request; qnWriteNamesBody decides what is invalid.
    if (!qnWriteNamesBody(body, names, count)) return RefuseRequest();
    return Send(body, qnCmdNamesDelete);
}

bool qnConnection::ReadItem(const char16_t* name) {
    // Rebinding comes first, so a connection marked after a failure is bound again before the name
    // is checked; an invalid name sets qnStatusBadItemName without marking the connection for
    // reconnect.
    Rebind();
    if (!IsItemName(name)) {
        status_ = qnStatusBadItemName;
        return false;
    }
    return SendName(name, qnCmdItemRead);
}

bool qnConnection::ReadSeries(const char16_t* name, std::int32_t number) {
    qnBuffer2 body;
    // Body: the name, then number as an int32.
    if (!name || !body.appendWString(name) || !body.appendInt(number)) return RefuseRequest();
    return Send(body, qnCmdSeriesRead);
}

bool qnConnection::ReadSeriesEpoch(const char16_t* name, std::int16_t number) {
    qnBuffer2 body;
    // The body order differs from ReadSeries: the int16 number comes before the name.
    if (!name || !body.appendShort(number) || !body.appendWString(name)) return RefuseRequest();
    return Send(body, qnCmdSeriesEpoch);
}

bool qnConnection::WriteArrayGroup(const char16_t* name, const std::uint8_t* record, std::uint32_t length) {
    // The record must be a non-empty, even number of bytes within appendRaw's int32 length, and
    // its first 16-bit field must be qnArrayGroupItemType; otherwise false with no request and
    // status_ untouched.
    if (!name || !record || length == 0 || length % 2 != 0 || length > 0x7FFFFFFF) return false;
    std::int16_t first = 0;
    if (length < 2) return false;
    std::memcpy(&first, record, 2);
    if (first != qnArrayGroupItemType) return false;
    qnBuffer2 body;
    // Body: the name, the record's length as a uint32, then the record bytes.
    if (!body.appendWString(name) || !body.appendUInt(length) ||
        !body.appendRaw(record, static_cast<std::int32_t>(length)))
        return false;
    return Send(body, qnCmdArrayWrite);
}

bool qnConnection::ReadDirectory() {
    // Directory and names reads send an empty body; the operation name alone selects what is read.
    qnBuffer2 body;
    return Send(body, qnCmdDirectory);
}

bool qnConnection::ReadNames() {
    qnBuffer2 body;
    return Send(body, qnCmdNames);
}

bool qnConnection::Ping() {
    // Rebinds first, so a ping also brings a connection marked for reconnect back into use.
    Rebind();
    qnBuffer2 body;
    return Send(body, qnCmdPing);
}

std::int64_t qnConnection::ReadDataVersion() {
    qnBuffer2 body;
    std::int64_t version = 0;
    // Send rewinds the reply, so readInt64 reads from the body's start; any failure, a failed read
    // included, gives 0 and marks the connection for reconnect.
    if (Send(body, qnCmdVersion) && status_ == qnStatusOk && reply_.readInt64(&version)) return version;
    reconnect_ = true;
    return 0;
}

std::unique_ptr<qnConnection> qnAcquireConnection() {
    // nothrow new turns a failed allocation of the connection into null instead of an exception.
    std::unique_ptr<qnConnection> connection(new (std::nothrow) qnConnection());
    if (!connection) return nullptr;
    // Binds to the address the constructor copied from the log-in; Connect's by-value parameters
    // take their copies before it assigns them back.
    connection->Connect(connection->ServerName(), connection->Port());
    return connection;
}

std::int64_t qnGetDataVersionFromServer() {
    std::unique_ptr<qnConnection> connection = qnAcquireConnection();
    // 0 both when no connection could be made and when the version read failed.
    if (!connection) return 0;
    return connection->ReadDataVersion();
}
