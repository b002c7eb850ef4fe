#!/usr/bin/env python3
"""Reads the card lying on the reader through recogn, with ctypes.

    python3 read_card.py [FOLDER]

FOLDER holds the library (librecogn.so on Linux; recogn.dll on Windows, for
a 32-bit Python) with el and the reader SDK beside it. Without it the script
looks beside itself, then in the installed package's library folder, then in
the checkout's build (build/native/bin; build/win32/bin on Windows). Exit
status: 0 read, 1 no card, 2 library not found or not initialised.
"""
import ctypes
import os
import sys

WINDOWS = os.name == "nt"

# Labels of the field indexes 1..18: table A for card types 1 and 3,
# table B for type 2.
TABLE_A = ["Name", "Sex", "Nation", "Birth year", "Birth month", "Birth day",
           "Address", "ID number", "Issuing authority",
           "Valid from, year", "Valid from, month", "Valid from, day",
           "Valid until, year", "Valid until, month", "Valid until, day",
           "SAM id", "Pass number", "Issue count"]
TABLE_B = ["Name", "Name (again)", "Sex", "ID number", "Nationality", "Chinese name",
           "Valid from, year", "Valid from, month", "Valid from, day",
           "Valid until, year", "Valid until, month", "Valid until, day",
           "Birth year", "Birth month", "Birth day",
           "Unknown (constant)", "Issuing authority", "Card kind"]

# Table B's constant values, as recogn.h defines them: index 16 is always
# RECOGN_B_UNKNOWN_TEXT, index 18 always RECOGN_B_CARD_KIND_GBK (these GBK
# bytes, on every system).
UNKNOWN_TEXT = b"Unknow"
CARD_KIND_GBK = b"\xd3\xc0\xbe\xd3\xd6\xa4"


LIBRARY = "recogn.dll" if WINDOWS else "librecogn.so"


def candidate_folders():
    """Where the library may be when no folder is given, first match wins."""
    here = os.path.dirname(os.path.abspath(__file__))
    up = lambda *parts: os.path.normpath(os.path.join(here, *parts))
    if WINDOWS:
        # The zip: examples/python beside bin/.
        return [here, up("..", "..", "bin"), up("..", "..", "build", "win32", "bin")]
    # The package: share/recogn/examples/python and lib/.
    return [here, up("..", "..", "..", "..", "lib"), up("..", "..", "..", "..", "lib64"),
            up("..", "..", "build", "native", "bin")]


def find_folder(folders):
    """The first folder holding the library, or None."""
    for folder in folders:
        if os.path.isfile(os.path.join(folder, LIBRARY)):
            return folder
    return None


def load(folder):
    """The library with its eight exports typed (plain C, cdecl: CDLL)."""
    lib = ctypes.CDLL(os.path.join(folder, LIBRARY))
    int_p = ctypes.POINTER(ctypes.c_int)
    for fn, args in [("InitIdCard", []), ("DeinitIdCard", []), ("ReadIdCard", []),
                     ("GetIdCardData", [ctypes.c_int, ctypes.c_char_p]),
                     ("GetIdCardPhoto", []), ("GetIdcardFPData", [ctypes.c_void_p, int_p])]:
        getattr(lib, fn).argtypes = args
        getattr(lib, fn).restype = ctypes.c_int
    return lib


def field(lib, index):
    """Raw bytes of one field, or None: ask the size, then copy."""
    size = lib.GetIdCardData(index, None)
    if size <= 0:
        return None
    buf = ctypes.create_string_buffer(size)
    if lib.GetIdCardData(index, buf) != size:
        return None
    return buf.raw[:size - 1]


def card_type(fields):
    """Table B alone has constants at 16 and 18; type 3 alone a pass number."""
    if fields[15] == UNKNOWN_TEXT and fields[17] == CARD_KIND_GBK:
        return 2
    return 3 if fields[16] is not None or fields[17] not in (None, b"-1") else 1


def text(raw):
    """The library's texts are in the ANSI code page: GBK on Windows hosts,
    UTF-8 on Linux; the card-kind constant is GBK everywhere."""
    if raw == CARD_KIND_GBK:
        return raw.decode("gbk")
    return raw.decode("mbcs" if WINDOWS else "utf-8", errors="replace")


def photo_size(folder, lib):
    """Width and height of the photo; the bitmap handle is ours to free."""
    handle = lib.GetIdCardPhoto()
    if handle == 0:
        return None
    if WINDOWS:
        class BITMAP(ctypes.Structure):
            _fields_ = [("bmType", ctypes.c_long), ("bmWidth", ctypes.c_long),
                        ("bmHeight", ctypes.c_long), ("bmWidthBytes", ctypes.c_long),
                        ("bmPlanes", ctypes.c_ushort), ("bmBitsPixel", ctypes.c_ushort),
                        ("bmBits", ctypes.c_void_p)]
        gdi32 = ctypes.WinDLL("gdi32")
        info = BITMAP()
        gdi32.GetObjectW(ctypes.c_void_p(handle), ctypes.sizeof(info), ctypes.byref(info))
        gdi32.DeleteObject(ctypes.c_void_p(handle))
        return info.bmWidth, info.bmHeight
    el = ctypes.CDLL(os.path.join(folder, "libel.so"))
    width, height = ctypes.c_int(), ctypes.c_int()
    el.elBitmapInfo(handle, ctypes.byref(width), ctypes.byref(height), None)
    el.elDeleteBitmap(handle)
    return width.value, height.value


def main():
    folders = [os.path.abspath(sys.argv[1])] if len(sys.argv) > 1 else candidate_folders()
    folder = find_folder(folders)
    if folder is None:
        print("read_card.py: %s is not in %s; build the project (cmake --preset native && "
              "cmake --build --preset native) or name the library's folder: python3 read_card.py FOLDER"
              % (LIBRARY, ", ".join(folders)), file=sys.stderr)
        return 2
    try:
        lib = load(folder)
    except OSError as error:
        print("read_card.py: %s could not be loaded (%s)%s" % (
            os.path.join(folder, LIBRARY), error, "; it needs a 32-bit Python" if WINDOWS else ""),
            file=sys.stderr)
        return 2
    if lib.InitIdCard() != 0:
        print("the library could not be initialised (is the reader SDK beside it?)", file=sys.stderr)
        return 2
    try:
        if lib.ReadIdCard() != 0:
            print("no card could be read", file=sys.stderr)
            return 1
        fields = [field(lib, index) for index in range(1, 19)]
        kind = card_type(fields)
        print("Card type %d (table %s)" % (kind, "B" if kind == 2 else "A"))
        for index, (label, raw) in enumerate(zip(TABLE_B if kind == 2 else TABLE_A, fields), 1):
            print("%3d  %-20s  %s" % (index, label, "" if raw is None else text(raw)))
        size = photo_size(folder, lib)
        print("Photo: %s" % ("%d x %d pixels" % size if size else "none"))
        length = ctypes.c_int(-1)
        lib.GetIdcardFPData(None, ctypes.byref(length))
        print("Fingerprint data: %s" % ("%d bytes" % length.value if length.value >= 0 else "none"))
        return 0
    finally:
        lib.DeinitIdCard()


if __name__ == "__main__":
    sys.exit(main())
