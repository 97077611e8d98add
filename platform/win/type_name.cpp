#include "platform/win/type_name.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <string_view>

namespace qn::win {

namespace {
void EraseAll(std::string& text, std::string_view part) {
    for (auto pos = text.find(part); pos != std::string::npos; pos = text.find(part, pos)) text.erase(pos, part.size());
}
}  // namespace

std::string TypeDisplayName(const std::type_info& type) {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> demangled(
        abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
    std::string name = (status == 0 && demangled) ? demangled.get() : type.name();
    // The library's inline namespaces and ABI tags are not part of the name
    // a reader knows the type by.
    EraseAll(name, "[abi:cxx11]");
    EraseAll(name, "__cxx11::");
    EraseAll(name, "__1::");
    if (dynamic_cast<const abi::__class_type_info*>(&type) != nullptr) return "class " + name;
    return name;
}

}  // namespace qn::win
