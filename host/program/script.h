#pragma once
// Scripts of worksheet calls for qnhost: one call per line, "NAME ARG..." in
// the --call syntax, optionally after the calling range ("@R1C1:R30C6 NAME
// ARG..."), "#" starting a comment line. Each call is printed with its
// result, so the output reads like a small workbook. A script in which some
// line begins with "> " is a transcript (a block copied from the
// documentation): only the lines after "> " are calls, the rest is skipped.
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "host/host.h"

namespace qn::host {

// Splits a line into words; a double-quoted text or a {...} array is one
// word even with blanks inside.
std::vector<std::string> SplitWords(std::string_view line);

// Runs the script; returns false (with the reason on stderr) when the file
// cannot be read.
bool RunScript(Host& host, const std::string& path, std::FILE* out);

// Calls one function from the host's current calling range and prints
// "label NAME(args) = result". With a range (a Ref value: the array formula's
// cells) an array result is printed as the range shows it: its own rows cut
// to the range, one line per row under the call, then one line telling how
// the rest of the range fills; a single value is printed once, as it fills
// every cell.
void PrintCall(Host& host, const std::string& name, const std::vector<Value>& args, const char* label,
               const Value* range, std::FILE* out);

}  // namespace qn::host
