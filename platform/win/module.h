#pragma once
// Module handles and export lookup over the dynamic loader. A module handle
// is the loader's handle of a shared object (or of the main program).
#include <optional>
#include <string>

namespace qn::win {

using HMODULE = void*;

// The handle of the module that holds the given address, with the module's
// reference count left as it was. nullptr (last error ERROR_MOD_NOT_FOUND)
// when no loaded module holds it.
HMODULE ModuleFromAddress(const void* address);

// The address of a symbol the module exports; nullptr (last error
// ERROR_PROC_NOT_FOUND) when it has none of that name.
void* GetProcAddress(HMODULE module, const char* name);

// Full path of the module's file; nullptr stands for the main program.
std::optional<std::string> ModuleFileName(HMODULE module);

}  // namespace qn::win
