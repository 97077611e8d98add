#pragma once
// The function-wizard extension: drop-down lists for arguments, and the hook
// through which entries tell the extension which function runs.
#include <string>
#include <string_view>
#include <vector>

// True while Excel's Insert Function dialog is open (the host tells us).
bool XlIsInFunctionWizard() noexcept;

class CWizardHook {
public:
    // Installs the hook for the calling thread (Excel's main thread, at open).
    static void Install() noexcept;
    static void Uninstall() noexcept;
    // Records the running function; acts only on the installing thread.
    static void OnFunctionCalled(const char* functionName) noexcept;
    // The function last recorded (empty when none).
    static std::string LastFunction();
};

// One argument's drop-down list: items "value<valueSep>label" joined by
// itemSep, offered while the wizard edits that argument of that function.
class CXlWizExUIArgumentListCreator {
public:
    CXlWizExUIArgumentListCreator(const char16_t* functionName, int argumentPosition,
                                  const char16_t* listText, char16_t valueSeparator,
                                  char16_t itemSeparator);
    ~CXlWizExUIArgumentListCreator();
    CXlWizExUIArgumentListCreator(const CXlWizExUIArgumentListCreator&) = delete;
    CXlWizExUIArgumentListCreator& operator=(const CXlWizExUIArgumentListCreator&) = delete;

    // Builds a list object kept by the toolkit until unload.
    static CXlWizExUIArgumentListCreator& Register(const char16_t* functionName, int argumentPosition,
                                                   const char16_t* listText, char16_t valueSeparator,
                                                   char16_t itemSeparator);
    // The list for a function's argument, or null.
    static const CXlWizExUIArgumentListCreator* Find(std::u16string_view functionName,
                                                     int argumentPosition);
    static std::vector<const CXlWizExUIArgumentListCreator*> ForFunction(
        std::u16string_view functionName);

    const std::u16string& FunctionName() const { return function_; }
    int ArgumentPosition() const { return position_; }
    const std::u16string& ListText() const { return text_; }
    char16_t ValueSeparator() const { return valueSep_; }
    char16_t ItemSeparator() const { return itemSep_; }

private:
    std::u16string function_;
    int position_;
    std::u16string text_;
    char16_t valueSep_;
    char16_t itemSep_;
};

namespace qn::toolkit {
void SetFunctionWizardOpen(bool open) noexcept;
}
