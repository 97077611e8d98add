#pragma once
// Quennex.xll in the stand-in host, bound to its core, against one stand-in
// data service run as the administrator or as an ordinary user. The
// library's own C exports (looked up in the loaded add-in) read back what
// the commands stored.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "host/host.h"
#include "platform/excel/xlapi.h"
#include "tests/core/exports_service.h"

#include "runtime/rate_schedule.h"
#include "runtime/memory_pool.h"
#define QN_HAVE_CORE_TYPES
#include "include/quennex.h"

namespace commands_test {

using qn::host::Value;

inline Value N(double v) { return Value::Number(v); }
inline Value T(const char* text) { return Value::Text(std::string_view(text)); }
inline Value T(const std::u16string& text) { return Value::Text(std::u16string_view(text)); }
inline Value B(bool v) { return Value::Boolean(v); }
inline Value E() { return Value::Empty(); }
inline const Value kTrue = Value::Boolean(true);
inline const Value kFalse = Value::Boolean(false);

// A block of cells given row by row.
inline Value Block(const std::vector<std::vector<Value>>& rows) {
    std::vector<Value> items;
    for (const auto& row : rows) items.insert(items.end(), row.begin(), row.end());
    return Value::Array(static_cast<int>(rows.size()), static_cast<int>(rows.front().size()), std::move(items));
}

class CommandsHost {
public:
    static CommandsHost& Get(bool administrator) {
        static CommandsHost host(administrator);
        return host;
    }
    Value Call(const char* name, std::vector<Value> args) {
        qn::host::Host::SetCaller(0, 0);
        return host_.Call(std::string_view(name), args).value;
    }
    qn::host::Host& Host() { return host_; }
    std::string Control(const std::string& command) { return service_.service->Control(command); }
    // The operations the service was asked for since the last "clear".
    std::vector<std::string> Operations() {
        const std::string line = Control("requests");
        std::vector<std::string> out;
        for (const auto& r : nlohmann::json::parse(line.substr(3))) out.push_back(r["operation"].get<std::string>());
        return out;
    }
    // An export of the loaded add-in.
    template <class F> F* Export(const char* name) {
        void* address = ::dlsym(library_, name);
        if (address == nullptr) throw std::runtime_error(std::string("no export ") + name);
        return reinterpret_cast<F*>(address);
    }
    // Every file of the service's item folder with its bytes: a refused
    // command leaves it as it was.
    std::map<std::string, std::string> ItemFiles() const {
        std::map<std::string, std::string> files;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(service_.items)) {
            if (!entry.is_regular_file()) continue;
            std::ifstream in(entry.path(), std::ios::binary);
            std::ostringstream bytes;
            bytes << in.rdbuf();
            files[entry.path().string()] = bytes.str();
        }
        return files;
    }
    // The item files that were added, removed or changed since `before`.
    std::vector<std::string> ChangedItemFiles(const std::map<std::string, std::string>& before) const {
        const auto after = ItemFiles();
        std::vector<std::string> changed;
        for (const auto& [path, bytes] : after) {
            const auto was = before.find(path);
            if (was == before.end() || was->second != bytes) changed.push_back(path);
        }
        for (const auto& [path, bytes] : before)
            if (after.count(path) == 0) changed.push_back(path);
        return changed;
    }
    void Sync() {
        double directoryTime = 0;
        ASSERT_EQ(Export<decltype(qnSyncWithServer)>("qnSyncWithServer")(&directoryTime), 1);
    }

private:
    explicit CommandsHost(bool administrator)
        : service_(administrator ? std::vector<std::string>{"--role", "admin"} : std::vector<std::string>{}) {
        std::string problem;
        if (!host_.Load(QN_XLL, &problem)) throw std::runtime_error("Quennex.xll: " + problem);
        host_.Open();
        host_.RunFor(700);  // the start-up task binds the core on the first tick
        library_ = ::dlopen(QN_XLL, RTLD_NOW | RTLD_NOLOAD);
        if (library_ == nullptr) throw std::runtime_error("Quennex.xll is not loaded");
    }
    exports_test::SampleService service_;
    qn::host::Host host_;
    void* library_ = nullptr;
};

// An item read back with the library's import export, in its import record.
class ImportedItem {
public:
    ImportedItem(CommandsHost& host, const char16_t* name)
        : release_(host.Export<decltype(ReleaseDetailMemory)>("ReleaseDetailMemory")) {
        detail_ = host.Export<decltype(AcquireDetailMemory)>("AcquireDetailMemory")(360);
        if (detail_ == nullptr) throw std::runtime_error("no detail memory");
        detail_->request = 0;
        found_ = host.Export<decltype(qnImportNamedItem)>("qnImportNamedItem")(name, detail_) != 0;
    }
    ~ImportedItem() { release_(detail_); }
    bool Found() const { return found_; }
    template <class V> V At(std::size_t offset) const {
        V value;
        std::memcpy(&value, reinterpret_cast<const std::uint8_t*>(detail_->rows) + offset, sizeof value);
        return value;
    }
    std::u16string Text(std::size_t offset) const { return At<const char16_t*>(offset); }
    template <class V> std::vector<V> Values(std::size_t offset, std::size_t n) const {
        const V* p = At<const V*>(offset);
        return std::vector<V>(p, p + n);
    }

private:
    decltype(&ReleaseDetailMemory) release_;
    qnDetailRecord* detail_ = nullptr;
    bool found_ = false;
};

}  // namespace commands_test
