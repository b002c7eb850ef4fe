"""The library itself: where it is, loading it, its exports typed, its texts
and its photo handle."""
import ctypes
import os
import struct
import threading
from typing import Dict, List, Optional

from .errors import LibraryError

WINDOWS = os.name == "nt"
LIBRARY_FILE = "recogn.dll" if WINDOWS else "librecogn.so"
EL_FILE = "el.dll" if WINDOWS else "libel.so"
SDK_FILE = "termb.dll" if WINDOWS else "libtermb.so"
#: The environment variable naming the library's folder (or the file).
ENVIRONMENT = "RECOGN_LIBRARY"

# The library's texts are in the ANSI code page: GBK (936) on the hosts'
# Windows, UTF-8 on Linux. Table B's card kind is GBK on every system.
TEXT_ENCODING = "gbk" if WINDOWS else "utf-8"

# void __cdecl callback(int event, int userData): CFUNCTYPE is cdecl on
# either system.
DETECT_CALLBACK = ctypes.CFUNCTYPE(None, ctypes.c_int, ctypes.c_int)


def text(raw: bytes) -> str:
    return raw.decode(TEXT_ENCODING, errors="replace")


def default_folders() -> List[str]:
    """Where the library is looked for when nothing names it: the package's
    own folder and the one holding it; where the package lies in the
    installed tree or the zip (bindings/python), the libraries' folder there;
    in the checkout, the build's."""
    here = os.path.dirname(os.path.abspath(__file__))

    def up(*parts):
        return os.path.normpath(os.path.join(here, *parts))

    folders = [here, up("..")]
    if os.path.basename(up("..")) != "python" or os.path.basename(up("..", "..")) != "bindings":
        return folders
    if os.path.isfile(up("..", "..", "..", "recogn", "include", "recogn.h")):
        build = ("win64" if struct.calcsize("P") == 8 else "win32") if WINDOWS else "native"
        folders.append(up("..", "..", "..", "build", build, "bin"))
    elif WINDOWS:
        folders.append(up("..", "..", "..", "bin"))  # the zip: bindings\ beside bin\
    elif os.path.basename(up("..", "..", "..")) == "recogn":  # PREFIX/share/recogn/bindings/python
        folders += [up("..", "..", "..", "..", "..", "lib"), up("..", "..", "..", "..", "..", "lib64")]
    return folders


#: The folders, beside the program or in a named folder, that a host
#: shipping both bitnesses gives each one's files: the win32 package's bin\
#: in x86, the win64 one's in x64.
BITNESS_FOLDERS = {32: "x86", 64: "x64"}
#: What each bitness's files come from.
PACKAGES = {32: "win32", 64: "win64"}


def process_bits() -> int:
    return struct.calcsize("P") * 8


def library_bits(path: str) -> Optional[int]:
    """The bitness a library's header gives: the PE header's Machine field
    (0x14c i386, 0x8664 x64) or the ELF class byte; None for anything else
    (the loader then says what is wrong with it)."""
    try:
        with open(path, "rb") as file:
            head = file.read(64)
            if head[:4] == b"\x7fELF" and len(head) > 4:
                return {1: 32, 2: 64}.get(head[4])
            if head[:2] != b"MZ" or len(head) < 64:
                return None
            file.seek(struct.unpack_from("<I", head, 0x3C)[0])
            pe = file.read(6)
    except OSError:
        return None
    if len(pe) < 6 or pe[:4] != b"PE\0\0":
        return None
    return {0x14C: 32, 0x8664: 64}.get(struct.unpack_from("<H", pe, 4)[0])


def _candidates(place: str, bits: int) -> List[str]:
    """The library's file in a folder, then in its subfolder for this
    bitness."""
    return [os.path.join(place, LIBRARY_FILE), os.path.join(place, BITNESS_FOLDERS[bits], LIBRARY_FILE)]


def _other_bitness(file: str, file_bits: int, bits: int, place: str) -> str:
    if WINDOWS:
        what = "the %s package's bin files (recogn.dll, el.dll, with the SDK)" % PACKAGES[bits]
    else:
        what = "a %d-bit build's librecogn.so and libel.so (with the SDK)" % bits
    return "%s is a %d-bit library and this Python is %d-bit: copy %s into %s, or run a %d-bit Python" % (
        file, file_bits, bits, what, os.path.join(place, BITNESS_FOLDERS[bits]), file_bits)


def locate(library=None) -> str:
    """The library's file: in (or as) `library`, else RECOGN_LIBRARY, else in
    the default folders; in each folder the file itself or the one in its
    x86 / x64 subfolder, whichever is of this process's bitness.
    LibraryError, in one sentence, when it is in none or only of the other
    bitness."""
    if library is not None:
        named, how = os.fspath(library), " where Reader(library=...) names it"
    elif os.environ.get(ENVIRONMENT):
        named, how = os.environ[ENVIRONMENT], " where the environment variable %s names it" % ENVIRONMENT
    else:
        named, how = None, (" (name its folder with Reader(library=...) or the environment variable %s)"
                            % ENVIRONMENT)
    places = [os.path.abspath(named)] if named is not None else default_folders()
    bits = process_bits()
    other = None
    for place in places:
        files = _candidates(place, bits) if named is None or os.path.isdir(place) else [place]
        for file in files:
            if not os.path.isfile(file):
                continue
            file_bits = library_bits(file)
            if file_bits is None or file_bits == bits:
                return file
            if other is None:
                folder = os.path.dirname(place) if file == place else place
                other = _other_bitness(file, file_bits, bits, folder)
    if other is not None:
        raise LibraryError(other)
    raise LibraryError("%s was not found%s; looked in %s" % (LIBRARY_FILE, how, ", ".join(places)))


def _load_failure(path: str, error: OSError) -> str:
    python_bits = process_bits()
    other_bits = None
    if getattr(error, "winerror", None) == 193:  # ERROR_BAD_EXE_FORMAT
        other_bits = 32 if python_bits == 64 else 64
    elif "wrong ELF class: ELFCLASS32" in str(error):
        other_bits = 32
    elif "wrong ELF class: ELFCLASS64" in str(error):
        other_bits = 64
    if other_bits is not None:
        return "%s is a %d-bit library; this Python is %d-bit: run the program with a %d-bit Python (%s)" % (
            LIBRARY_FILE, other_bits, python_bits, other_bits, path)
    return "%s could not be loaded: %s" % (path, error)


def _declare(lib, name, restype, *argtypes):
    function = getattr(lib, name)
    function.restype = restype
    function.argtypes = list(argtypes)


class Native:
    """recogn and el loaded from one folder, with the calls the package
    makes. Plain C, cdecl: CDLL on either system."""

    def __init__(self, path: str):
        self.path = path
        self.folder = os.path.dirname(path)
        try:
            self.recogn = ctypes.CDLL(path)
        except OSError as error:
            raise LibraryError(_load_failure(path, error)) from error
        int_p = ctypes.POINTER(ctypes.c_int)
        c_int = ctypes.c_int
        for name in ("InitIdCard", "DeinitIdCard", "ReadIdCard", "StopIdCardDiscern", "GetIdCardPhoto"):
            _declare(self.recogn, name, c_int)
        _declare(self.recogn, "GetIdCardData", c_int, c_int, ctypes.c_char_p)
        _declare(self.recogn, "DiscernIdCard", c_int, DETECT_CALLBACK, c_int)
        _declare(self.recogn, "GetIdcardFPData", c_int, ctypes.c_void_p, int_p)
        # el is recogn's own dependency, loaded with it; its bitmap handles
        # and log path are that instance's. On Linux the symbols are looked
        # up through recogn's handle, which searches its dependencies: the
        # very el it uses. Windows: el.dll beside recogn.dll, which is what
        # recogn.dll was bound to.
        if WINDOWS:
            beside = os.path.join(self.folder, EL_FILE)
            self.el = ctypes.CDLL(beside if os.path.isfile(beside) else EL_FILE)
        else:
            self.el = self.recogn
        _declare(self.el, "elGetLogPath", c_int, ctypes.c_char_p, c_int)
        if not WINDOWS:
            _declare(self.el, "elBitmapInfo", c_int, c_int, int_p, int_p, int_p)
            _declare(self.el, "elBitmapBits", ctypes.c_void_p, c_int)
            _declare(self.el, "elDeleteBitmap", c_int, c_int)

    def field(self, index: int) -> Optional[bytes]:
        """One field's bytes without the NUL, or None: size, then copy."""
        size = self.recogn.GetIdCardData(index, None)
        if size <= 0:
            return None
        buf = ctypes.create_string_buffer(size)
        if self.recogn.GetIdCardData(index, buf) != size:
            return None
        return buf.raw[:size - 1]

    def fingerprint(self) -> Optional[bytes]:
        length = ctypes.c_int(-1)
        size = self.recogn.GetIdcardFPData(None, ctypes.byref(length))
        if size < 0:
            return None
        buf = ctypes.create_string_buffer(max(size, 1))
        return buf.raw[:size] if self.recogn.GetIdcardFPData(buf, ctypes.byref(length)) == size else None

    def photo(self) -> Optional[bytes]:
        """The photo as the bytes of a 24-bit BMP file; the handle is ours
        and freed on every path."""
        handle = self.recogn.GetIdCardPhoto()
        if handle == 0:
            return None
        return _bmp_of_hbitmap(handle) if WINDOWS else self._bmp_of_el_bitmap(handle)

    def _bmp_of_el_bitmap(self, handle: int) -> Optional[bytes]:
        try:
            width, height, stride = ctypes.c_int(), ctypes.c_int(), ctypes.c_int()
            if self.el.elBitmapInfo(handle, ctypes.byref(width), ctypes.byref(height), ctypes.byref(stride)) != 0:
                return None
            bits = self.el.elBitmapBits(handle)
            w, h, s = width.value, height.value, stride.value
            if not bits or w <= 0 or h <= 0:
                return None
            # el keeps the top row first; a BMP file the bottom row first.
            top_down = ctypes.string_at(bits, s * h)
            return _bmp(w, h, b"".join(top_down[y * s:(y + 1) * s] for y in range(h - 1, -1, -1)))
        finally:
            self.el.elDeleteBitmap(handle)

    def log_path(self) -> Optional[str]:
        """The file el writes to, or None for standard error (or when el
        cannot tell)."""
        size = self.el.elGetLogPath(None, 0)
        if size <= 0:
            return None
        buf = ctypes.create_string_buffer(size)
        if self.el.elGetLogPath(buf, size) != size:
            return None
        name = buf.raw[:size - 1]
        if name == b"-":
            return None
        return text(name) if WINDOWS else os.fsdecode(name)


def _bmp(width: int, height: int, rows: bytes) -> bytes:
    """A BMP file: file header, BITMAPINFOHEADER (24 bits), bottom-up rows
    padded to 4 bytes."""
    headers = 14 + 40
    return (struct.pack("<2sIHHI", b"BM", headers + len(rows), 0, 0, headers)
            + struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(rows), 2835, 2835, 0, 0)
            + rows)


def _bmp_of_hbitmap(handle: int) -> Optional[bytes]:
    """Windows: the HBITMAP's pixels through GDI, then DeleteObject. The
    system's calls are stdcall: WinDLL."""
    from ctypes import wintypes

    gdi32, user32 = ctypes.WinDLL("gdi32"), ctypes.WinDLL("user32")
    gdi32.GetObjectW.argtypes = [wintypes.HANDLE, ctypes.c_int, ctypes.c_void_p]
    gdi32.GetDIBits.argtypes = [wintypes.HDC, wintypes.HBITMAP, wintypes.UINT, wintypes.UINT,
                                ctypes.c_void_p, ctypes.c_void_p, wintypes.UINT]
    gdi32.DeleteObject.argtypes = [wintypes.HGDIOBJ]
    user32.GetDC.argtypes = [wintypes.HWND]
    user32.GetDC.restype = wintypes.HDC
    user32.ReleaseDC.argtypes = [wintypes.HWND, wintypes.HDC]
    # The export gives the handle as an int: GDI handles fit in 32 bits, and
    # a 64-bit process takes them back sign-extended.
    bitmap = wintypes.HBITMAP(handle)
    try:
        info = _Bitmap()
        if gdi32.GetObjectW(bitmap, ctypes.sizeof(info), ctypes.byref(info)) == 0:
            return None
        width, height = info.bmWidth, abs(info.bmHeight)
        stride = (width * 3 + 3) & ~3
        header = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, 0, 0, 0, 0, 0)
        header_buf = ctypes.create_string_buffer(header, 40 + 4 * 256)  # room for a colour table
        rows = ctypes.create_string_buffer(stride * height)
        dc = user32.GetDC(None)
        try:
            if gdi32.GetDIBits(dc, bitmap, 0, height, rows, header_buf, 0) != height:  # DIB_RGB_COLORS
                return None
        finally:
            user32.ReleaseDC(None, dc)
        return _bmp(width, height, rows.raw)
    finally:
        gdi32.DeleteObject(bitmap)


class _Bitmap(ctypes.Structure):
    # GDI's BITMAP: type, width, height, row bytes, planes, bits per pixel, bits.
    _fields_ = [("bmType", ctypes.c_long), ("bmWidth", ctypes.c_long), ("bmHeight", ctypes.c_long),
                ("bmWidthBytes", ctypes.c_long), ("bmPlanes", ctypes.c_ushort),
                ("bmBitsPixel", ctypes.c_ushort), ("bmBits", ctypes.c_void_p)]


_loaded: Dict[str, Native] = {}
_loading = threading.Lock()


def load(library=None) -> Native:
    """The library, loaded once per file for the process."""
    path = os.path.realpath(locate(library))
    with _loading:
        if path not in _loaded:
            _loaded[path] = Native(path)
        return _loaded[path]


def last_error_entry(path: Optional[str], start: int) -> Optional[str]:
    """The text of the last ERROR or FATAL line the log got after `start`
    bytes ("(IdCardReader::Init) InitCommExt failed"), if it can be read.
    A line is: date, time, level, thread id, text."""
    if path is None:
        return None
    try:
        with open(path, "rb") as log:
            if os.fstat(log.fileno()).st_size >= start:
                log.seek(start)
            last = None
            for line in log:
                parts = line.rstrip(b"\r\n").split(b" ", 4)
                if len(parts) == 5 and parts[2] in (b"ERROR", b"FATAL"):
                    last = parts[4]
    except OSError:
        return None
    return None if last is None else text(last)


def log_size(path: Optional[str]) -> int:
    try:
        return os.path.getsize(path) if path is not None else 0
    except OSError:
        return 0


def entry_text(entry: str) -> str:
    """An entry without its "(class::method) " prefix."""
    if entry.startswith("("):
        close = entry.find(") ")
        if close >= 0:
            return entry[close + 2:]
    return entry

