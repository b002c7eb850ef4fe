#!/usr/bin/env python3
"""Reads the card lying on the reader through recogn, with the recogn
package (bindings/python).

    python3 read_card.py [FOLDER]

FOLDER holds the library (librecogn.so on Linux; recogn.dll on Windows, for
a Python of its bitness) with el and the reader SDK beside it. Without it the
package looks where the environment variable RECOGN_LIBRARY says, else
beside itself, in the installed package's library folder or the checkout's
build. The package is taken from bindings/python beside this example (the
checkout, the installed tree, the Windows zip), else from wherever Python
finds it (pip install). Exit status: 0 read, 1 no card, 2 library not found
or not initialised. Output cut short by a reader that has gone (a pipe into
`head -1`) ends it quietly, as idcard does.
"""
import os
import sys

_PACKAGE = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "bindings", "python"))
if os.path.isdir(os.path.join(_PACKAGE, "recogn")):
    sys.path.insert(0, _PACKAGE)

import recogn  # noqa: E402

# Labels of the field indexes 1..18, as idcard shows them.
LABELS = {
    "A": ["Name", "Sex", "Nation", "Birth year", "Birth month", "Birth day", "Address", "ID number",
          "Issuing authority", "Valid from, year", "Valid from, month", "Valid from, day",
          "Valid until, year", "Valid until, month", "Valid until, day", "SAM id", "Pass number",
          "Issue count"],
    "B": ["Name", "Name (again)", "Sex", "ID number", "Nationality", "Chinese name",
          "Valid from, year", "Valid from, month", "Valid from, day",
          "Valid until, year", "Valid until, month", "Valid until, day",
          "Birth year", "Birth month", "Birth day", "Unknown (constant)", "Issuing authority", "Card kind"],
}


def bmp_size(bmp):
    """Width and height from a BMP file's info header."""
    return int.from_bytes(bmp[18:22], "little", signed=True), abs(int.from_bytes(bmp[22:26], "little", signed=True))


def show(card):
    print("Card type %d (table %s)" % (card.type, card.table))
    for index, label in enumerate(LABELS[card.table], 1):
        value = card.field(index)  # None also for a number the card lacks (the library's "-1")
        print("%3d  %-20s  %s" % (index, label, "" if value is None else value))
    checks = card.checks
    print("Checks: ID number %s, %s, age %s" % (
        {True: "valid", False: "INVALID", None: "without check digit"}[checks.id_number_valid],
        "long-term" if checks.long_term else {True: "EXPIRED", False: "not expired", None: "validity unknown"}[
            checks.expired],
        "unknown" if checks.age is None else checks.age))
    print("Photo: %s" % ("%d x %d pixels" % bmp_size(card.photo) if card.photo else "none"))
    print("Fingerprint data: %s" % ("%d bytes" % len(card.fingerprint) if card.fingerprint is not None else "none"))


def main():
    try:
        with recogn.Reader(sys.argv[1] if len(sys.argv) > 1 else None) as reader:
            card = reader.read()
    except recogn.RecognError as error:
        print("read_card.py: %s" % error, file=sys.stderr)
        return 2
    if card is None:
        print("read_card.py: no card could be read", file=sys.stderr)
        return 1
    try:
        show(card)
        sys.stdout.flush()
    except BrokenPipeError:
        # Whoever read the output has gone: the rest goes nowhere, and the
        # flush at exit must not fail again.
        devnull = os.open(os.devnull, os.O_WRONLY)
        os.dup2(devnull, sys.stdout.fileno())
    return 0


if __name__ == "__main__":
    sys.exit(main())
