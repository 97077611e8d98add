#pragma once
// Run-time type names in the form the system writes to its logs and keys its
// exception map by: the undecorated, qualified name with "class " before a
// class type ("class std::bad_alloc"), plain names for other types ("int").
#include <string>
#include <typeinfo>

namespace qn::win {

std::string TypeDisplayName(const std::type_info& type);

}  // namespace qn::win
