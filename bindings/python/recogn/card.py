"""One card as read: its type, the fields of its table by name, the checks,
the photo and the fingerprint data, all copied out of the library."""
import dataclasses
import datetime
import enum
from dataclasses import dataclass
from typing import Dict, Optional, Sequence, Tuple

from . import _native
from .checks import Checks, card_checks

__all__ = ["CardType", "Card", "TABLE_A", "TABLE_B", "UNKNOWN_TEXT", "CARD_KIND_GBK", "FIELD_COUNT"]

FIELD_COUNT = 18

#: The field names of indexes 1..18 for card types 1 and 3 (recogn.h's
#: RECOGN_A_*), as idcard's JSON names them.
TABLE_A = ("name", "sex", "nation", "birth_year", "birth_month", "birth_day", "address", "id_number",
           "issuing_authority", "valid_from_year", "valid_from_month", "valid_from_day", "valid_until_year",
           "valid_until_month", "valid_until_day", "sam_id", "pass_number", "issue_count")
#: The same for card type 2 (RECOGN_B_*).
TABLE_B = ("name", "name_again", "sex", "id_number", "nationality", "chinese_name", "valid_from_year",
           "valid_from_month", "valid_from_day", "valid_until_year", "valid_until_month", "valid_until_day",
           "birth_year", "birth_month", "birth_day", "unknown", "issuing_authority", "card_kind")

#: Table B's constants (RECOGN_B_UNKNOWN_TEXT at 16, RECOGN_B_CARD_KIND_GBK
#: at 18): these bytes on every system, the card kind GBK also where texts
#: are UTF-8.
UNKNOWN_TEXT = b"Unknow"
CARD_KIND_GBK = b"\xd3\xc0\xbe\xd3\xd6\xa4"

# Fields that hold a number: the library gives "-1" for one the card does
# not carry, which the card gives as None.
_NUMBERS = frozenset(["birth_year", "birth_month", "birth_day", "valid_from_year", "valid_from_month",
                      "valid_from_day", "valid_until_year", "valid_until_month", "valid_until_day",
                      "issue_count"])


class CardType(enum.IntEnum):
    """The three kinds of card; the field table follows from it."""

    RESIDENT = 1  #: resident identity card: table A
    PERMANENT_RESIDENCE = 2  #: foreigner's permanent-residence card: table B
    HMT_RESIDENCE = 3  #: residence permit for Hong Kong, Macao and Taiwan residents: table A

    @property
    def table(self) -> str:
        return "B" if self is CardType.PERMANENT_RESIDENCE else "A"

    @property
    def field_names(self) -> Tuple[str, ...]:
        return TABLE_B if self is CardType.PERMANENT_RESIDENCE else TABLE_A


def card_type_of(raw: Sequence[Optional[bytes]]) -> CardType:
    """The library has no call for it: only table B has "Unknow" at 16
    together with the GBK card kind at 18 (table A has the SAM id there and
    a number); within table A only type 3 has a pass number or an issue count
    other than -1."""
    if raw[15] == UNKNOWN_TEXT and raw[17] == CARD_KIND_GBK:
        return CardType.PERMANENT_RESIDENCE
    if raw[16] is not None or raw[17] not in (None, b"-1"):
        return CardType.HMT_RESIDENCE
    return CardType.RESIDENT


def _unshown(**kwargs):
    return dataclasses.field(repr=False, **kwargs)


@dataclass(frozen=True)
class Card:
    """A card. Every field of both tables is an attribute; those of the
    other table are None, and so is a field the card has no value for."""

    type: CardType
    name: Optional[str] = None
    sex: Optional[str] = None
    id_number: Optional[str] = None
    issuing_authority: Optional[str] = None
    birth_year: Optional[str] = None
    birth_month: Optional[str] = None
    birth_day: Optional[str] = None
    valid_from_year: Optional[str] = None
    valid_from_month: Optional[str] = None
    valid_from_day: Optional[str] = None
    valid_until_year: Optional[str] = None
    valid_until_month: Optional[str] = None
    valid_until_day: Optional[str] = None
    # Table A.
    nation: Optional[str] = None
    address: Optional[str] = None
    sam_id: Optional[str] = None
    pass_number: Optional[str] = None  #: type 3 only
    issue_count: Optional[str] = None  #: type 3 only
    # Table B.
    name_again: Optional[str] = None
    nationality: Optional[str] = None
    chinese_name: Optional[str] = None
    unknown: Optional[str] = None
    card_kind: Optional[str] = None
    checks: Optional[Checks] = None
    #: The holder's photo as the bytes of a 24-bit BMP file; None when none.
    photo: Optional[bytes] = _unshown(default=None)
    #: The fingerprint data as the card holds it; None when none.
    fingerprint: Optional[bytes] = _unshown(default=None)
    #: Indexes 1..18 as the library's bytes (ANSI code page, no NUL).
    raw: Tuple[Optional[bytes], ...] = _unshown(default=(None,) * FIELD_COUNT)

    @property
    def table(self) -> str:
        return self.type.table

    @property
    def fields(self) -> Dict[str, Optional[str]]:
        """The fields of the card's table by name, in index order."""
        return {name: getattr(self, name) for name in self.type.field_names}

    def field(self, index: int) -> Optional[str]:
        """Field `index` (1 to 18) of the card's table."""
        return getattr(self, self.type.field_names[self._slot(index)])

    def raw_field(self, index: int) -> Optional[bytes]:
        return self.raw[self._slot(index)]

    @staticmethod
    def _slot(index: int) -> int:
        if not 1 <= index <= FIELD_COUNT:
            raise IndexError("field index %d: the indexes are 1 to %d" % (index, FIELD_COUNT))
        return index - 1

    @classmethod
    def from_raw(cls, raw: Sequence[Optional[bytes]], photo: Optional[bytes] = None,
                 fingerprint: Optional[bytes] = None, today: Optional[datetime.date] = None) -> "Card":
        """A card of the library's 18 fields (None where it gives -1)."""
        raw = tuple(raw)
        if len(raw) != FIELD_COUNT:
            raise ValueError("a card has %d fields, not %d" % (FIELD_COUNT, len(raw)))
        kind = card_type_of(raw)
        values = {}
        for name, value in zip(kind.field_names, raw):
            if value is None or (name in _NUMBERS and value == b"-1"):
                values[name] = None
            elif name == "card_kind":
                values[name] = value.decode("gbk", errors="replace")
            else:
                values[name] = _native.text(value)
        return cls(type=kind, checks=card_checks(values, today), photo=photo, fingerprint=fingerprint, raw=raw,
                   **values)
