#!/usr/bin/env python3
"""Fails when the built add-in has a way in that skips the entry, or
thread-local storage of its own beyond the entry's one pointer.

    check_entries.py LIBRARY

Every function the library exports must be an entry made by
platform/entry/entry.h (QN_C_EXPORT) or by QN_WORKSHEET_FUNCTION: a jump
through the entry's address, six bytes `ff 25 <rel32>`, so that no export
can run before the calling thread's storage is made or let an exception
out. The library exports no data.

Where the jump goes is checked too. The address it reads must lie in the
part of the library that is read-only once loaded (PT_GNU_RELRO), filled by
one relative relocation, so that nothing can change it while the library
runs; and it must lead to the start of the export's own entry, as the
library's symbol table names it: for a C export NAME,
qn::entry::Entry<&qn_export_body_NAME, qn_export_failure_NAME>::Call; for a
worksheet entry NAME_12 (NAME_4), qn::addin::Frame<row, body>::Enter for
XLOPER12 (XLOPER), read from the slot of the same row and body's
qn::addin::EntryPair. The library must keep its symbol table for this (the
build does not strip it).

The library's own thread-local storage is the entry's one pointer to the
thread's block, in the initial-exec model (the C library places it with
each thread, so the library is marked DF_STATIC_TLS): any other thread-local
variable would be made lazily by the C library, which ends the process when
it has no memory for it, and one with a destructor needs memory to register
it. Per-thread state goes into qn::entry::PerThread slots instead.

Reads the library with readelf (binutils), so it checks what either
compiler built.
"""
import re
import subprocess
import sys

TRAMPOLINE = bytes([0xFF, 0x25])
TRAMPOLINE_SIZE = 6
OWN_TLS_BYTES = 8


def readelf(*args):
    return subprocess.run(["readelf", "-W", *args], check=True, capture_output=True, text=True).stdout


def load_segments(path):
    """(virtual address, file offset, file size) of each PT_LOAD, and the
    PT_TLS memory size (None without one)."""
    loads, tls = [], None
    for line in readelf("-l", path).splitlines():
        fields = line.split()
        if not fields:
            continue
        if fields[0] == "LOAD":
            loads.append((int(fields[2], 16), int(fields[1], 16), int(fields[4], 16)))
        elif fields[0] == "TLS":
            tls = int(fields[5], 16)
    return loads, tls


def exported(path):
    """(name, type, address, size) of every symbol the library defines in
    its dynamic symbol table."""
    symbols = []
    pattern = re.compile(r"^\s*\d+:\s+([0-9a-f]+)\s+(\d+|0x[0-9a-f]+)\s+(\w+)\s+(\w+)\s+\w+\s+(\S+)\s+(\S+)")
    for line in readelf("--dyn-syms", path).splitlines():
        m = pattern.match(line)
        if not m:
            continue
        value, size, kind, bind, index, name = m.groups()
        if index == "UND" or bind not in ("GLOBAL", "WEAK") or kind in ("SECTION", "FILE", "NOTYPE"):
            continue
        symbols.append((name.split("@")[0], kind, int(value, 16), int(size, 0)))
    return symbols


def relro_range(path):
    """[start, end) of PT_GNU_RELRO, or None."""
    for line in readelf("-l", path).splitlines():
        fields = line.split()
        if fields and fields[0] == "GNU_RELRO":
            start = int(fields[2], 16)
            return start, start + int(fields[5], 16)
    return None


def relative_relocations(path):
    """{address: addend} of every R_X86_64_RELATIVE relocation."""
    relocations = {}
    for line in readelf("-r", path).splitlines():
        fields = line.split()
        if len(fields) >= 4 and fields[2] == "R_X86_64_RELATIVE":
            relocations[int(fields[0], 16)] = int(fields[3], 16)
    return relocations


def symbol_table(path):
    """{address: [mangled name, ...]} of the FUNC and OBJECT symbols of the
    full symbol table (.symtab), clones (name.cold and the like) left out."""
    names = {}
    in_symtab = False
    pattern = re.compile(r"^\s*\d+:\s+([0-9a-f]+)\s+(\d+|0x[0-9a-f]+)\s+(FUNC|OBJECT)\s+\w+\s+\w+\s+\S+\s+(\S+)$")
    for line in readelf("-s", path).splitlines():
        if line.startswith("Symbol table"):
            in_symtab = "'.symtab'" in line
            continue
        m = pattern.match(line) if in_symtab else None
        if m and "." not in m.group(4):
            names.setdefault(int(m.group(1), 16), []).append(m.group(4))
    return names


def demangle(names):
    """{mangled: demangled} through c++filt (binutils)."""
    names = sorted(set(names))
    if not names:
        return {}
    out = subprocess.run(["c++filt"], input="\n".join(names) + "\n", check=True, capture_output=True,
                         text=True).stdout.splitlines()
    return dict(zip(names, out))


C_ENTRY = re.compile(r"qn::entry::Entry<&\(?qn_export_body_(?P<body>\w+?)\b.*, "
                     r"qn_export_failure_(?P<failure>\w+)>::Call\(")
FRAME = re.compile(r"qn::addin::Frame<(?P<pair>.*)>::Enter<qn::excel::BasicOper<qn::excel::Interface(?P<form>12|4)> ?>\(")
PAIR_SLOT = re.compile(r"qn::addin::EntryPair<(?P<pair>.*)>::k(?P<form>12|4)$")


def target_problem(name, slot_names, target_names):
    """Why the entry a jump reaches is not the export's own, or None."""
    for target in target_names:
        m = C_ENTRY.search(target)
        if m and m.group("body") == name and m.group("failure") == name:
            return None
        m = FRAME.search(target)
        if m and name.endswith("_" + m.group("form")):
            for slot in slot_names:
                s = PAIR_SLOT.match(slot)
                if s and s.group("form") == m.group("form") and s.group("pair") == m.group("pair"):
                    return None
    shown = target_names[0] if target_names else "no symbol"
    return f"{name}: jumps to {shown}, not its entry"


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    path = sys.argv[1]
    loads, tls = load_segments(path)
    with open(path, "rb") as f:
        image = f.read()

    def bytes_at(address, count):
        for start, offset, size in loads:
            if start <= address and address + count <= start + size:
                at = offset + address - start
                return image[at:at + count]
        return b""

    problems = []
    symbols = exported(path)
    relro = relro_range(path)
    relocations = relative_relocations(path)
    table = symbol_table(path)
    if not table:
        problems.append("no symbol table: where each export jumps cannot be checked")
    jumps = []  # (name, slot, target)
    functions = 0
    for name, kind, address, size in symbols:
        if kind != "FUNC":
            problems.append(f"{name}: exported {kind}, not an entry")
            continue
        functions += 1
        code = bytes_at(address, size)
        if size != TRAMPOLINE_SIZE or not code.startswith(TRAMPOLINE):
            problems.append(f"{name}: exported without its entry (not a jump through the entry's address)")
            continue
        slot = address + TRAMPOLINE_SIZE + int.from_bytes(code[2:6], "little", signed=True)
        if relro is None or not (relro[0] <= slot and slot + 8 <= relro[1]):
            problems.append(f"{name}: jumps through an address at {slot:#x} that stays writable "
                            f"(outside the read-only part after loading)")
            continue
        if slot not in relocations:
            problems.append(f"{name}: jumps through an address at {slot:#x} that no relative relocation fills")
            continue
        jumps.append((name, slot, relocations[slot]))
    if functions == 0:
        problems.append("no exported function found")

    if table:
        demangled = demangle(n for _, slot, target in jumps for n in table.get(slot, []) + table.get(target, []))
        for name, slot, target in jumps:
            problem = target_problem(name, [demangled[n] for n in table.get(slot, [])],
                                     [demangled[n] for n in table.get(target, [])])
            if problem:
                problems.append(problem)

    if tls != OWN_TLS_BYTES:
        problems.append(f"thread-local storage of {tls} bytes; the library's own is the entry's "
                        f"{OWN_TLS_BYTES}-byte pointer (use qn::entry::PerThread)")
    if "STATIC_TLS" not in readelf("-d", path):
        problems.append("not marked DF_STATIC_TLS: the entry's pointer is not in the initial-exec model")

    for problem in problems:
        print(problem)
    print(f"{path}: {functions} exported functions, {len(problems)} problems")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
