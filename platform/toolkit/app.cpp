#include "platform/toolkit/app.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "platform/excel/xltext.h"
#include "platform/toolkit/message.h"
#include "platform/toolkit/wizard.h"

namespace {
std::atomic<CXllApp*> g_app{nullptr};

// Operands of the older interface built on local storage for one call.
struct Args4 {
    std::vector<std::string> texts;  // counted byte strings
    std::vector<XLOPER> opers;
    void Text(std::string_view s) {
        if (s.size() > 255) s = s.substr(0, 255);
        std::string counted(1, static_cast<char>(static_cast<unsigned char>(s.size())));
        counted.append(s);
        texts.push_back(std::move(counted));
        XLOPER x{};
        x.xltype = xltypeStr;
        opers.push_back(x);
    }
    void Num(double d) {
        XLOPER x{};
        x.xltype = xltypeNum;
        x.val.num = d;
        opers.push_back(x);
        texts.emplace_back();
    }
    void Missing() {
        XLOPER x{};
        x.xltype = xltypeMissing;
        opers.push_back(x);
        texts.emplace_back();
    }
    std::vector<LPXLOPER> Pointers() {
        std::vector<LPXLOPER> p;
        for (std::size_t i = 0; i < opers.size(); ++i) {
            if (opers[i].xltype == xltypeStr) opers[i].val.str = texts[i].data();
            p.push_back(&opers[i]);
        }
        return p;
    }
};
}  // namespace

void XlStringHolder::Assign(const char* text) { text_ = qn::excel::AnsiToUtf16(text ? text : ""); }
std::string XlStringHolder::GetA() const { return qn::excel::Utf16ToAnsi(text_); }

CXllApp::CXllApp() { g_app.store(this); }

CXllApp::CXllApp(PlainTag) {}

CXllApp::~CXllApp() {
    CXllApp* self = this;
    g_app.compare_exchange_strong(self, nullptr);
}

CXllApp* CXllApp::PlainApp() {
    static CXllApp plain{PlainTag{}};
    return &plain;
}

CXllApp* CXllApp::GetApp() {
    CXllApp* app = g_app.load();
    return app ? app : PlainApp();
}

int CXllApp::OnDllAttach() {
    if (!OnAttach()) return 0;
    BuildRegistrations();
    return 1;
}

int CXllApp::OnDllDetach() { return OnDetach(); }

bool CXllApp::HandleException(CXlOper& result, const CXlRuntimeException& e) {
    return OnException(result, e);
}

int CXllApp::OnAttach() { return 1; }

int CXllApp::OnDetach() {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    for (auto& f : functions_) f->MarkUnregistered();
    functions_.clear();
    return 1;
}

int CXllApp::BuildRegistrations() {
    qn::toolkit::LinkToolkitDescriptors();
    std::vector<CXlFunctionPtr> built;
    for (CXlFunctionDescriptor* d = qn::toolkit::RegistrationListHead(); d; d = d->next)
        built.push_back(std::make_shared<CXlFunction>(*d));
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    functions_ = std::move(built);
    return static_cast<int>(functions_.size());
}

std::vector<CXlFunctionPtr> CXllApp::GetRegisteredFunctions() const {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return functions_;
}

bool CXllApp::RemoveFunction(std::u16string_view name) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    for (auto it = functions_.begin(); it != functions_.end(); ++it) {
        if ((*it)->GetName() == name) {
            functions_.erase(it);
            return true;
        }
    }
    return false;
}

bool CXllApp::OnException(CXlOper& result, const CXlRuntimeException& e) {
    if (auto* error = dynamic_cast<const CXlErrorException*>(&e)) {
        result.SetError(error->GetErrorCode());
        return true;
    }
    std::u16string message = CXlMessage::FormatW(CXlMessage::Error, {qn::excel::AnsiToUtf16(e.what())});
    if (message.size() > 32767) message.resize(32767);
    result.SetString(message);
    return true;
}

std::u16string CXllApp::GetXllPathW() const {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (!xllPath_.empty()) return xllPath_;
    return QueryXllPath();
}

std::string CXllApp::GetXllPathA() const { return qn::excel::Utf16ToAnsi(GetXllPathW()); }

std::vector<std::u16string> CXllApp::GetFailedRegistrations() const {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return failed_;
}

int CXllApp::QueryExcelVersion() const {
    CXlOper type(2.0);
    CXlOper answer;
    if (answer.Excel(xlfGetWorkspace, type) != xlretSuccess) return 0;
    // The answer is the version as text ("16.0"); a number is taken as well.
    if (answer.IsNumber()) return static_cast<int>(answer.GetNum());
    if (answer.IsString()) return std::atoi(answer.GetStringA().c_str());
    return 0;
}

std::u16string CXllApp::QueryXllPath() const {
    CXlOper answer;
    if (answer.Excel(xlGetName) != xlretSuccess || !answer.IsString()) return {};
    return answer.GetStringW();
}

int CXllApp::DoAttach() {
    if (attached_) return 1;
    int ok = 0;
    try {
        ok = OnDllAttach();
    } catch (...) {
        ok = 0;
    }
    attached_ = ok != 0;
    return ok;
}

int CXllApp::DoDetach() {
    if (!attached_) return 1;
    attached_ = false;
    int ok = 1;
    try {
        ok = OnDllDetach();
    } catch (...) {
        ok = 0;
    }
    // The toolkit's own detach step always runs.
    OnDetach();
    open_ = false;
    return ok;
}

int CXllApp::DoAutoOpen() {
    if (!attached_ && !DoAttach()) return 0;
    if (open_) UnregisterAll();  // a second open registers afresh
    open_ = false;
    m_nExcelVersion = QueryExcelVersion();
    useOlderInterface_ = m_nExcelVersion > 0 && m_nExcelVersion < 12;
    {
        std::u16string path = QueryXllPath();
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        xllPath_ = std::move(path);
    }
    int go = 0;
    try {
        go = OnPreOpen() ? OnAutoOpen() : 0;
    } catch (...) {
        // An exception must never reach Excel: the open is refused.
        go = 0;
    }
    if (!go) return 0;
    CWizardHook::Install();
    std::vector<std::u16string> failed = RegisterAll();
    if (!failed.empty()) {
        std::u16string names;
        for (const auto& n : failed) {
            if (!names.empty()) names += u"\n";
            names += n;
        }
        std::u16string file = GetXllPathW();
        std::size_t slash = file.find_last_of(u"/\\");
        if (slash != std::u16string::npos) file = file.substr(slash + 1);
        CXlOper text(CXlMessage::FormatW(CXlMessage::RegistrationFailed, {file, names}));
        CXlOper kind(1.0);  // OK / Cancel
        CXlOper answer;
        bool goOn = answer.Excel(xlcAlert, text, kind) == xlretSuccess && answer.IsBool() &&
                    answer.GetBool();
        if (!goOn) {
            UnregisterAll();
            CWizardHook::Uninstall();
            return 0;
        }
    }
    open_ = true;
    return 1;
}

int CXllApp::DoAutoClose() {
    if (open_) {
        try {
            OnAutoClose();
        } catch (...) {
        }
        UnregisterAll();
        CWizardHook::Uninstall();
        open_ = false;
    }
    return 1;
}

int CXllApp::DoAutoAdd() {
    try {
        return OnAutoAdd();
    } catch (...) {
        return 0;
    }
}

int CXllApp::DoAutoRemove() {
    if (open_) {
        try {
            OnAutoRemove();
        } catch (...) {
        }
        UnregisterAll();
    }
    return 1;
}

bool CXllApp::Register(CXlFunction& f) {
    std::u16string module = GetXllPathW();
    std::u16string topic = f.GetHelpTopic();
    if (useOlderInterface_) {
        if (!f.HasEntry4()) return true;  // nothing to offer the older interface
        Args4 a;
        a.Text(qn::excel::Utf16ToAnsi(module));
        a.Text(f.GetEntryName4());
        a.Text(f.GetTypeText4());
        a.Text(qn::excel::Utf16ToAnsi(f.GetName()));
        a.Text(f.GetArgNamesA());
        a.Num(f.GetMacroType());
        a.Text(qn::excel::Utf16ToAnsi(f.GetCategory()));
        a.Missing();
        if (topic.empty()) a.Missing(); else a.Text(qn::excel::Utf16ToAnsi(topic));
        a.Text(qn::excel::Utf16ToAnsi(f.GetDescription()));
        for (const auto& h : f.GetArgHelps()) {
            if (a.opers.size() >= static_cast<std::size_t>(xlMaxOpers4)) break;
            a.Text(qn::excel::Utf16ToAnsi(h));
        }
        std::vector<LPXLOPER> p = a.Pointers();
        XLOPER id{};
        int rc = Excel4v(xlfRegister, &id, static_cast<int>(p.size()), p.data());
        bool ok = rc == xlretSuccess && (id.xltype & xltypeMask) == xltypeNum;
        if (ok) f.MarkRegistered(id.val.num);
        if (rc == xlretSuccess) Excel4(xlFree, nullptr, 1, &id);
        return ok;
    }
    std::vector<CXlOper> args;
    args.reserve(static_cast<std::size_t>(10 + f.GetArgHelps().size()));
    args.emplace_back(module);
    args.emplace_back(f.GetEntryName12().c_str());
    args.emplace_back(f.GetTypeText12().c_str());
    args.emplace_back(f.GetName());
    args.emplace_back(f.GetArgNames());
    args.emplace_back(static_cast<double>(f.GetMacroType()));
    args.emplace_back(f.GetCategory());
    args.emplace_back().SetMissing();
    if (topic.empty()) args.emplace_back().SetMissing(); else args.emplace_back(topic);
    args.emplace_back(f.GetDescription());
    for (const auto& h : f.GetArgHelps()) {
        if (args.size() >= static_cast<std::size_t>(xlMaxOpers12)) break;
        args.emplace_back(h);
    }
    std::vector<const CXlOper*> list;
    for (const auto& a : args) list.push_back(&a);
    CXlOper id;
    int rc = id.Excel(xlfRegister, static_cast<int>(list.size()), list.data());
    if (rc != xlretSuccess || !id.IsNumber()) return false;
    f.MarkRegistered(id.GetNum());
    return true;
}

std::vector<std::u16string> CXllApp::RegisterAll() {
    std::vector<CXlFunctionPtr> functions = GetRegisteredFunctions();
    std::vector<std::u16string> failed;
    for (auto& f : functions) {
        bool ok = false;
        try {
            ok = Register(*f);
        } catch (...) {
            ok = false;
        }
        if (!ok) failed.push_back(f->GetName());
    }
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    failed_ = failed;
    return failed;
}

void CXllApp::UnregisterAll() {
    // One function at a time, without a copy of the list: the close takes
    // no memory of its own (what Excel needs to answer is its own matter).
    for (std::size_t i = 0;; ++i) {
        CXlFunctionPtr f;
        {
            std::lock_guard<std::recursive_mutex> lock(mutex_);
            if (i >= functions_.size()) break;
            f = functions_[i];
        }
        if (!f->IsRegistered()) continue;
        try {
            if (useOlderInterface_) {
                XLOPER id{};
                id.xltype = xltypeNum;
                id.val.num = f->GetRegisterId();
                XLOPER answer{};
                if (Excel4(xlfUnregister, &answer, 1, &id) == xlretSuccess)
                    Excel4(xlFree, nullptr, 1, &answer);
            } else {
                CXlOper id(f->GetRegisterId());
                CXlOper answer;
                answer.Excel(xlfUnregister, id);
            }
        } catch (...) {
        }
        f->MarkUnregistered();
    }
}
