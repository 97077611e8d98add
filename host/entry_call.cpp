#include "host/entry_call.h"

#include <cmath>
#include <cstring>
#include <mutex>
#include <string>

#include "host/entry_arguments.h"
#include "host/operands.h"
#include "platform/excel/counted_string.h"

namespace qn::host::detail {

namespace {

using qn::excel::Interface12;
using qn::excel::Interface4;
using Kind = Value::Kind;

union ReturnValue {
    ffi_arg integer;
    double number;
    void* pointer;
};

ffi_type* FfiType(const Letter& l) {
    switch (l.code) {
        case 'A':
        case 'I': return &ffi_type_sint16;
        case 'H': return &ffi_type_uint16;
        case 'J': return &ffi_type_sint32;
        case 'B': return &ffi_type_double;
        default: return &ffi_type_pointer;
    }
}

CallResult Refused(std::string problem, Value value) {
    CallResult out;
    out.problem = std::move(problem);
    out.value = std::move(value);
    return out;
}

// False (with the refusal in `out`) when the entry cannot take the call;
// prepares its call interface on the first call.
bool Callable(Entry& entry, std::size_t argumentCount, CallResult& out) {
    const Signature& sig = entry.sig;
    if (!sig.problem.empty()) {
        out = Refused(sig.problem, Value::Error(xlerrValue));
        return false;
    }
    if (argumentCount > sig.args.size()) {
        out = Refused("too many arguments (" + std::to_string(sig.args.size()) + " registered)", Value::Error(xlerrValue));
        return false;
    }
    {
        // Not std::call_once: an exception out of its callable crosses the
        // C library's frames, which then needs memory to unwind.
        std::lock_guard<std::mutex> lock(entry.prepareLock);
        if (!entry.prepared) {
            entry.types.clear();
            for (const Letter& l : entry.sig.args) entry.types.push_back(FfiType(l));
            entry.ready = ffi_prep_cif(&entry.cif, FFI_DEFAULT_ABI, static_cast<unsigned>(entry.types.size()),
                                       FfiType(entry.sig.result), entry.types.data()) == FFI_OK;
            entry.prepared = true;
        }
    }
    if (!entry.ready) out = Refused("cannot prepare the call", Value::Error(xlerrValue));
    return entry.ready;
}

// A value as the letter takes it: references resolved unless the letter
// passes them; a scalar letter takes a one-cell array's element, and an
// error goes straight to the cell.
Value ArgumentFor(const Host::Impl& host, const Letter& l, Value v) {
    const bool passesRefs = l.code == 'R' || l.code == 'U';
    if (v.kind == Kind::Ref && !passesRefs) v = host.ResolveRefLocked(v);
    if (std::strchr("ABCDEHIJLMN", l.code) == nullptr) return v;
    if (v.kind == Kind::Multi) {
        if (v.items.size() != 1) throw Refusal{Value::Error(xlerrValue)};
        Value first = v.items[0];
        v = std::move(first);
    }
    if (v.kind == Kind::Err) throw Refusal{v};
    return v;
}

// False (with the refusal in `out`) when an argument cannot be passed.
bool Marshal(const Host::Impl& host, const Signature& sig, const std::vector<Value>& args, ArgumentArena& arena,
             std::vector<void*>& values, CallResult& out) {
    try {
        for (std::size_t i = 0; i < sig.args.size(); ++i) {
            const Letter& l = sig.args[i];
            values[i] = arena.Pass(l, ArgumentFor(host, l, i < args.size() ? args[i] : Value::MissingArg()));
            if (!values[i]) {
                out = Refused("unsupported argument type", Value::Error(xlerrValue));
                return false;
            }
        }
    } catch (const Refusal& r) {
        out.value = r.value;
        return false;
    }
    return true;
}

// Excel runs functions that are not thread-safe on its main thread only; the
// host serialises them instead.
ReturnValue Invoke(Host::Impl& host, Entry& entry, std::vector<void*>& values) {
    ReturnValue rv;
    std::memset(&rv, 0, sizeof rv);
    std::unique_lock<std::mutex> serial(host.mainOnly, std::defer_lock);
    if (!entry.sig.threadSafe) serial.lock();
    ffi_call(&entry.cif, FFI_FN(entry.fn), &rv, values.data());
    return rv;
}

Value ReadNumberAt(char code, const void* p) {
    if (!p) return Value::Error(xlerrNum);
    switch (code) {
        case 'E': return Value::Number(*static_cast<const double*>(p));
        case 'L': return Value::Number(*static_cast<const std::int32_t*>(p));
        default: return Value::Number(*static_cast<const std::int16_t*>(p));
    }
}

// C texts end with a terminator, D texts are counted.
template <class I>
Value ReadText(const void* p, bool counted) {
    if (!p) return Value::Error(xlerrNum);
    using Char = typename I::Char;
    const auto* s = static_cast<const Char*>(p);
    const std::basic_string_view<Char> text = counted ? qn::excel::ViewCounted<I>(s) : std::basic_string_view<Char>(s);
    return Value::Text(Utf16From<I>(text));
}

// Reads the operand the entry returned, then hands it back if the add-in
// asked to free it.
template <class I>
Value TakeOperand(Host::Impl& host, void* p, CallResult& out) {
    out.resultAddress = p;
    if (!p) return Value::Error(xlerrNum);
    auto* x = static_cast<Oper<I>*>(p);
    Value v = ReadOperand(*x);
    out.dllFree = (x->xltype & xlbitDLLFree) != 0;
    const auto autoFree = host.e.Of<I>().autoFree;
    if (out.dllFree && autoFree) {
        autoFree(x);
        host.autoFrees.fetch_add(1);
    }
    if (v.kind == Kind::Ref) v = host.ResolveRefLocked(v);
    if (v.kind == Kind::Missing) v = Value::Empty();
    return v;
}

Value ReadResult(Host::Impl& host, const Letter& result, const ReturnValue& rv, CallResult& out) {
    switch (result.code) {
        case 'B': return std::isfinite(rv.number) ? Value::Number(rv.number) : Value::Error(xlerrNum);
        case 'A': return Value::Boolean(static_cast<std::int16_t>(rv.integer) != 0);
        case 'I': return Value::Number(static_cast<std::int16_t>(rv.integer));
        case 'H': return Value::Number(static_cast<std::uint16_t>(rv.integer));
        case 'J': return Value::Number(static_cast<std::int32_t>(rv.integer));
        case 'E':
        case 'L':
        case 'M':
        case 'N': return ReadNumberAt(result.code, rv.pointer);
        case 'C':
        case 'D':
            return result.wide ? ReadText<Interface12>(rv.pointer, result.code == 'D')
                               : ReadText<Interface4>(rv.pointer, result.code == 'D');
        case 'P':
        case 'R': return TakeOperand<Interface4>(host, rv.pointer, out);
        case 'Q':
        case 'U': return TakeOperand<Interface12>(host, rv.pointer, out);
        default: return Value::Error(xlerrValue);
    }
}

}  // namespace

CallResult CallEntry(Host::Impl& host, Entry& entry, const std::vector<Value>& args) {
    CallResult out;
    if (!Callable(entry, args.size(), out)) return out;
    ArgumentArena arena;
    std::vector<void*> values(entry.sig.args.size());
    if (!Marshal(host, entry.sig, args, arena, values, out)) return out;
    const ReturnValue rv = Invoke(host, entry, values);
    out.called = true;
    out.value = ReadResult(host, entry.sig.result, rv, out);
    return out;
}

}  // namespace qn::host::detail
