#!/usr/bin/env python3
"""Writes the sample items of the stand-in data service into a folder.

Every item is generated here from its definition: the mortality tables from
a Makeham law with stated parameters, the improvement scale and the yield
curves from stated closed forms, and the Social Security and plan-limit
arrays from the public figures in us_figures.json (each array names its
source there). The plan limits are the Internal Revenue Service's: its
published COLA table ("COLA Increases for Dollar Limitations on Benefits and
Contributions") and, for 1989 to 1999, its news releases announcing each
year's cost-of-living adjustments. Each limit starts in its first published
year (1989; SIMPLE deferrals 1997; catch-up contributions 2002). Nothing is
copied from another program's files.

    python3 make_samples.py FOLDER

(python3 make_samples.py --help says the same; a FOLDER that begins with
'-' follows "--".)

The folder uses the stand-in's item format (item_store.h): one file per item,
named by the SHA-256 digest of the item's normalised name, holding "QNIT",
the type code, the UTF-8 name and the item body. Only the standard library
is used.
"""
import argparse
import hashlib
import json
import math
import os
import struct
import sys

# Item type codes as the data service reports them.
TYPE_MORTALITY = 2644
TYPE_SCALE = 19186
TYPE_ARRAY_GROUP = 29989
TYPE_SERIES = 3803

GENDER_UNISEX = 3
CREATED_BY = "Quennex sample generator"
# A fixed creation time (1 January 2025, ms since 1970) so that every run
# writes the same bytes.
TIME_STAMP = 1735689600000
EPS = 3.1623153207852663e-9

# Standard Ultimate Life Table: Makeham's law mu(x) = A + B c^x.
MAKEHAM_A = 0.00022
MAKEHAM_B = 0.0000027
MAKEHAM_C = 1.124
FIRST_AGE, LAST_AGE = 20, 120

SULT_NAME = "Standard Ultimate Life Table"
SELECT_NAME = "Standard Select Life Table"
SCALE_NAME = "Sample Improvement Scale"
GENERATIONAL_NAME = "Standard Generational Table"
SERIES_NAME = "Sample Yield Curve"


def utf16(text):
    return text.encode("utf-16-le")


def normalise_name(name):
    """The system's name normalisation: outer white space dropped, inner runs
    made one space, ASCII capitals lowered."""
    out = []
    pending = False
    for ch in name:
        if ch in "\t\n\v\f\r \x85\xa0":
            pending = bool(out)
            continue
        if pending:
            out.append(" ")
        pending = False
        out.append(ch.lower() if "A" <= ch <= "Z" else ch)
    return "".join(out)


# ------------------------------------------------------------ table records
def table_record(kind, dimension, year, gender, data, texts):
    """A table record: the 40-byte head, the part by dimension (data, which
    starts at offset 40) and the five NUL-terminated texts."""
    assert len(texts) == 5
    offsets = []
    tail = b""
    position = 40 + len(data)
    for text in texts:
        offsets.append(position + len(tail))
        tail += utf16(text) + b"\0\0"
    total = 40 + len(data) + len(tail)
    head = struct.pack("<hhhhq5II", kind, dimension, year, gender, TIME_STAMP, *offsets, total)
    assert len(head) == 40
    return head + data + tail


def makeham_q(age):
    """One-year death probability under Makeham's law; 1 at the last age."""
    if age >= LAST_AGE:
        return 1.0
    log_c = math.log(MAKEHAM_C)
    integral = MAKEHAM_A + MAKEHAM_B * MAKEHAM_C ** age * (MAKEHAM_C - 1.0) / log_c
    return 1.0 - math.exp(-integral)


def ultimate_part(first, last, values):
    return struct.pack("<hhI", first, last, 0) + struct.pack("<%dd" % len(values), *values)


def sult_record():
    rates = [makeham_q(a) for a in range(FIRST_AGE, LAST_AGE + 1)]
    texts = [SULT_NAME,
             "Ultimate mortality from Makeham's law, ages 20 to 120",
             "q(x) = 1 - exp(-A - B c^x (c - 1) / ln c); q(120) = 1",
             "Makeham law with A = 0.00022, B = 0.0000027, c = 1.124",
             CREATED_BY]
    return table_record(TYPE_MORTALITY, 1, 2010, GENDER_UNISEX, ultimate_part(FIRST_AGE, LAST_AGE, rates), texts)


SELECT_FIRST, SELECT_LAST, SELECT_PERIOD = 20, 100, 2


def select_record():
    ultimate = [makeham_q(a) for a in range(FIRST_AGE, LAST_AGE + 1)]
    select = []
    offsets = []
    lengths = []
    for x in range(SELECT_FIRST, SELECT_LAST + 1):
        offsets.append(len(select))
        lengths.append(SELECT_PERIOD)
        for t in range(SELECT_PERIOD):
            # Two-year select period: q[x]+t = 0.9^(2-t) q(x+t).
            select.append(0.9 ** (SELECT_PERIOD - t) * makeham_q(x + t))
    data = struct.pack("<hhhhiI", FIRST_AGE, LAST_AGE, SELECT_FIRST, SELECT_LAST, len(select), 0)
    data += struct.pack("<%dd" % len(ultimate), *ultimate)
    data += struct.pack("<%dd" % len(select), *select)
    data += struct.pack("<%dI" % len(offsets), *offsets)
    data += struct.pack("<%dh" % len(lengths), *lengths)
    texts = [SELECT_NAME,
             "Select-and-ultimate mortality with a two-year select period",
             "q[x]+t = 0.9^(2-t) q(x+t) for t = 0, 1; ultimate rates from Makeham's law",
             "Makeham law with A = 0.00022, B = 0.0000027, c = 1.124; select factors 0.81 and 0.9",
             CREATED_BY]
    return table_record(TYPE_MORTALITY, 2, 2010, GENDER_UNISEX, data, texts)


def scale_rate(age):
    """2% a year up to age 60, falling linearly to 0 at 110."""
    return round(0.02 * max(0.0, min(1.0, (110 - age) / 50.0)), 6)


def scale_record():
    rates = [scale_rate(a) for a in range(FIRST_AGE, LAST_AGE + 1)]
    texts = [SCALE_NAME,
             "Yearly mortality improvement by age",
             "s(x) = 0.02 for x <= 60, 0.02 (110 - x) / 50 from 60 to 110, 0 above",
             "Closed-form sample scale",
             CREATED_BY]
    return table_record(TYPE_SCALE, 1, 2000, 0, ultimate_part(FIRST_AGE, LAST_AGE, rates), texts)


GENERATIONAL_EXPRESSION = "standard ultimate life table -> sample improvement scale ( 2010+ )"


def generational_record():
    texts = [GENERATIONAL_NAME,
             "The Standard Ultimate Life Table projected generationally from 2010",
             "Stored expression over two stored items",
             "See the two items the expression names",
             CREATED_BY]
    data = utf16(GENERATIONAL_EXPRESSION) + b"\0\0"
    return table_record(TYPE_MORTALITY, 3, 2010, GENDER_UNISEX, data, texts)


# ------------------------------------------------------------- array groups
def counted(text):
    return struct.pack("<I", len(text)) + utf16(text) + b"\0\0"


def array_group_record(title, group_texts, arrays):
    """The array-group record: a 64-byte head, 40-byte entries, counted texts
    and one double per year from the first year to the last."""
    n = len(arrays)
    assert n <= 32
    head_size = 64 + 40 * n
    tail = bytearray()

    def place(blob):
        while (head_size + len(tail)) % 8:
            tail.append(0)
        at = head_size + len(tail)
        tail.extend(blob)
        return at

    # Title, comment 0, the two headers and comment 1, then who saved the
    # group, then number format 0.
    texts = [title] + list(group_texts)
    texts += [""] * (5 - len(texts))
    texts += [CREATED_BY, ""]
    text_offsets = [place(counted(t)) for t in texts]
    entries = b""
    for array in arrays:
        first = array["first_year"]
        values = array["values"]
        last = first + len(values) - 1
        name_at = place(counted(array["name"]))
        description_at = place(counted(array["description"]))
        comments_at = place(counted(array.get("comments", "")))
        reference_at = place(counted(array["source"]))
        values_at = place(struct.pack("<%dd" % len(values), *[float(v) for v in values]))
        further_at = place(counted(""))
        entries += struct.pack("<6Iiiq", name_at, description_at, comments_at, reference_at, values_at,
                               further_at, first, last, 0)
    # Bytes 8 to 15 hold when the group was saved (ms since 1970, UTC).
    head = struct.pack("<hhhhqiiq7II", TYPE_ARRAY_GROUP, n, 0, 0, TIME_STAMP, 0, 0, 0, *text_offsets, 0)
    assert len(head) == 64 and len(entries) == 40 * n
    record = head + entries + bytes(tail)
    if len(record) % 2:
        record += b"\0"
    return record


# ------------------------------------------------------- interest series
def serial_date(year, month, day):
    """Excel serial date (1900 system) of a civil date after February 1900."""
    import datetime
    return (datetime.date(year, month, day) - datetime.date(1899, 12, 30)).days


def prepared_yearly_series(rates, base):
    """A prepared rate series from yearly rates, built the way the system
    prepares type-1 input: equal neighbouring rates merged, spot factors,
    from-times just below the origins, latest first."""
    segments = []  # [origin, rate]
    for k in range(len(rates) - 1, -1, -1):
        if segments and abs(rates[k] - segments[-1][1]) < 1e-10:
            segments[-1][0] = k
        else:
            segments.append([k, rates[k]])
    m = len(segments)
    out = []
    for i, (origin, rate) in enumerate(segments):
        if i == m - 1:
            out.append((0.0, rate, 1.0, 0.0))
        else:
            out.append((float(origin), rate, (1.0 + rate) ** origin, origin - EPS))
    layout = 0 if m == 1 else (1 if m == len(rates) else 2)
    blob = struct.pack("<IIHHHH", 16 + 32 * m, base, layout, 0, m, 0)
    for segment in out:
        blob += struct.pack("<4d", *segment)
    return blob


def yield_curve(month_index):
    """Nelson-Siegel spot rates for terms 1 to 30 years, rounded to basis
    points; the slope moves with the month."""
    b0 = 0.04
    b1 = -0.02 + 0.01 * math.sin(2.0 * math.pi * month_index / 60.0)
    b2 = 0.01
    tau = 3.0
    rates = []
    for term in range(1, 31):
        x = term / tau
        loading = (1.0 - math.exp(-x)) / x
        rates.append(round(b0 + b1 * loading + b2 * (loading - math.exp(-x)), 4))
    return rates


SERIES_FIRST = (2018, 1, 1)
SERIES_LAST = (2022, 12, 31)
SERIES_EPOCH_DAYS = 128
SERIES_AVERAGE_RATES = 30
SERIES_VERSION = 1


def wide(text):
    """A counted wide text: u32 unit count, the units, a 0 unit."""
    return struct.pack("<I", len(text)) + utf16(text) + b"\0\0"


def series_item():
    """The stand-in's stored form of an interest series ("QNSR", the five
    texts, epoch length, average rates per entry, earliest and latest
    allowed key, version, then every record under its key); the service
    builds the index and the epochs it answers from it."""
    first_key = serial_date(*SERIES_FIRST)
    latest_allowed = serial_date(*SERIES_LAST)
    records = []
    month_index = 0
    for year in range(SERIES_FIRST[0], SERIES_LAST[0] + 1):
        for month in range(1, 13):
            key = serial_date(year, month, 1)
            records.append((key, prepared_yearly_series(yield_curve(month_index), key)))
            month_index += 1
    texts = [SERIES_NAME,
             "Monthly yield curves, yearly spot rates for terms of 1 to 30 years",
             "Nelson-Siegel curve: b0 = 0.04, b1 = -0.02 + 0.01 sin(2 pi m / 60), b2 = 0.01, tau = 3; "
             "m counts months from January 2018",
             "Closed-form sample series",
             CREATED_BY]
    body = b"QNSR"
    for t in texts:
        body += wide(t)
    body += struct.pack("<HHiiQI", SERIES_EPOCH_DAYS, SERIES_AVERAGE_RATES, first_key, latest_allowed,
                        SERIES_VERSION, len(records))
    for key, record in records:
        body += struct.pack("<iI", key, len(record)) + record
    return body


# --------------------------------------------------------------- the folder
def write_item(folder, name, item_type, body):
    key = normalise_name(name).encode("utf-8")
    digest = hashlib.sha256(key).hexdigest()
    raw_name = name.encode("utf-8")
    data = b"QNIT" + struct.pack("<II", item_type & 0xFFFFFFFF, len(raw_name)) + raw_name + body
    path = os.path.join(folder, digest + ".item")
    with open(path + ".new", "wb") as f:
        f.write(data)
    os.replace(path + ".new", path)


def parse_arguments(arguments):
    """The folder named on the command line; --help prints the usage and
    exits 0, anything else that is not one folder prints it and exits 2."""
    parser = argparse.ArgumentParser(
        prog="make_samples.py",
        description="Writes the sample items of the stand-in data service (tables, an interest series, "
                    "array groups) into FOLDER, one file per item, making FOLDER when it does not exist. "
                    "Running it twice writes the same bytes.",
        epilog="A FOLDER that begins with '-' follows \"--\": make_samples.py -- -items")
    parser.add_argument("folder", metavar="FOLDER", help="the folder that receives the items")
    return parser.parse_args(arguments).folder


def main(argv):
    folder = parse_arguments(argv[1:])
    os.makedirs(folder, exist_ok=True)
    write_item(folder, SULT_NAME, TYPE_MORTALITY, sult_record())
    write_item(folder, SELECT_NAME, TYPE_MORTALITY, select_record())
    write_item(folder, SCALE_NAME, TYPE_SCALE, scale_record())
    write_item(folder, GENERATIONAL_NAME, TYPE_MORTALITY, generational_record())
    write_item(folder, SERIES_NAME, TYPE_SERIES, series_item())
    here = os.path.dirname(os.path.abspath(__file__))
    with open(os.path.join(here, "us_figures.json"), encoding="utf-8") as f:
        figures = json.load(f)
    for group in figures["groups"]:
        record = array_group_record(group["name"], group["texts"], group["arrays"])
        write_item(folder, group["name"], TYPE_ARRAY_GROUP, record)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
