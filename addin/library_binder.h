// The binder's start: kept apart from entry_points.h so that the worksheet
// bodies, which only call through the table, do not include <filesystem>.
#pragma once

#include <filesystem>

namespace qn::addin {

// Binds the entry-point table; see entry_points.cpp for the stages. `folder`
// is only tested for null; `attempted` is set; `logPath` names qnLog.txt.
bool qnBindLibrary(const char16_t* folder, bool* attempted, const std::filesystem::path& logPath);

}  // namespace qn::addin
