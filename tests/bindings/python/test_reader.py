"""The package against the native build and the simulated reader: the
example cards, photo and fingerprint, card events, and what it says when
the library is missing or does not initialise."""
import gc
import json
import logging
import os
import re
import shutil
import struct
import subprocess
import threading
import time

import pytest

import recogn
from helpers import BIN, SCENARIOS, python, simulated_sdk

HERE = os.path.dirname(os.path.abspath(__file__))
CARDS = os.path.join(HERE, "..", "cards.tsv")
LIBRARY = "librecogn.so"


def read_one():
    with recogn.Reader() as reader:
        return reader.read()


def test_the_package_comes_from_where_it_is_tested():
    assert os.path.abspath(recogn.__file__).startswith(os.environ["RECOGN_TEST_PACKAGE"] + os.sep)


def cards_table():
    """scenario -> [(property, value)], as every binding's test reads it."""
    table = {}
    with open(CARDS, encoding="utf-8") as rows:
        for line in rows:
            line = line.rstrip("\n")
            if line and not line.startswith("#"):
                scenario, prop, value = line.split("\t")
                table.setdefault(scenario, []).append((prop, value))
    return table


def snake(name):
    return re.sub(r"(?<!^)([A-Z])", r"_\1", name).lower()


@pytest.mark.parametrize("scenario_name, rows", sorted(cards_table().items()))
def test_each_example_card(scenario, scenario_name, rows):
    scenario(scenario_name)
    card = read_one()
    assert card is not None
    for prop, value in rows:
        if prop.startswith("Checks."):
            # The checks as the table writes them: true/false, dates as YYYY-MM-DD.
            got = getattr(card.checks, snake(prop[len("Checks."):]))
            got = str(got).lower() if isinstance(got, bool) else (None if got is None else str(got))
        else:
            got = getattr(card, snake(prop))
        if prop == "Type":
            got = "".join(word.capitalize() for word in got.name.split("_"))
        # "-" is no value.
        expected = None if value == "-" else value
        assert (prop, got) == (prop, expected)
    if card.type is recogn.CardType.PERMANENT_RESIDENCE:
        assert card.raw_field(18) == recogn.CARD_KIND_GBK


@pytest.mark.parametrize("scenario_name", ["resident-card.json", "permanent-residence-card.json",
                                           "residence-permit.json", "long-term-card.json"])
def test_fields_as_idcard_names_them_in_json(scenario, scenario_name):
    path = scenario(scenario_name)
    card = read_one()
    tool = subprocess.run([os.path.join(BIN, "idcard"), "read", "--json"], capture_output=True, timeout=60,
                          env=dict(os.environ, TERMB_SIM_SCENARIO=path))
    assert tool.returncode == 0, tool.stderr
    shown = json.loads(tool.stdout)
    expected = {name: None if name == "issue_count" and value == "-1" else value
                for name, value in shown["fields"].items()}
    assert (card.type, card.table, card.fields) == (shown["card_type"], shown["table"], expected)
    assert card.checks.long_term is shown["long_term"]


def le32(data, at):
    return struct.unpack_from("<i", data, at)[0]


def test_photo_as_bmp_and_fingerprint_as_the_sdk_wrote_them(scenario):
    scenario("resident-card.json")
    # The simulated SDK writes both files into its own folder under TMPDIR
    # (and removes them when the library deinitialises).
    sdk_dir = os.path.join(os.environ.get("TMPDIR", "/tmp"), "termb-sim-%d" % os.getpid())
    with recogn.Reader() as reader:
        card = reader.read()
        with open(os.path.join(sdk_dir, "zp.bmp"), "rb") as f:
            zp = f.read()
        with open(os.path.join(sdk_dir, "FP.DAT"), "rb") as f:
            fp = f.read()
    bmp = card.photo
    assert bmp[:2] == b"BM" and le32(bmp, 2) == len(bmp)
    assert (le32(bmp, 18), le32(bmp, 22), bmp[28]) == (102, 126, 24)
    # Rows of 102 pixels pad to 308 bytes, bottom-up like the SDK's file.
    assert bmp[le32(bmp, 10):] == zp[le32(zp, 10):] and len(bmp) - le32(bmp, 10) == 308 * 126
    assert card.fingerprint == fp and len(fp) == 1024


def test_misuse_and_empty_reader(scenario):
    scenario("empty-reader.json")
    assert read_one() is None

    scenario("resident-card.json")
    reader = recogn.Reader()
    try:
        with pytest.raises(RuntimeError, match="another recogn.Reader is open"):
            recogn.Reader()
        reader.start_detection(lambda card: None)
        with pytest.raises(RuntimeError, match="already running"):
            reader.start_detection(lambda card: None)
        with pytest.raises(RuntimeError, match="could mix two cards"):
            reader.read()
        reader.stop_detection()
    finally:
        reader.close()
    reader.close()
    assert reader.closed
    with pytest.raises(RuntimeError, match="closed"):
        reader.read()
    with recogn.Reader() as again:
        assert again.read() is not None


def test_three_cards_through_the_listener_under_collection(scenario, caplog):
    scenario("three-cards.json")
    got, refusals = [], []
    arrived = threading.Condition()
    main = threading.get_ident()

    def make_listener(reader):
        def listener(card):
            with arrived:
                got.append((card, threading.get_ident()))
                arrived.notify_all()
            if len(got) == 1:
                try:
                    reader.close()
                except RuntimeError as error:
                    refusals.append(error)
                raise ValueError("a listener that fails")  # logged; the next card still comes

        return listener

    collecting = True

    def collect():
        while collecting:
            gc.collect()
            time.sleep(0.001)

    collector = threading.Thread(target=collect)
    collector.start()
    try:
        with caplog.at_level(logging.ERROR, logger="recogn"), recogn.Reader() as reader, simulated_sdk() as sdk:
            # Each card laid on once the one before has come through: a
            # loaded machine's timeline could take a card off unseen.
            assert sdk.simPlaceCard(0) == 0
            # Only the package holds the listener from here on.
            reader.start_detection(make_listener(reader))
            for index in range(3):
                if index > 0:
                    assert sdk.simPlaceCard(index) == 0
                with arrived:
                    assert arrived.wait_for(lambda: len(got) > index, timeout=30), "card %d did not come" % index
            reader.stop_detection()
    finally:
        collecting = False
        collector.join()
    assert [(card.type, card.name) for card, _ in got] == [
        (recogn.CardType.RESIDENT, "王小红"), (recogn.CardType.PERMANENT_RESIDENCE, "SAMPLE ALEX"),
        (recogn.CardType.HMT_RESIDENCE, "陈大文")]
    assert all(card.photo and card.fingerprint for card, _ in got)
    assert all(thread != main for _, thread in got)
    assert len(refusals) == 1 and "listener" in str(refusals[0])
    failures = [record for record in caplog.records if record.exc_info]
    assert len(failures) == 1 and failures[0].exc_info[0] is ValueError


def test_missing_library_says_where_it_looked(tmp_path):
    # By argument and by the environment: exactly the place named.
    for env, argument in [({}, repr(str(tmp_path))), ({"RECOGN_LIBRARY": str(tmp_path / "nowhere")}, "None")]:
        result = python("import recogn\ntry:\n recogn.Reader(%s)\nexcept recogn.LibraryError as e:\n print(e)"
                        % argument, env)
        lines = result.stdout.splitlines()
        assert len(lines) == 1 and lines[0].startswith(LIBRARY + " was not found where "), result
        assert lines[0].endswith("; looked in " + str(env.get("RECOGN_LIBRARY", tmp_path))), lines
    # Neither: beside the package, here a copy with no library near it.
    copy = tmp_path / "elsewhere" / "recogn"
    shutil.copytree(os.path.dirname(recogn.__file__), copy)
    result = python("import recogn\ntry:\n recogn.Reader()\nexcept recogn.LibraryError as e:\n print(e)",
                    {"RECOGN_LIBRARY": None, "PYTHONPATH": str(copy.parent)}, cwd=str(tmp_path))
    assert result.stdout == "%s was not found (name its folder with Reader(library=...) or the environment " \
                            "variable RECOGN_LIBRARY); looked in %s, %s\n" % (LIBRARY, copy, copy.parent), result


def test_library_of_the_other_bitness(tmp_path):
    # An ELF header of a 32-bit x86 shared library, as far as the loader
    # reads before it refuses one of the other class.
    header = b"\x7fELF\x01\x01\x01" + bytes(9) + struct.pack("<HHIIIIIHHHHHH", 3, 3, 1, 0, 52, 0, 0, 52, 32, 1,
                                                             40, 0, 0)
    (tmp_path / LIBRARY).write_bytes(header + struct.pack("<8I", 1, 0, 0, 0, 0, 0, 5, 4096) + bytes(512))
    with pytest.raises(recogn.LibraryError) as raised:
        recogn.Reader(tmp_path)
    assert str(raised.value) == (
        "%s is a 32-bit library and this Python is 64-bit: copy a 64-bit build's librecogn.so and libel.so "
        "(with the SDK) into %s, or run a 32-bit Python" % (tmp_path / LIBRARY, tmp_path / "x64"))


def test_failed_init_names_the_log_and_its_last_error(scenario):
    scenario("port-fails.json")
    with pytest.raises(recogn.InitError) as raised:
        recogn.Reader()
    error = raised.value
    log = os.environ["EL_LOG"]
    assert (error.log_path, error.last_error) == (log, "InitCommExt failed")
    assert str(error) == ("the library could not be initialised because the reader's port could not be opened; "
                          "check that the reader is connected and on (log: %s, last error: \"InitCommExt failed\")."
                          % log)
    scenario("resident-card.json")
    assert read_one() is not None  # nothing was left half-open


def test_failed_init_without_the_sdk_beside_the_library(tmp_path):
    for name in (LIBRARY, "libel.so.1"):
        shutil.copy(os.path.join(BIN, name), tmp_path / name)
    with pytest.raises(recogn.InitError) as raised:
        recogn.Reader(tmp_path)
    assert str(raised.value).startswith(
        "the library could not be initialised because the reader SDK libtermb.so is missing from %s, the folder "
        "of %s where it is looked for (log: %s, last error: \"" % (tmp_path, LIBRARY, os.environ["EL_LOG"]))
