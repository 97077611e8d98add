#!/usr/bin/env python3
"""Fails when a source file includes across a layer the wrong way.

Every folder may include platform/ and itself; beyond that each folder may
include only the folders listed for it below. Tests and benchmarks are not
checked: they reach into whatever they test.
"""
import pathlib
import re
import sys

# The public C header that programs outside the add-in call it through.
PUBLIC_HEADER = "include/quennex.h"

# folder -> folders (or single files) it may include besides platform/ and itself
ALLOWED = {
    "platform": [],
    "include": [],
    # Files that define exports include the public header, so a prototype
    # cannot drift from its definition; it declares C functions only.
    "runtime": [PUBLIC_HEADER],
    "tables": ["runtime", PUBLIC_HEADER],
    "dataservice": ["tables", "runtime", PUBLIC_HEADER],
    "valuation": ["runtime"],
    # the valuation engine only for the JSON pair of the offline exports
    "core": ["tables", "dataservice", "runtime", "valuation/request/operations.h", PUBLIC_HEADER],
    "addin": ["core", "runtime", PUBLIC_HEADER],
    # the shared types: the table classes the worksheet functions hand around
    "worksheet": ["addin", "core", "runtime", "tables", PUBLIC_HEADER],
    "host": [PUBLIC_HEADER],
    "tools": [PUBLIC_HEADER],
}
# Never, whatever the list above says.
FORBIDDEN = {
    "addin": ["worksheet"],
    "worksheet": ["dataservice"],
}
# Rooms held to less than their folder: room -> what it may include besides
# platform/ and itself, and the library headers it may not include. In the
# valuation engine the arrows run one way: the request edge
# (valuation/request/, the rest of the folder) over the projection, the
# projection over the model (what both read from a request: the basis, the
# benefits, the member readers), and all of them over the formula language
# and the kernels. The kernels compute on plain values; reading JSON stays
# above them.
VALUATION_BELOW_MODEL = ["runtime", "valuation/kernels", "valuation/formula"]
ROOMS = {
    "valuation/kernels": (["runtime"], ["nlohmann/"]),
    "valuation/formula": (["runtime"], []),
    "valuation/model": (VALUATION_BELOW_MODEL, []),
    "valuation/projection": (["valuation/model"] + VALUATION_BELOW_MODEL, []),
}
SOURCE_SUFFIXES = {".h", ".hpp", ".c", ".cc", ".cpp"}
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
SYSTEM_INCLUDE = re.compile(r'^\s*#\s*include\s*<([^>]+)>')


def folder_of(path):
    return path.parts[0] if path.parts else ""


def own_scope(path):
    """What counts as the file's own folder: host/ and tools/<name>/ are
    their own; every other area is its top folder."""
    if path.parts[0] == "tools" and len(path.parts) > 2:
        return "/".join(path.parts[:2])
    return path.parts[0]


def room_of(path):
    text = path.as_posix()
    for room in ROOMS:
        if text.startswith(room + "/"):
            return room
    return None


def allowed(source, target):
    room = room_of(source)
    if room is not None:
        if target.startswith("platform/") or target.startswith(room + "/"):
            return True
        return any(target == ok or target.startswith(ok + "/") for ok in ROOMS[room][0])
    area = folder_of(source)
    if target.startswith("platform/") or target.startswith(own_scope(source) + "/"):
        return True
    for banned in FORBIDDEN.get(area, []):
        if target.startswith(banned + "/"):
            return False
    for ok in ALLOWED[area]:
        if target == ok or target.startswith(ok + "/"):
            return True
    return False


def main(root):
    root = pathlib.Path(root)
    faults = []
    for area in ALLOWED:
        base = root / area
        if not base.exists():
            continue
        for file in sorted(base.rglob("*")):
            if file.suffix not in SOURCE_SUFFIXES or not file.is_file():
                continue
            source = file.relative_to(root)
            room = room_of(source)
            for number, line in enumerate(file.read_text(errors="replace").splitlines(), 1):
                system = SYSTEM_INCLUDE.match(line)
                if system and room is not None and any(system.group(1).startswith(b) for b in ROOMS[room][1]):
                    faults.append(f"{source}:{number}: {room}/ may not include <{system.group(1)}>")
                    continue
                match = INCLUDE.match(line)
                if not match:
                    continue
                target = match.group(1)
                if "/" not in target:
                    continue  # beside the including file
                if not (root / target).exists() and not target.split("/")[0] in ALLOWED:
                    continue  # a library's own header, not one of ours
                if not allowed(source, target):
                    faults.append(f"{source}:{number}: {room or area}/ may not include \"{target}\"")
    for fault in faults:
        print(fault)
    print(f"layering: {len(faults)} include(s) across a layer the wrong way" if faults else "layering: clean")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).resolve().parent.parent))
