"""The checks, and a card made of the library's raw fields, without the
library."""
import dataclasses
import datetime

import pytest

import recogn
from recogn.checks import age_on, calendar_date, card_checks, id_number_valid

TODAY = datetime.date.today()
DAY = datetime.timedelta(days=1)


@pytest.mark.parametrize("number, valid", [
    ("440304198506120035", True),
    ("44030419900101002X", True),
    ("44030419900101002x", True),   # lower-case x is X
    ("440304198506120036", False),  # wrong check digit
    ("440304199001010020", False),  # 0 where X belongs
    ("44030419850612003X", False),  # X where a digit belongs
    ("4403041985O6120035", False),  # a letter O among the first 17
    ("44030419850612003-", False),
    ("440304850612003", None),      # 15 characters: no check digit
    ("91100119880220001", None),    # 17
    ("4403041985061200351", None),  # 19
    ("", None),
    (None, None),
])
def test_id_number_check_digit(number, valid):
    assert id_number_valid(number) is valid


@pytest.mark.parametrize("year, month, day, date", [
    ("1985", "06", "12", datetime.date(1985, 6, 12)),
    ("1985", "6", "1", datetime.date(1985, 6, 1)),  # the library's birth month and day have no 0
    ("2024", "02", "29", datetime.date(2024, 2, 29)),
    ("2000", "02", "29", datetime.date(2000, 2, 29)),
    ("2023", "02", "29", None),
    ("1900", "02", "29", None),  # not a leap year
    ("2024", "04", "31", None),
    ("2024", "13", "01", None),
    ("2024", "00", "10", None),
    ("2024", "01", "00", None),
    ("0000", "01", "01", None),
    ("85", "06", "12", None),       # two-digit year
    ("1985", "006", "12", None),
    ("１９８５", "06", "12", None),  # digits, but not ASCII
    ("长期", "", "", None),
    ("-1", "-1", "-1", None),
    ("abcd", "ef", "gh", None),
    (None, "06", "12", None),
])
def test_dates(year, month, day, date):
    assert calendar_date(year, month, day) == date


@pytest.mark.parametrize("birth, today, age", [
    (datetime.date(1985, 6, 12), datetime.date(2026, 6, 11), 40),
    (datetime.date(1985, 6, 12), datetime.date(2026, 6, 12), 41),
    (datetime.date(1985, 6, 12), datetime.date(2026, 12, 31), 41),
    (datetime.date(2000, 2, 29), datetime.date(2025, 2, 28), 24),
    (datetime.date(2000, 2, 29), datetime.date(2025, 3, 1), 25),  # a year older on 1 March
    (datetime.date(2000, 2, 29), datetime.date(2024, 2, 29), 24),
    (datetime.date(2026, 6, 12), datetime.date(2026, 6, 12), 0),
    (datetime.date(2026, 6, 13), datetime.date(2026, 6, 12), None),  # born tomorrow
    (None, datetime.date(2026, 6, 12), None),
])
def test_age(birth, today, age):
    assert age_on(birth, today) == age


def until(date):
    return {"valid_until_year": "%04d" % date.year, "valid_until_month": "%02d" % date.month,
            "valid_until_day": "%02d" % date.day}


@pytest.mark.parametrize("last_day, expired", [(TODAY - DAY, True), (TODAY, False), (TODAY + DAY, False)])
def test_expired_on_the_local_date(last_day, expired):
    checks = card_checks(until(last_day))
    assert (checks.expired, checks.valid_until, checks.long_term) == (expired, last_day, False)


@pytest.mark.parametrize("year, month, day, long_term, expired", [
    ("长期", "", "", True, False),
    ("长期", None, None, True, False),
    ("长期", "07", "", False, None),   # a word with a month is no long-term date
    ("long", "", "", False, None),     # nor is ASCII text
    ("2035", "07", "32", False, None),
    (None, None, None, False, None),
])
def test_long_term_and_odd_valid_until(year, month, day, long_term, expired):
    checks = card_checks({"valid_until_year": year, "valid_until_month": month, "valid_until_day": day})
    assert (checks.long_term, checks.expired, checks.valid_until) == (long_term, expired, None)


def test_age_is_taken_on_the_local_date():
    birth = datetime.date(TODAY.year - 30, TODAY.month, min(TODAY.day, 28))
    checks = card_checks({"birth_year": str(birth.year), "birth_month": str(birth.month),
                          "birth_day": str(birth.day)})
    assert (checks.birth_date, checks.age) == (birth, 30)


def raw(fields):
    return [None if value is None else value.encode("utf-8") if isinstance(value, str) else value
            for value in fields]


# A resident card as the library gives it (UTF-8, as on Linux): table A.
RESIDENT = raw(["李四", "男", "汉", "1985", "6", "12", "示例路18号", "440304198506120036", "样板市公安局",
                "2015", "07", "20", "2025", "07", "20", "05.01-1", None, "-1"])
# A permanent-residence card: table B, with its two constants.
PERMANENT = raw(["SAMPLE ALEX", "SAMPLE ALEX", "男", "911001198802200011", "CAN", "安示例",
                 "2023", "03", "01", "2033", "03", "01", "1988", "2", "20", recogn.UNKNOWN_TEXT,
                 "示例出入境管理机关", recogn.CARD_KIND_GBK])


def test_a_card_of_each_table_from_the_library_fields():
    today = datetime.date(2026, 6, 12)
    a = recogn.Card.from_raw(RESIDENT, today=today)
    assert (a.type, a.table, a.name, a.id_number, a.address, a.nationality) == (
        recogn.CardType.RESIDENT, "A", "李四", "440304198506120036", "示例路18号", None)
    assert a.issue_count is None and a.raw_field(18) == b"-1"  # the library's -1: no number
    assert a.checks == recogn.Checks(id_number_valid=False, expired=True, age=41, long_term=False,
                                     birth_date=datetime.date(1985, 6, 12), valid_from=datetime.date(2015, 7, 20),
                                     valid_until=datetime.date(2025, 7, 20))
    assert list(a.fields) == list(recogn.TABLE_A)

    b = recogn.Card.from_raw(PERMANENT, today=today)
    assert (b.type, b.table, b.id_number, b.chinese_name, b.card_kind, b.address) == (
        recogn.CardType.PERMANENT_RESIDENCE, "B", "911001198802200011", "安示例", "永居证", None)
    assert (b.checks.birth_date, b.checks.valid_until, b.checks.age, b.checks.id_number_valid) == (
        datetime.date(1988, 2, 20), datetime.date(2033, 3, 1), 38, True)
    assert list(b.fields) == list(recogn.TABLE_B) and b.field(18) == "永居证"
    with pytest.raises(IndexError):
        b.field(19)
    with pytest.raises(dataclasses.FrozenInstanceError):
        b.name = "changed"


@pytest.mark.parametrize("at17, at18, kind", [
    (None, "-1", recogn.CardType.RESIDENT),
    ("H12345678", "2", recogn.CardType.HMT_RESIDENCE),
    (None, "2", recogn.CardType.HMT_RESIDENCE),
    ("H12345678", None, recogn.CardType.HMT_RESIDENCE),
])
def test_card_type_within_table_a(at17, at18, kind):
    fields = RESIDENT[:16] + raw([at17, at18])
    card = recogn.Card.from_raw(fields)
    assert card.type is kind
