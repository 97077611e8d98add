#pragma once
// The add-in's exports the host drives, looked up once after loading.
#include <type_traits>

#include "platform/excel/xlapi.h"

namespace qn::host::detail {

// The exports that exist once per C API interface.
template <class I>
struct InterfaceEntries {
    using Oper = qn::excel::BasicOper<I>;
    void (*setCallback)(qn::excel::BasicProc<I>) = nullptr;
    void (*autoFree)(Oper*) = nullptr;
    Oper* (*managerInfo)(Oper*) = nullptr;
};

struct AddInEntries {
    InterfaceEntries<qn::excel::Interface12> of12;
    InterfaceEntries<qn::excel::Interface4> of4;
    int (*autoOpen)() = nullptr;
    int (*autoClose)() = nullptr;
    int (*autoAdd)() = nullptr;
    int (*autoRemove)() = nullptr;
    int (*attach)() = nullptr;
    int (*detach)() = nullptr;
    void (*setWizard)(int) = nullptr;
    int (*wizardFunction)(char*, int) = nullptr;
    const char16_t* (*argumentList)(const char16_t*, int, char16_t*, char16_t*) = nullptr;
    int (*pump)() = nullptr;
    void (*setClock)(void*) = nullptr;

    template <class I>
    const InterfaceEntries<I>& Of() const {
        if constexpr (std::is_same_v<I, qn::excel::Interface12>)
            return of12;
        else
            return of4;
    }
};

// Every export found in the library (dlsym); a missing one stays null.
AddInEntries LookUpEntries(void* library);

}  // namespace qn::host::detail
