"""recogn for Python: read identity cards through recogn.dll (Windows, with a
Python of its bitness, 32-bit or 64-bit) or librecogn.so (Linux), with ctypes.

    import recogn

    with recogn.Reader() as reader:           # InitIdCard ... DeinitIdCard
        card = reader.read()                  # None: no card
        if card is not None:
            print(card.type.name, card.name, card.id_number, card.checks.expired)

The library (with el and the reader SDK beside it) is looked for in the
folder given as Reader(library=...), else in the one the environment
variable RECOGN_LIBRARY names, else beside this package.
"""
from .card import CARD_KIND_GBK, FIELD_COUNT, TABLE_A, TABLE_B, UNKNOWN_TEXT, Card, CardType
from .checks import Checks, card_checks
from .errors import InitError, LibraryError, RecognError
from .reader import Reader

__version__ = "1.0.0"

__all__ = ["Reader", "Card", "CardType", "Checks", "card_checks", "RecognError", "LibraryError", "InitError",
           "TABLE_A", "TABLE_B", "UNKNOWN_TEXT", "CARD_KIND_GBK", "FIELD_COUNT"]
