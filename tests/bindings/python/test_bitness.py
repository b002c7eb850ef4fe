"""The library of the process's bitness: the bitness a file's header gives,
and the choice between a folder and its x86 / x64 subfolder. Fake files of
a few header bytes are enough: nothing here is loaded."""
import os
import shutil
import struct

import pytest

import recogn
from recogn import _native
from helpers import BIN

LIBRARY = _native.LIBRARY_FILE


def pe(machine):
    # The DOS header's e_lfanew at 0x3C points at the PE signature and the
    # COFF header's Machine field.
    return b"MZ" + bytes(0x3A) + struct.pack("<I", 0x40) + b"PE\0\0" + struct.pack("<H", machine) + bytes(18)


def elf(klass):
    return b"\x7fELF" + bytes([klass, 1, 1]) + bytes(57)


@pytest.mark.parametrize("content, bits", [
    (pe(0x14C), 32),
    (pe(0x8664), 64),
    (pe(0xAA64), None),                     # a machine of neither
    (elf(1), 32),
    (elf(2), 64),
    (elf(3), None),
    (b"MZ" + bytes(10), None),              # cut short before e_lfanew
    (pe(0x14C)[:0x40] + b"NE\0\0", None),   # not a PE image
    (b"INPUT(-lrecogn)\n", None),           # a linker script
])
def test_bitness_from_the_header(tmp_path, content, bits):
    file = tmp_path / "library"
    file.write_bytes(content)
    assert _native.library_bits(str(file)) == bits


def layout(root, files):
    for name, content in files.items():
        path = root / name
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_bytes(content)


def header(bits):
    """A library's header of this system's kind."""
    if os.name == "nt":
        return pe({32: 0x14C, 64: 0x8664}[bits])
    return elf({32: 1, 64: 2}[bits])


# (files by bitness, the process's bitness, the file chosen)
CHOICES = [
    ({"": 64, "x64/": 64}, 64, ""),         # today's place first
    ({"": 32, "x64/": 64}, 64, "x64/"),
    ({"": 64, "x86/": 32}, 32, "x86/"),
    ({"x86/": 32, "x64/": 64}, 32, "x86/"),
    ({"x86/": 32, "x64/": 64}, 64, "x64/"),
    ({"": None}, 64, ""),                   # a header it cannot read: the loader says what is wrong
]


@pytest.mark.parametrize("files, bits, chosen", CHOICES)
def test_the_folder_of_the_process_bitness(tmp_path, monkeypatch, files, bits, chosen):
    layout(tmp_path, {folder + LIBRARY: b"?" if file_bits is None else header(file_bits)
                      for folder, file_bits in files.items()})
    monkeypatch.setattr(_native, "process_bits", lambda: bits)
    assert _native.locate(tmp_path) == str(tmp_path / (chosen + LIBRARY))


@pytest.mark.parametrize("bits, folder", [(64, "x64"), (32, "x86")])
def test_only_the_other_bitness_says_what_to_copy_where(tmp_path, monkeypatch, bits, folder):
    other = {32: 64, 64: 32}[bits]
    layout(tmp_path, {LIBRARY: header(other)})
    monkeypatch.setattr(_native, "process_bits", lambda: bits)
    for named in (tmp_path, tmp_path / LIBRARY):    # a folder or the file
        with pytest.raises(recogn.LibraryError) as raised:
            _native.locate(named)
        assert str(raised.value).startswith("%s is a %d-bit library and this Python is %d-bit: copy "
                                            % (tmp_path / LIBRARY, other, bits))
        assert str(raised.value).endswith(" into %s, or run a %d-bit Python" % (tmp_path / folder, other))


@pytest.mark.skipif(_native.process_bits() != 64 or os.name == "nt", reason="the layout of a 64-bit Linux build")
def test_a_reader_from_the_x64_folder_beside_a_32_bit_library(tmp_path, scenario):
    layout(tmp_path, {LIBRARY: header(32)})
    (tmp_path / "x64").mkdir()
    # recogn needs el by its SONAME.
    for name in (LIBRARY, "libel.so.1", "libtermb.so"):
        shutil.copy(os.path.join(BIN, name), tmp_path / "x64" / name)
    scenario("resident-card.json")
    with recogn.Reader(tmp_path) as reader:
        assert reader.read().name == "李四"
