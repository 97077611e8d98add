#pragma once
// This build's library and another build of it (QN_BENCH_LIBRARY, a path to
// its Quennex.xll), both loaded in one process as a C caller loads them and
// set up, so that a benchmark can call the same export of each in
// alternating batches. QN_BENCH_OTHER_FIRST=1 loads the other build first.
#include <dlfcn.h>

#include <cstdint>
#include <cstdlib>
#include <string>

namespace bench_core {

class LoadedLibrary {
public:
    explicit LoadedLibrary(const char* path) {
        handle_ = dlopen(path, RTLD_NOW | RTLD_LOCAL);
        if (handle_ == nullptr) {
            error_ = std::string("cannot load ") + path;
            return;
        }
        using Setup = std::int16_t (*)(const char16_t**);
        auto setup = reinterpret_cast<Setup>(dlsym(handle_, "qn_SetupDLL"));
        if (setup == nullptr || setup(nullptr) != 1) error_ = std::string("cannot set up ") + path;
    }
    const std::string& Error() const { return error_; }
    // An export by name, null when the library has none.
    template <class F>
    F* Export(const char* name) const {
        return handle_ == nullptr ? nullptr : reinterpret_cast<F*>(dlsym(handle_, name));
    }

private:
    void* handle_ = nullptr;
    std::string error_;
};

// Loaded once for the program, in the order asked for; null without
// QN_BENCH_LIBRARY.
struct LibraryPair {
    LoadedLibrary* self = nullptr;
    LoadedLibrary* other = nullptr;
    static const LibraryPair* Get(const char* selfPath) {
        const char* otherPath = std::getenv("QN_BENCH_LIBRARY");
        if (otherPath == nullptr) return nullptr;
        static const LibraryPair pair = [&] {
            const char* first = std::getenv("QN_BENCH_OTHER_FIRST");
            const bool otherFirst = first != nullptr && first[0] == '1';
            LibraryPair p;
            if (otherFirst) p.other = new LoadedLibrary(otherPath);
            p.self = new LoadedLibrary(selfPath);
            if (!otherFirst) p.other = new LoadedLibrary(otherPath);
            return p;
        }();
        return &pair;
    }
    // The first load or set-up failure, else empty.
    std::string Error() const { return !self->Error().empty() ? self->Error() : other->Error(); }
};

}  // namespace bench_core
