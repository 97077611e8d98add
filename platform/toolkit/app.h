#pragma once
// CXllApp: the add-in's application object. The toolkit owns the XLL entry
// points and calls the hooks of the one instance at each of them. An add-in
// derives from it once (a static object); until one exists the toolkit runs
// a plain instance of its own, which registers only the toolkit's entries.
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/toolkit/exceptions.h"
#include "platform/toolkit/registration.h"
#include "platform/toolkit/xloper.h"

class XlStringHolder {
public:
    void Assign(std::u16string_view text) { text_ = text; }
    void Assign(const char* text);  // ANSI code page
    const std::u16string& Get() const { return text_; }
    std::string GetA() const;
    bool IsEmpty() const { return text_.empty(); }

private:
    std::u16string text_;
};

class CXllApp {
public:
    CXllApp();
    virtual ~CXllApp();
    CXllApp(const CXllApp&) = delete;
    CXllApp& operator=(const CXllApp&) = delete;

    // The one application instance (the toolkit's own when none was made).
    static CXllApp* GetApp();

    // --- hooks --------------------------------------------------------
    virtual int OnAutoRemove() { return 1; }
    virtual int OnPreOpen() { return 1; }
    // 1 lets the open go on (registration with Excel); 0 refuses it.
    virtual int OnAutoOpen() { return 1; }
    virtual int OnAutoClose() { return 1; }
    virtual int OnAutoAdd() { return 1; }
    // Default: OnAttach, then BuildRegistrations.
    virtual int OnDllAttach();
    // Default: OnDetach.
    virtual int OnDllDetach();
    // Turns a toolkit exception that left a worksheet body into the result;
    // default: OnException.
    virtual bool HandleException(CXlOper& result, const CXlRuntimeException& e);
    // The ribbon's callback command; default does nothing and answers 1.
    virtual int OnRibbonCallback([[maybe_unused]] const CXlOper& control) { return 1; }

    // --- toolkit operations ---------------------------------------------
    int OnAttach();
    // Marks every function object unregistered and empties the list.
    int OnDetach();
    // Builds one function object per descriptor of the registration list
    // (replacing any built before); returns their number.
    int BuildRegistrations();
    // A copy of the list of function objects (the objects are shared).
    std::vector<CXlFunctionPtr> GetRegisteredFunctions() const;
    // Removes the function object of that name; false when there is none.
    bool RemoveFunction(std::u16string_view name);
    // A CXlErrorException gives its error; any other exception the text of
    // message #1 ("#ERROR: {0}") with its message.
    bool OnException(CXlOper& result, const CXlRuntimeException& e);
    // The add-in file's full path as Excel names it (empty when it cannot).
    std::u16string GetXllPathW() const;
    std::string GetXllPathA() const;
    int GetExcelVersion() const { return m_nExcelVersion; }
    bool IsOpen() const { return open_; }
    bool IsAttached() const { return attached_; }
    // Names of functions whose registration with Excel failed at the last open.
    std::vector<std::u16string> GetFailedRegistrations() const;

    // --- driving, called by the exported entry points ---------------------
    int DoAttach();
    int DoDetach();
    int DoAutoOpen();
    int DoAutoClose();
    int DoAutoAdd();
    int DoAutoRemove();

    XlStringHolder m_strTitle;
    int m_nExcelVersion = 0;

private:
    struct PlainTag {};
    explicit CXllApp(PlainTag);
    static CXllApp* PlainApp();
    int QueryExcelVersion() const;
    std::u16string QueryXllPath() const;
    std::vector<std::u16string> RegisterAll();
    void UnregisterAll();
    bool Register(CXlFunction& f);

    mutable std::recursive_mutex mutex_;
    std::vector<CXlFunctionPtr> functions_;
    std::vector<std::u16string> failed_;
    std::u16string xllPath_;
    bool attached_ = false;
    bool open_ = false;
    bool useOlderInterface_ = false;
};
