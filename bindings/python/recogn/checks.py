"""The card's checks, computed from its fields as the library hands them out:
information for the desk, never a refusal. The same rules as idcard's JSON
"checks" object; dates are taken on the local date of this machine."""
import datetime
from dataclasses import dataclass
from typing import Mapping, Optional

__all__ = ["Checks", "card_checks", "id_number_valid", "calendar_date", "is_long_term", "age_on"]

# ISO 7064 MOD 11-2 over the first 17 digits.
_WEIGHTS = (7, 9, 10, 5, 8, 4, 2, 1, 6, 3, 7, 9, 10, 5, 8, 4, 2)
_CHECK_CHARACTERS = "10X98765432"


@dataclass(frozen=True)
class Checks:
    """What the desk may want to know about a card."""

    #: The check digit of an 18-character ID number is right; None for
    #: numbers of other lengths (they carry none) or no number.
    id_number_valid: Optional[bool]
    #: Today is after valid_until; False for a long-term card; None when
    #: the valid-until date is not a date.
    expired: Optional[bool]
    #: Whole years since birth_date on today's date; None when there is no
    #: birth date or it lies in the future.
    age: Optional[int]
    #: The card is valid without end (its valid-until year is a word).
    long_term: bool
    birth_date: Optional[datetime.date]
    valid_from: Optional[datetime.date]
    valid_until: Optional[datetime.date]


def _ascii_digits(text: Optional[str], lengths) -> bool:
    return text is not None and len(text) in lengths and text.isascii() and text.isdigit()


def id_number_valid(number: Optional[str]) -> Optional[bool]:
    """True or False for an 18-character number, None for any other."""
    if number is None or len(number) != 18:
        return None
    if not _ascii_digits(number[:17], (17,)):
        return False
    remainder = sum(int(digit) * weight for digit, weight in zip(number, _WEIGHTS)) % 11
    return number[17].upper() == _CHECK_CHARACTERS[remainder]


def calendar_date(year: Optional[str], month: Optional[str], day: Optional[str]) -> Optional[datetime.date]:
    """The date of a 4-digit year and a month and day of 1 or 2 digits, or
    None when they are not digits or not a day of the calendar."""
    if not (_ascii_digits(year, (4,)) and _ascii_digits(month, (1, 2)) and _ascii_digits(day, (1, 2))):
        return None
    try:
        return datetime.date(int(year), int(month), int(day))
    except ValueError:
        return None


def is_long_term(year: Optional[str], month: Optional[str], day: Optional[str]) -> bool:
    """The library gives a date that is not plain ASCII (such as 长期, "long
    term") whole at the year, with empty month and day."""
    return bool(year) and not year.isascii() and not month and not day


def age_on(birth: Optional[datetime.date], today: datetime.date) -> Optional[int]:
    """Whole years; a holder born on 29 February turns a year older on
    1 March in other years."""
    if birth is None or birth > today:
        return None
    return today.year - birth.year - ((today.month, today.day) < (birth.month, birth.day))


def card_checks(fields: Mapping[str, Optional[str]], today: Optional[datetime.date] = None) -> Checks:
    """The checks of a card from its fields by name (the names of either
    table: birth_year ... valid_until_day, id_number), on today's local date
    unless another is given."""
    if today is None:
        today = datetime.date.today()
    until = [fields.get("valid_until_" + part) for part in ("year", "month", "day")]
    birth_date = calendar_date(*(fields.get("birth_" + part) for part in ("year", "month", "day")))
    valid_until = calendar_date(*until)
    long_term = is_long_term(*until)
    if long_term:
        expired = False
    elif valid_until is not None:
        expired = today > valid_until
    else:
        expired = None
    return Checks(
        id_number_valid=id_number_valid(fields.get("id_number")),
        expired=expired,
        age=age_on(birth_date, today),
        long_term=long_term,
        birth_date=birth_date,
        valid_from=calendar_date(*(fields.get("valid_from_" + part) for part in ("year", "month", "day"))),
        valid_until=valid_until,
    )
