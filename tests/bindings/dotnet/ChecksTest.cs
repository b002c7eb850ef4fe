// The card's checks without a reader: ID numbers, dates, long-term cards and
// ages, each a row of a table, the dates relative to today's local date.
//
//   mono checks_test.exe
using System;
using Recogn;

static class ChecksTest
{
    static int s_passed, s_failed;

    static void Expect(object got, object expected, string what)
    {
        if (Equals(got, expected)) {
            ++s_passed;
        } else {
            ++s_failed;
            Console.WriteLine("FAIL  " + what + ": " + (got ?? "null") + ", expected " + (expected ?? "null"));
        }
    }

    static string[] Ymd(DateTime date)
    {
        return new[] { date.Year.ToString(), date.Month.ToString("00"), date.Day.ToString() };
    }

    static readonly string[] None = { null, null, null };

    static int Main()
    {
        var numbers = new object[][] {
            new object[] { "440304198506120035", true },
            new object[] { "440304198506120036", false },
            new object[] { "11010119900307002X", true },
            new object[] { "11010119900307002x", true },
            new object[] { "110101199003070021", false },
            new object[] { "4403041985A6120035", false },
            new object[] { "911001880220001", null }, // 15 characters: no check digit
            new object[] { "", null },
            new object[] { null, null },
        };
        foreach (var row in numbers)
            Expect(Checks.Of((string)row[0], None, None, None, DateTime.Today).IdNumberValid, row[1], "id number " + row[0]);

        DateTime today = DateTime.Today;
        var validUntil = new object[][] { // valid until, expired, long term, valid-until date
            new object[] { Ymd(today.AddDays(-1)), true, false, today.AddDays(-1) },
            new object[] { Ymd(today), false, false, today },
            new object[] { Ymd(today.AddDays(1)), false, false, today.AddDays(1) },
            new object[] { new[] { "长期", "", "" }, false, true, null },
            new object[] { new[] { "长期", null, null }, false, true, null },
            new object[] { new[] { "2030", "02", "30" }, null, false, null },
            new object[] { new[] { "2030", "13", "01" }, null, false, null },
            new object[] { new[] { "30", "01", "01" }, null, false, null },
            new object[] { new[] { "2030", "1a", "01" }, null, false, null },
            new object[] { new[] { "", "", "" }, null, false, null },
            new object[] { None, null, false, null },
        };
        foreach (var row in validUntil) {
            var until = (string[])row[0];
            Checks checks = Checks.Of(null, None, None, until, today);
            string what = "valid until " + string.Join("-", until);
            Expect(checks.Expired, row[1], what + ": expired");
            Expect(checks.LongTerm, row[2], what + ": long term");
            Expect(checks.ValidUntil, row[3], what + ": date");
        }

        var births = new object[][] { // birth, today, age, birth date
            new object[] { new[] { "1985", "6", "12" }, new DateTime(2026, 6, 11), 40, new DateTime(1985, 6, 12) },
            new object[] { new[] { "1985", "6", "12" }, new DateTime(2026, 6, 12), 41, new DateTime(1985, 6, 12) },
            new object[] { new[] { "2000", "02", "29" }, new DateTime(2001, 2, 28), 0, new DateTime(2000, 2, 29) },
            new object[] { new[] { "2000", "02", "29" }, new DateTime(2001, 3, 1), 1, new DateTime(2000, 2, 29) },
            new object[] { new[] { "2000", "02", "29" }, new DateTime(2004, 2, 29), 4, new DateTime(2000, 2, 29) },
            new object[] { new[] { "2001", "02", "29" }, new DateTime(2026, 1, 1), null, null },
            new object[] { Ymd(today), today, 0, today },
            new object[] { Ymd(today.AddDays(1)), today, null, today.AddDays(1) },
            new object[] { new[] { "１９８５", "6", "12" }, today, null, null }, // full-width digits are not ASCII
        };
        foreach (var row in births) {
            var birth = (string[])row[0];
            Checks checks = Checks.Of(null, birth, None, None, (DateTime)row[1]);
            string what = "born " + string.Join("-", birth) + " on " + ((DateTime)row[1]).ToString("yyyy-MM-dd");
            Expect(checks.Age, row[2], what + ": age");
            Expect(checks.BirthDate, row[3], what + ": birth date");
        }
        // The time of day does not count: the card is valid through its last day.
        Expect(Checks.Of(null, None, None, Ymd(today), DateTime.Now).Expired, false, "valid until today, now");
        Expect(Checks.Of(null, None, new[] { "2015", "07", "20" }, None, today).ValidFrom, new DateTime(2015, 7, 20), "valid from");

        Console.WriteLine(s_passed + " checks passed, " + s_failed + " failed");
        return s_failed == 0 ? 0 : 1;
    }
}
