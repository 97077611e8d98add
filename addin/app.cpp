#include "addin/app.h"

#include <filesystem>
#include <string>
#include <typeinfo>

#include "addin/app_log.h"
#include "addin/dispatcher.h"
#include "addin/entry_points.h"
#include "addin/registration_table.h"
#include "addin/startup_task.h"
#include "platform/entry/kept_until_unload.h"
#include "platform/win/known_folder.h"
#include "platform/win/type_name.h"
#include "platform/win/utf.h"

namespace qn::addin {

namespace {

const XlExceptionErrorMapEntry* qnExceptionErrorMap() {
    // Kept through an exit: failing calls on other threads may still read it.
    static qn::entry::KeptUntilUnload<const std::string> conversion{typeid(CXlConversionException).name()};
    static const XlExceptionErrorMapEntry map[] = {{conversion->c_str(), xlerrValue}, {nullptr, 0}};
    return map;
}

bool TakesTableName(const CXlFunction& f) {
    return f.GetArgNames().find(u"TableName") != std::u16string::npos || f.GetName() == u"qnScaleRate";
}

}  // namespace

std::u16string AddinFolderOf(std::u16string_view xllPath) {
    if (xllPath.size() >= kMaxPathChars) return {};
    const auto cut = xllPath.find_last_of(u"/\\");
    if (cut == std::u16string_view::npos) return {};
    return std::u16string(xllPath.substr(0, cut + 1));
}

int Cxliqn6App::OnDllAttach() {
    // Memory ran out while the library loaded its registration table.
    if (RegistrationFailed()) return 0;
    if (!OnAttach()) return 0;
    m_strTitle.Assign(u"Quennel Addin v6");
    BuildRegistrations();
    return 1;
}

int Cxliqn6App::OnAutoOpen() {
    // Nothing may escape to Excel: a failure refuses the open.
    try {
        return Open();
    } catch (...) {
        qnStopDispatcher();
        return 0;
    }
}

int Cxliqn6App::Open() {
    const std::u16string folder = AddinFolderOf(GetXllPathW());
    const auto localAppData = qn::win::LocalAppDataFolder(qn::win::KnownFolderFlags::Create);
    if (!localAppData) return 0;
    LinkHelpPage(localAppData->u16string());
    qnSetLogPath(*localAppData / "Quennel" / "logs" / "qnLog.txt");
    qnStartLog(GetExcelVersion());
    qnStartDispatcher(qnStartupTask(folder), qnReinitPoolsCallback());
    RemoveFunction(kFunctionWithdrawnAtOpen);
    return 1;
}

void Cxliqn6App::LinkHelpPage(const std::u16string& localAppData) {
    const std::filesystem::path page =
        std::filesystem::path(localAppData) / "Quennel" / "help" / "helpMortalityTables.htm";
    std::error_code ec;
    // Any failure of the test (missing, unreadable) counts as no page.
    if (!std::filesystem::exists(page, ec) || ec) return;
    // A file URL: "file://" and the absolute path with forward slashes, which
    // starts with its own slash on Linux (file:///tmp/...) and needs one put
    // before the drive on Windows (file:///C:/...).
    std::u16string path = page.generic_u16string();
    for (auto& c : path)
        if (c == u'\\') c = u'/';
    const std::u16string link = (path.starts_with(u'/') ? u"file://" : u"file:///") + path;
    for (const auto& f : GetRegisteredFunctions()) {
        if (!TakesTableName(*f)) continue;
        f->SetHelpContext(0);
        f->SetHelpFile(link);
    }
}

int Cxliqn6App::OnAutoClose() {
    qnStopDispatcher();
    return 1;
}

int Cxliqn6App::OnAutoRemove() {
    qnLogExit();
    return 1;
}

int Cxliqn6App::OnDllDetach() {
    try {
        qnLogExit();
    } catch (...) {
    }
    // The loader may keep this module mapped for a later attach; that attach
    // must bind afresh, never call through this one's addresses.
    qnResetEntryPoints();
    return OnDetach();
}

bool Cxliqn6App::HandleException(CXlOper& result, const CXlRuntimeException& e) {
    if (XlMapExceptionToError(qnExceptionErrorMap(), result, e)) return true;
    return OnException(result, e);
}

namespace {
Cxliqn6App theApp;
}  // namespace

}  // namespace qn::addin
