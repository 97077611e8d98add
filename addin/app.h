#pragma once
// The add-in's one application object. The toolkit owns the XLL entry
// points and calls these hooks at attach, open, close, remove and detach.
#include <string>
#include <string_view>

#include "platform/toolkit/app.h"

namespace qn::addin {

// Described by its row but taken out of the registrations at open: obsolete,
// FinalAvgComp2 replaces it.
inline constexpr std::u16string_view kFunctionWithdrawnAtOpen = u"FinalAvgComp";

class Cxliqn6App : public CXllApp {
public:
    int OnAutoRemove() override;
    int OnAutoOpen() override;
    int OnAutoClose() override;
    int OnDllAttach() override;
    int OnDllDetach() override;
    bool HandleException(CXlOper& result, const CXlRuntimeException& e) override;

private:
    int Open();
    void LinkHelpPage(const std::u16string& localAppData);
};

// The add-in's folder with its trailing separator, from its full path (empty
// when the path names no folder or is too long for the path buffers).
std::u16string AddinFolderOf(std::u16string_view xllPath);

}  // namespace qn::addin
