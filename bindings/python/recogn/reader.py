"""The reader: InitIdCard when made, DeinitIdCard when closed, reads and
card events."""
import atexit
import logging
import os
import threading
from typing import Callable, Optional

from . import _native
from .card import FIELD_COUNT, Card
from .errors import InitError

__all__ = ["Reader"]

_log = logging.getLogger("recogn")

# The library has one reader per process.
_lock = threading.Lock()
_open: "Optional[Reader]" = None
_in_listener = threading.local()


def _on_card(event: int, user_data: int) -> None:
    """The one callback handed to the library, on its detection thread with
    its lock held. Nothing may escape into C: the listener's exceptions are
    logged and detection goes on."""
    try:
        reader = _open  # not under _lock: close() holds it while it waits for this thread
        if reader is None or reader._listener is None:
            return
        card = reader._card()  # inside the callback: no read can come between the calls
        if card is None:
            return
        _in_listener.active = True
        try:
            reader._listener(card)
        finally:
            _in_listener.active = False
    except BaseException:  # noqa: B036 - not even SystemExit may cross into the library
        _log.exception("recogn: the card listener raised; detection goes on")


# Held by the module for the life of the process: the library keeps the
# pointer until detection stops, and a collected callback would crash it.
_CALLBACK = _native.DETECT_CALLBACK(_on_card)


def _inside_listener() -> bool:
    return getattr(_in_listener, "active", False)


class Reader:
    """The card reader: initialises the library when made (loading the SDK
    beside it and opening the reader's port) and deinitialises it on
    close(), or at the end of a `with` block.

    `library` is the library's folder or file; without it the environment
    variable RECOGN_LIBRARY names it, else it is looked for beside the
    package. Only one Reader can be open at a time.

    Raises LibraryError (library not found or not loadable), InitError
    (InitIdCard failed; the message says why) or RuntimeError (another
    Reader is open)."""

    def __init__(self, library=None):
        global _open
        native = _native.load(library)
        self._native = native
        self._listener: Optional[Callable[[Card], None]] = None
        self._detecting = False
        with _lock:
            if _open is not None:
                raise RuntimeError("another recogn.Reader is open: the library has one reader; close it first")
            log_path = native.log_path()
            start = _native.log_size(log_path)
            if native.recogn.InitIdCard() != 0:
                raise _init_error(native, log_path, _native.last_error_entry(log_path, start))
            _open = self

    def __enter__(self) -> "Reader":
        return self

    def __exit__(self, *exc) -> None:
        self.close()

    @property
    def closed(self) -> bool:
        return _open is not self

    @property
    def library_path(self) -> str:
        """The library file in use."""
        return self._native.path

    def read(self) -> Optional[Card]:
        """The card on the reader, or None when there is none (or it is the
        same card as the read before). Not while detection runs, except in
        the listener: a read could come between the calls and mix two
        cards."""
        self._check_open()
        if self._detecting and not _inside_listener():
            raise RuntimeError("read() while detection runs could mix two cards: take the cards in the listener, "
                               "or stop detection first")
        return self._card() if self._native.recogn.ReadIdCard() == 0 else None

    def start_detection(self, listener: Callable[[Card], None]) -> None:
        """Starts background detection: a read every 500 ms, and
        listener(card) for each card laid on the reader.

        The listener runs ON THE LIBRARY'S DETECTION THREAD, with its lock
        held: keep it short and hand the card to your own thread (a queue);
        do not stop detection or close the reader from it. An exception it
        raises is logged (logger "recogn") and detection goes on."""
        self._check_open()
        self._check_not_in_listener("start_detection")
        if self._detecting:
            raise RuntimeError("detection is already running")
        self._listener = listener
        if self._native.recogn.DiscernIdCard(_CALLBACK, 0) != 0:
            self._listener = None
            raise RuntimeError("detection could not start: it is already running")
        self._detecting = True

    def stop_detection(self) -> None:
        """Stops detection and waits for its thread: once it returns, the
        listener is not running and is not called again. Nothing happens when
        detection is not running."""
        self._check_open()
        self._check_not_in_listener("stop_detection")
        self._native.recogn.StopIdCardDiscern()
        self._detecting = False
        self._listener = None

    def close(self) -> None:
        """Stops detection (waiting for it) and deinitialises the library; no
        card follows it. Closing again does nothing."""
        global _open
        self._check_not_in_listener("close")
        with _lock:
            if _open is not self:
                return
            self._native.recogn.DeinitIdCard()
            self._detecting = False
            self._listener = None
            _open = None

    def _card(self) -> Optional[Card]:
        raw = [self._native.field(index) for index in range(1, FIELD_COUNT + 1)]
        if all(value is None for value in raw):
            return None
        return Card.from_raw(raw, self._native.photo(), self._native.fingerprint())

    def _check_open(self) -> None:
        if self.closed:
            raise RuntimeError("the recogn.Reader is closed")

    @staticmethod
    def _check_not_in_listener(what: str) -> None:
        # The library would wait for the very thread the listener runs on.
        if _inside_listener():
            raise RuntimeError("%s cannot be called from the card listener: signal another thread to do it" % what)


# What an error entry of the library's initialisation means, as idcard says it.
_INIT_CAUSES = [
    (" InitCommExt failed", "the reader's port could not be opened; check that the reader is connected and on"),
    (" load library  failed ", "the reader SDK {sdk} is there but could not be loaded"),
    (" Init failed.", "the reader SDK {sdk} lacks an entry point the library needs"),
    (" sdk path too long", "the path of the library's folder is too long"),
]


def _init_error(native: "_native.Native", log_path: Optional[str], entry: Optional[str]) -> InitError:
    """ "the library could not be initialised because ... (log: FILE, last
    error: "TEXT")." """
    sdk = os.path.join(native.folder, _native.SDK_FILE)
    cause = None
    if not os.path.isfile(sdk):
        cause = "the reader SDK %s is missing from %s, the folder of %s where it is looked for" % (
            _native.SDK_FILE, native.folder, _native.LIBRARY_FILE)
    elif entry is not None:
        cause = next((text.format(sdk=sdk) for needle, text in _INIT_CAUSES if needle in entry), "of an error")
    elif log_path is None:
        cause = "of the error logged above"
    else:
        cause = "of an error the log does not show"
    last_error = None if entry is None else _native.entry_text(entry)
    where = "standard error" if log_path is None else log_path
    clause = "" if last_error is None else ', last error: "%s"' % last_error
    return InitError("the library could not be initialised because %s (log: %s%s)." % (cause, where, clause),
                     log_path, last_error)


@atexit.register
def _close_at_exit() -> None:
    # The detection thread must not call into an interpreter that is ending.
    reader = _open
    if reader is not None:
        reader.close()
