#pragma once
// Function descriptors, the static registration list they are linked into,
// and the registration objects the application builds from them.
#include <memory>
#include <string>
#include <vector>

// One worksheet function or command, as constant data. "Narrow" fields may
// be null: they are derived from the wide ones. Multi-texts hold one
// NUL-terminated text per argument and end with one more NUL.
struct CXlFunctionDescriptor {
    CXlFunctionDescriptor* next;        // set by the registrar
    const char* entryName4;             // "0" when there is only the 12 entry
    const char* entryName12;
    const char* typeText4;              // null when there is only the 12 entry
    const char* typeText12;
    const char16_t* name;
    const char* argNamesA;
    const char16_t* argNames;           // joined by ","
    unsigned short macroType;           // 0 hidden, 1 function, 2 command
    const char* categoryA;
    const char16_t* category;
    const char16_t* shortcut;
    unsigned short helpTopic;
    const char16_t* helpFile;
    const char* descriptionA;
    const char16_t* description;
    const char* argHelpA;
    const char16_t* argHelp;            // multi-text
    const void* reserved;
    const char16_t* definition;
    unsigned short reserved1;
    unsigned short reserved2;
};

// Constructing one links its descriptor at the head of the list.
class CXlStaticRegistrar {
public:
    explicit CXlStaticRegistrar(CXlFunctionDescriptor* descriptor) noexcept;
};

namespace qn::toolkit {
// Head of the registration list (newest first). The toolkit's own
// descriptors are linked when the application builds its registrations, so
// that they lead the list.
CXlFunctionDescriptor* RegistrationListHead() noexcept;
// Links the toolkit's own descriptors once (idempotent).
void LinkToolkitDescriptors() noexcept;
// The toolkit's own descriptor: the ribbon callback, registered with the
// add-in's functions.
const CXlFunctionDescriptor& RibbonCallbackDescriptor() noexcept;
}  // namespace qn::toolkit

// A registration object: a copy of a descriptor's texts plus the state of
// its registration with Excel.
class CXlFunction {
public:
    explicit CXlFunction(const CXlFunctionDescriptor& descriptor);

    const std::u16string& GetName() const { return name_; }
    const std::u16string& GetArgNames() const { return argNames_; }
    const std::string& GetArgNamesA() const { return argNamesA_; }
    const std::string& GetEntryName4() const { return entry4_; }
    const std::string& GetEntryName12() const { return entry12_; }
    const std::string& GetTypeText4() const { return type4_; }
    const std::string& GetTypeText12() const { return type12_; }
    bool HasEntry4() const { return !entry4_.empty() && entry4_ != "0" && !type4_.empty(); }
    int GetMacroType() const { return macroType_; }
    const std::u16string& GetCategory() const { return category_; }
    const std::u16string& GetShortcut() const { return shortcut_; }
    const std::u16string& GetDescription() const { return description_; }
    const std::vector<std::u16string>& GetArgHelps() const { return argHelps_; }
    const std::u16string& GetDefinition() const { return definition_; }

    int GetHelpContext() const { return helpContext_; }
    void SetHelpContext(int context) { helpContext_ = context; }
    const std::u16string& GetHelpFile() const { return helpFile_; }
    void SetHelpFile(std::u16string file) { helpFile_ = std::move(file); }
    // Excel's help reference: "file!context", empty without a help file.
    std::u16string GetHelpTopic() const;

    bool IsRegistered() const { return registered_; }
    double GetRegisterId() const { return registerId_; }
    void MarkRegistered(double id) { registered_ = true; registerId_ = id; }
    void MarkUnregistered() { registered_ = false; registerId_ = 0; }

private:
    std::u16string name_, argNames_, category_, shortcut_, description_, helpFile_, definition_;
    std::string argNamesA_, entry4_, entry12_, type4_, type12_;
    std::vector<std::u16string> argHelps_;
    int macroType_ = 1;
    int helpContext_ = 0;
    bool registered_ = false;
    double registerId_ = 0;
};

using CXlFunctionPtr = std::shared_ptr<CXlFunction>;
