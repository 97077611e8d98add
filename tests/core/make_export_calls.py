#!/usr/bin/env python3
"""Writes one call of every function that include/quennex.h declares, for the
export sweep of qn_first_call_sweep (--exports): a C function per export that
calls it through the library's own symbol with arguments chosen by each
parameter's type and name, and writes the answer as a text.

    make_export_calls.py HEADER OUTPUT

A function declared in the header is called without anyone listing it here.
The arguments: a table name where a parameter names a table, the sample
service's other items by name, plausible ages, years, rates and dates, room
for what a call writes out, and null for what a call releases. A parameter
whose name and type have no value here fails the build with its function's
name, so that a new parameter gets a value once, for every call.
"""
import re
import sys

# Functions the sweep does not call: the set-up (swept on its own), the
# close (it ends what every later call uses), and the releases (they take
# what another call made).
NOT_CALLED = {
    "qn_SetupDLL": "swept on its own (the set-up sweeps)",
    "ShutdownDI6VOZ": "ends the set-up every later call needs",
    "qn_FreeArray": "releases what another call made",
    "qn_offline_free": "releases what another call made",
    "ReleaseDetailMemory": "releases what another call made",
    "qn_ReleasePooledMemoryPtr": "releases what another call made",
    "qnGetQNTable": "hands out the calendar callbacks, takes a table of them",
}

ULTIMATE = 'u"Standard Ultimate Life Table"'
SELECT = 'u"Standard Select Life Table"'

# (type, name) -> C expression; a name alone matches any type.
BY_TYPE_AND_NAME = {
    ("qn_name", "TableName"): ULTIMATE,
    ("qn_name", "TableName1"): ULTIMATE,
    ("qn_name", "TableName2"): SELECT,
    ("qn_name", "MemMortTbl"): ULTIMATE,
    ("qn_name", "SpouseMortTbl"): SELECT,
    ("qn_name", "ScaleName"): 'u"Sample Improvement Scale"',
    ("qn_name", "Name"): 'u"US Social Security Rates"',
    ("qn_name", "Description"): 'u"Swept"',
    ("qn_name", "Comments"): 'u"Swept"',
    ("qn_name", "PublishedReference"): 'u"Swept"',
    ("const char*", "TableName"): '"Standard Ultimate Life Table"',
    ("const char*", "TableName1"): '"Standard Ultimate Life Table"',
    ("const char*", "TableName2"): '"Standard Select Life Table"',
    ("const qn_char16*", "query"): 'u"Sample Yield Curve"',
    ("const qn_char16*", "Names"): 'u"Swept Nothing\\0"',
    ("const qn_char16*", "text"): 'u"65"',
    ("const char*", "text"): '"65"',
    ("const char*", "part"): '"Y"',
    ("const char*", "path"): '"swept"',
    ("const char*", "request"): "sweep_request()",
}

BY_NAME = {
    "Age": "65", "Age1": "65", "Age2": "62", "StartAge": "65", "targetAge": "66", "x": "65", "y": "62",
    "MemberValAge": "60", "MemberDecAge": "60", "MemberBenStartAge": "65", "SpouseValAge": "58",
    "SpouseDecAge": "58", "SpouseBenStartAge": "63", "SpouseStopAge": "120", "MemberInsuranceStop": "65",
    "SelectAge": "-1", "SelectAge1": "-1", "SelectAge2": "-1", "SelectAgeSelect": "60",
    "InterestRate": "0.05", "COLA": "0.02", "AssumedCOLA": "0.02", "CPI": "0.025", "ProjectionRate": "0.01",
    "NationalAvgWageIncreases": "0.03", "YearsCertain": "5", "YearsDeferred": "2", "YearsPaid": "10",
    "YearsInsured": "10", "YearsToPayment": "3", "TimeOfPayment": "3", "CertainTo": "70", "ContinueTo1": "0.5",
    "ContinueTo2": "0.5", "Term": "10", "StopYears": "10", "PaymentsStart": "1", "OptionalThird": "0",
    "t": "5", "n": "10", "p": "0.5", "number": "65", "shift": "0", "targetPoints": "85", "targetService": "20",
    "Date": "46023",
    "PPY": "12", "PaymentsPerYear": "12", "PayMode": "1", "IsImmediate": "0", "Narrow": "0",
    "DeferredMortalityAssumption": "0", "Gender": "1", "Kind": "1", "Item": "1", "Request": "0", "Type": "1",
    "Which": "1", "rule": "0", "OptionalFirst": "0", "OptionalSecond": "0", "OptionalFlag": "0", "AnySpouse": "1",
    "FirstAge": "60", "LastAge": "62", "FirstSelectAge": "60", "LastSelectAge": "61", "FirstYear": "2020",
    "LastYear": "2021", "Year": "2026", "ProjectionYear": "2026", "LawYear": "2026", "LimitYear": "2026",
    "ProjectToYear": "2024", "year": "2026", "yearOrDate": "2026", "LimitType": "1", "AverageRatesPerEntry": "1",
    "DaysBetweenEntries": "1", "PointCount": "2", "Count": "1", "Length": "16", "count": "1", "type": "1",
    "frequency": "12", "rows": "2", "columns": "2", "outUnits": "1", "ageMethod": "0", "serviceMethod": "0",
    "months": "1", "days": "1", "month": "1", "day": "1", "years": "1",
    "date": "46023", "asOf": "46023", "birth": "23743", "hire": "38718", "DateOfBirth": "23743",
    "ValuationDate": "46023", "PaymentStartDate": "46023", "PaymentEndDate": "49675", "CertainEndDate": "47849",
    "EarliestDate": "45658", "LatestDate": "46388",
}


def argument(ctype, name):
    """The C expression for one parameter, or None."""
    ctype = " ".join(ctype.replace("*", " * ").split()).replace(" *", "*")
    if (ctype, name) in BY_TYPE_AND_NAME:
        return BY_TYPE_AND_NAME[(ctype, name)]
    if ctype in ("qnDetailRecord*", "qn_rates", "const qnCalendarCallbackTable*"):
        return "NULL"
    if ctype.count("*") >= 2:
        return "(void*)sweep_room()"  # room for what the call hands back
    if ctype.endswith("*"):
        return "(void*)sweep_room()"  # zeroed room, written or read
    if name in BY_NAME:
        return BY_NAME[name]
    return None


def answer_format(ctype):
    ctype = " ".join(ctype.split())
    if ctype == "void":
        return None
    if "*" in ctype:
        return "pointer"
    if ctype == "double":
        return "double"
    return "integer"


def main():
    header, output = sys.argv[1], sys.argv[2]
    text = open(header, encoding="utf-8").read()
    text = re.sub(r"/\*.*?\*/", "", text, flags=re.S)
    text = re.sub(r"typedef[^;]*?\{.*?\}[^;]*;", "", text, flags=re.S)
    text = re.sub(r"typedef[^;]*;", "", text)
    text = re.sub(r"^\s*#.*$", "", text, flags=re.M)
    declarations = re.findall(r"([A-Za-z_][\w\s\*]*?)\b(\w+)\s*\(([^;{()]*)\)\s*;", text)
    calls, missing = [], []
    for returned, name, parameters in declarations:
        returned = " ".join(returned.split())
        if returned.startswith("extern") or name in NOT_CALLED:
            continue
        arguments = []
        for parameter in filter(None, (" ".join(p.split()) for p in parameters.split(","))):
            if parameter == "void":
                continue
            match = re.match(r"(.*?)(\w+)$", parameter)
            value = argument(match.group(1).strip(), match.group(2))
            if value is None:
                missing.append(f"{name}: {parameter}")
            arguments.append(value)
        calls.append((name, returned, arguments))
    if missing:
        sys.exit("make_export_calls.py: no value for\n  " + "\n  ".join(missing))
    lines = [
        "/* Written by tests/core/make_export_calls.py from include/quennex.h: one",
        "   call of every function the header declares (see that script). */",
        "",
    ]
    for name, returned, arguments in calls:
        call = f"((__typeof__({name})*)entry(\"{name}\"))({', '.join(arguments)})"
        kind = answer_format(returned)
        lines.append(f"static void export_{name}(char* outcome, size_t room) {{")
        if kind is None:
            lines.append(f"    {call};")
            lines.append('    snprintf(outcome, room, "done");')
        elif kind == "pointer":
            lines.append(f'    snprintf(outcome, room, {call} != NULL ? "pointer" : "null");')
        elif kind == "double":
            lines.append(f'    snprintf(outcome, room, "%.17g", (double){call});')
        else:
            lines.append(f'    snprintf(outcome, room, "%lld", (long long){call});')
        lines.append("}")
    lines.append("")
    lines.append("static const struct service_call export_calls[] = {")
    for name, _, _ in calls:
        lines.append(f'    {{"{name}", export_{name}}},')
    lines.append("};")
    with open(output, "w", encoding="utf-8") as out:
        out.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
