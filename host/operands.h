#pragma once
// Operands of either C API interface, built from the host's values and read
// back into them. Written once over the interface (qn::excel::Interface4 or
// Interface12); both forms are instantiated in operands.cpp.
#include <cstdint>
#include <string>
#include <string_view>

#include "host/host.h"
#include "platform/excel/xlapi.h"

namespace qn::host::detail {

template <class I>
using Oper = qn::excel::BasicOper<I>;
template <class I>
using InterfaceText = std::basic_string<typename I::Char>;

// Text in the unit of interface I (the older one speaks the ANSI code page).
template <class I>
InterfaceText<I> TextIn(std::u16string_view text);
template <class I>
std::u16string Utf16From(std::basic_string_view<typename I::Char> text);

// True when the value passes interface I whole: texts, array shapes and
// areas within its limits.
template <class I>
bool FitsInterface(const Value& v);

// Builds an operand in host memory; FreeOperand gives that memory back. A
// shape the interface cannot carry becomes #VALUE!.
template <class I>
void FillOperand(const Value& v, Oper<I>& x);
template <class I>
void FreeOperand(Oper<I>& x) noexcept;

// Reads an operand the add-in hands over (its memory: only read). Arrays
// nest one level at most, as worksheet values do.
template <class I>
Value ReadOperand(const Oper<I>& x);

// Types whose operands point at memory.
bool HoldsMemory(std::uint32_t type);

}  // namespace qn::host::detail
