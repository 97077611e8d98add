#!/usr/bin/env python3
"""Fails when the built add-in has a way in that skips the entry, or
thread-local storage of its own beyond the entry's one pointer.

    check_entries.py LIBRARY

Every function the library exports must be an entry made by
platform/entry/entry.h (QN_C_EXPORT) or by QN_WORKSHEET_FUNCTION: a jump
through the entry's address, six bytes `ff 25 <rel32>`, so that no export
can run before the calling thread's storage is made or let an exception
out. The library exports no data.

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
    functions = 0
    for name, kind, address, size in symbols:
        if kind != "FUNC":
            problems.append(f"{name}: exported {kind}, not an entry")
            continue
        functions += 1
        if size != TRAMPOLINE_SIZE or not bytes_at(address, size).startswith(TRAMPOLINE):
            problems.append(f"{name}: exported without its entry (not a jump through the entry's address)")
    if functions == 0:
        problems.append("no exported function found")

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
