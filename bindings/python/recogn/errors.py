"""What the package raises when the library cannot do what was asked."""
from typing import Optional

__all__ = ["RecognError", "LibraryError", "InitError"]


class RecognError(Exception):
    """The library could not do what was asked."""


class LibraryError(RecognError):
    """The library was not found, or could not be loaded (such as one of the
    other bitness than this Python)."""


class InitError(RecognError):
    """InitIdCard failed. The message says why, as far as the log tells."""

    def __init__(self, message: str, log_path: Optional[str], last_error: Optional[str]):
        super().__init__(message)
        #: The file el logs to; None when it logs to standard error.
        self.log_path = log_path
        #: The last error line recogn logged while initialising, without
        #: its "(class::method) " prefix; None when none could be read.
        self.last_error = last_error
