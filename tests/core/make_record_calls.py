#!/usr/bin/env python3
"""Writes one call of every calculation that include/quennex.h declares with
a detail record, for the detail-cells test: an entry per export with its
name, whether it takes flat rates (the qn_ flavour), and a lambda that calls
it with a drawn contract and a record.

    make_record_calls.py HEADER OUTPUT

An export declared with a record is called without anyone listing it here.
Each parameter takes the draw's field its name says; a parameter without
one fails the build with its function's name, so that a new parameter gets
its field once, for every call. The including test defines RecordDraw
(the fields below) and RecordCall {name, flat, call}.
"""
import re
import sys

# Functions with a record that are not calculations of rows, or that take
# arguments of their own (the test calls them by hand).
NOT_CALLED = {
    "ReleaseDetailMemory": "releases the record",
    "qnImportNamedItem": "reads a stored item into the record, no rows of a calculation",
    "qnxsprev2": "the reversion's own arguments: called by the test itself",
}

# (type, name) -> the draw's expression; a name alone matches any type.
BY_TYPE_AND_NAME = {
    ("qn_rates", "InterestRate"): "d.interest",
    ("double", "InterestRate"): "d.rate",
    ("qn_rates", "COLA"): "d.cola",
    ("double", "COLA"): "d.colaRate",
    ("qnDetailRecord*", "detail"): "record",
}

BY_NAME = {
    "Age": "d.age1", "Age1": "d.age1", "Age2": "d.age2",
    "SelectAge": "-1", "SelectAge1": "-1", "SelectAge2": "-1",
    "YearsDeferred": "d.deferred", "YearsCertain": "d.certain", "YearsPaid": "d.paid", "YearsInsured": "d.paid",
    # A single payment is never in the past.
    "YearsToPayment": "std::fabs(d.deferred)", "TimeOfPayment": "std::fabs(d.deferred)",
    "PPY": "d.m", "PayMode": "d.m", "IsImmediate": "d.immediate", "DeferredMortalityAssumption": "d.mode",
    "TableName": "d.table1", "TableName1": "d.table1", "TableName2": "d.table2",
    "ContinueTo1": "d.ct1", "ContinueTo2": "d.ct2",
}


def argument(ctype, name):
    ctype = " ".join(ctype.replace("*", " * ").split()).replace(" *", "*")
    return BY_TYPE_AND_NAME.get((ctype, name), BY_NAME.get(name))


def main():
    header, output = sys.argv[1], sys.argv[2]
    text = open(header, encoding="utf-8").read()
    text = re.sub(r"/\*.*?\*/", "", text, flags=re.S)
    text = re.sub(r"typedef[^;]*?\{.*?\}[^;]*;", "", text, flags=re.S)
    text = re.sub(r"typedef[^;]*;", "", text)
    text = re.sub(r"^\s*#.*$", "", text, flags=re.M)
    calls, missing = [], []
    for _, name, parameters in re.findall(r"([A-Za-z_][\w\s\*]*?)\b(\w+)\s*\(([^;{()]*)\)\s*;", text):
        if "qnDetailRecord" not in parameters or name in NOT_CALLED:
            continue
        arguments, flat = [], False
        for parameter in filter(None, (" ".join(p.split()) for p in parameters.split(","))):
            match = re.match(r"(.*?)(\w+)$", parameter)
            ctype, pname = match.group(1).strip(), match.group(2)
            value = argument(ctype, pname)
            if value is None:
                missing.append(f"{name}: {parameter}")
            flat = flat or (pname == "InterestRate" and ctype == "double")
            arguments.append(value)
        calls.append((name, flat, arguments))
    if missing:
        sys.exit("make_record_calls.py: no field for\n  " + "\n  ".join(missing))
    lines = [
        "// Written by tests/core/make_record_calls.py from include/quennex.h: one",
        "// call of every calculation with a detail record (see that script).",
        "inline const RecordCall kRecordCalls[] = {",
    ]
    for name, flat, arguments in calls:
        lines.append(f'    {{"{name}", {"true" if flat else "false"},')
        call = f"{name}({', '.join(arguments)})"
        lines.append(f"     [](const RecordDraw& d, qnDetailRecord* record) {{ return {call}; }}}},")
    lines.append("};")
    with open(output, "w", encoding="utf-8") as out:
        out.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
