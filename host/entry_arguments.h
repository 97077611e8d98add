#pragma once
// One call's arguments in the form each type letter asks for, kept alive
// until the registered entry returned.
#include <cstdint>
#include <deque>
#include <string>
#include <tuple>

#include "host/host.h"
#include "host/type_text.h"
#include "platform/excel/xlapi.h"

namespace qn::host::detail {

// Excel puts this value in the cell without calling the function.
struct Refusal {
    Value value;
};

class ArgumentArena {
public:
    ArgumentArena() = default;
    ArgumentArena(const ArgumentArena&) = delete;
    ArgumentArena& operator=(const ArgumentArena&) = delete;
    ~ArgumentArena();

    // The address of the argument's value as libffi takes it, for a value
    // already resolved to what the letter accepts; null for a letter the
    // host cannot pass. Throws Refusal for a value the letter refuses.
    void* Pass(const Letter& letter, const Value& v);

private:
    template <class T>
    T* Keep(T value);
    // Keeps the value and a pointer to it; answers the pointer's address.
    template <class T>
    void* KeepPointerTo(T value);
    template <class I>
    void* PassText(const Value& v, bool counted);
    template <class I>
    void* PassOperand(const Value& v);

    std::tuple<std::deque<double>, std::deque<std::int32_t>, std::deque<std::int16_t>, std::deque<void*>,
               std::deque<std::u16string>, std::deque<std::string>, std::deque<XLOPER12>, std::deque<XLOPER>>
        kept_;
};

}  // namespace qn::host::detail
