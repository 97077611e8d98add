#include "host/addin_entries.h"

#include <dlfcn.h>

namespace qn::host::detail {

namespace {

using qn::excel::Interface12;
using qn::excel::Interface4;

// The export names of each interface.
template <class I>
struct ExportNames;
template <>
struct ExportNames<Interface12> {
    static constexpr const char* setCallback = "SetExcel12EntryPt";
    static constexpr const char* autoFree = "xlAutoFree12";
    static constexpr const char* managerInfo = "xlAddInManagerInfo12";
};
template <>
struct ExportNames<Interface4> {
    static constexpr const char* setCallback = "QnSetExcel4EntryPt";
    static constexpr const char* autoFree = "xlAutoFree";
    static constexpr const char* managerInfo = "xlAddInManagerInfo";
};

template <class Fn>
void Bind(void* library, const char* name, Fn& fn) {
    fn = reinterpret_cast<Fn>(dlsym(library, name));
}

template <class I>
InterfaceEntries<I> LookUpInterface(void* library) {
    InterfaceEntries<I> e;
    Bind(library, ExportNames<I>::setCallback, e.setCallback);
    Bind(library, ExportNames<I>::autoFree, e.autoFree);
    Bind(library, ExportNames<I>::managerInfo, e.managerInfo);
    return e;
}

}  // namespace

AddInEntries LookUpEntries(void* library) {
    AddInEntries e;
    e.of12 = LookUpInterface<Interface12>(library);
    e.of4 = LookUpInterface<Interface4>(library);
    Bind(library, "xlAutoOpen", e.autoOpen);
    Bind(library, "xlAutoClose", e.autoClose);
    Bind(library, "xlAutoAdd", e.autoAdd);
    Bind(library, "xlAutoRemove", e.autoRemove);
    Bind(library, "QnHostAttach", e.attach);
    Bind(library, "QnHostDetach", e.detach);
    Bind(library, "QnHostSetFunctionWizard", e.setWizard);
    Bind(library, "QnHostWizardFunction", e.wizardFunction);
    Bind(library, "QnHostArgumentList", e.argumentList);
    Bind(library, "QnHostPumpMessages", e.pump);
    Bind(library, "QnHostSetClock", e.setClock);
    return e;
}

}  // namespace qn::host::detail
