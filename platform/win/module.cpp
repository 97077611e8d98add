#include "platform/win/module.h"

#include <dlfcn.h>
#include <link.h>
#include <limits.h>
#include <unistd.h>

#include <filesystem>

#include "platform/win/last_error.h"

namespace qn::win {

namespace {
std::optional<std::string> ExecutablePath() {
    std::error_code ec;
    auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return std::nullopt;
    return path.string();
}
}  // namespace

HMODULE ModuleFromAddress(const void* address) {
    Dl_info info{};
    if (address == nullptr || ::dladdr(address, &info) == 0 || info.dli_fname == nullptr) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    // RTLD_NOLOAD finds the module already loaded and takes one reference,
    // which the dlclose gives back: the handle stays valid for as long as the
    // module stays loaded, as a module handle does.
    if (void* handle = ::dlopen(info.dli_fname, RTLD_LAZY | RTLD_NOLOAD)) {
        ::dlclose(handle);
        return handle;
    }
    // The main program is reported under the name it was started by, which
    // the loader may not accept back.
    void* main = ::dlopen(nullptr, RTLD_LAZY);
    link_map* map = nullptr;
    if (main != nullptr && ::dlinfo(main, RTLD_DI_LINKMAP, &map) == 0 && map != nullptr &&
        reinterpret_cast<void*>(map->l_addr) == info.dli_fbase) {
        return main;
    }
    if (main != nullptr) {
        auto exe = ExecutablePath();
        std::error_code ec;
        if (exe && std::filesystem::equivalent(*exe, info.dli_fname, ec)) return main;
    }
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
}

void* GetProcAddress(HMODULE module, const char* name) {
    if (module == nullptr || name == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    ::dlerror();
    void* symbol = ::dlsym(module, name);
    if (symbol == nullptr) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    return symbol;
}

std::optional<std::string> ModuleFileName(HMODULE module) {
    if (module == nullptr) return ExecutablePath();
    link_map* map = nullptr;
    if (::dlinfo(module, RTLD_DI_LINKMAP, &map) != 0 || map == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return std::nullopt;
    }
    if (map->l_name == nullptr || map->l_name[0] == '\0') return ExecutablePath();
    return std::string(map->l_name);
}

}  // namespace qn::win
