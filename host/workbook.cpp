#include "host/workbook.h"

#include "platform/win/clock.h"

namespace qn::host {

const std::u16string& SheetName(const Workbook& book, int sheet) {
    static const std::u16string kNone;
    if (book.sheets.empty()) return kNone;
    if (sheet < 0 || sheet >= static_cast<int>(book.sheets.size())) return book.sheets.front();
    return book.sheets[static_cast<std::size_t>(sheet)];
}

std::u16string CellFileName(const Workbook& book, const std::u16string& addinFolder, int sheet) {
    if (!book.saved) return {};
    const std::u16string& folder = book.folder.empty() ? addinFolder : book.folder;
    return folder + u"[" + book.name + u"]" + SheetName(book, sheet);
}

std::u16string SheetNameText(const Workbook& book, int sheet) {
    return u"[" + book.name + u"]" + SheetName(book, sheet);
}

double SerialNow() {
    constexpr double kUnixEpochSerial = 25569.0;  // 1970-01-01 in the 1900 date system
    constexpr double kMillisecondsPerDay = 86400000.0;
    qn::win::Clock& clock = qn::win::CurrentClock();
    const std::int64_t utc = clock.UtcMilliseconds();
    return kUnixEpochSerial + static_cast<double>(utc + clock.LocalOffsetMilliseconds(utc)) / kMillisecondsPerDay;
}

}  // namespace qn::host
