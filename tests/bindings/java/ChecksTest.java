// The card's checks without a reader: ID numbers, dates, long-term cards and
// ages, each a row of a table, the dates relative to today's local date.
//
//   java -cp jna.jar:CLASSES ChecksTest
import java.time.LocalDate;
import java.util.Objects;
import recogn.IdCardReader.Checks;

public class ChecksTest {
    static int passed, failed;

    static void expect(Object got, Object expected, String what) {
        if (Objects.equals(got, expected)) {
            ++passed;
        } else {
            ++failed;
            System.out.println("FAIL  " + what + ": " + got + ", expected " + expected);
        }
    }

    static String[] ymd(LocalDate date) {
        return new String[] {String.valueOf(date.getYear()), String.format("%02d", date.getMonthValue()), String.valueOf(date.getDayOfMonth())};
    }

    static final String[] NONE = {null, null, null};

    public static void main(String[] args) {
        Object[][] numbers = {
            {"440304198506120035", true},
            {"440304198506120036", false},
            {"11010119900307002X", true},
            {"11010119900307002x", true},
            {"110101199003070021", false},
            {"4403041985A6120035", false},
            {"911001880220001", null}, // 15 characters: no check digit
            {"", null},
            {null, null},
        };
        for (Object[] row : numbers) {
            expect(Checks.of((String) row[0], NONE, NONE, NONE, LocalDate.now()).idNumberValid(), row[1], "id number " + row[0]);
        }

        LocalDate today = LocalDate.now();
        Object[][] validUntil = { // valid until, expired, long term, valid-until date
            {ymd(today.minusDays(1)), true, false, today.minusDays(1)},
            {ymd(today), false, false, today},
            {ymd(today.plusDays(1)), false, false, today.plusDays(1)},
            {new String[] {"长期", "", ""}, false, true, null},
            {new String[] {"长期", null, null}, false, true, null},
            {new String[] {"2030", "02", "30"}, null, false, null},
            {new String[] {"2030", "13", "01"}, null, false, null},
            {new String[] {"30", "01", "01"}, null, false, null},
            {new String[] {"2030", "1a", "01"}, null, false, null},
            {new String[] {"", "", ""}, null, false, null},
            {NONE, null, false, null},
        };
        for (Object[] row : validUntil) {
            String[] until = (String[]) row[0];
            Checks checks = Checks.of(null, NONE, NONE, until, today);
            String what = "valid until " + String.join("-", Objects.toString(until[0]), Objects.toString(until[1]), Objects.toString(until[2]));
            expect(checks.expired(), row[1], what + ": expired");
            expect(checks.longTerm(), row[2], what + ": long term");
            expect(checks.validUntil(), row[3], what + ": date");
        }

        Object[][] births = { // birth, today, age, birth date
            {new String[] {"1985", "6", "12"}, LocalDate.of(2026, 6, 11), 40, LocalDate.of(1985, 6, 12)},
            {new String[] {"1985", "6", "12"}, LocalDate.of(2026, 6, 12), 41, LocalDate.of(1985, 6, 12)},
            {new String[] {"2000", "02", "29"}, LocalDate.of(2001, 2, 28), 0, LocalDate.of(2000, 2, 29)},
            {new String[] {"2000", "02", "29"}, LocalDate.of(2001, 3, 1), 1, LocalDate.of(2000, 2, 29)},
            {new String[] {"2000", "02", "29"}, LocalDate.of(2004, 2, 29), 4, LocalDate.of(2000, 2, 29)},
            {new String[] {"2001", "02", "29"}, LocalDate.of(2026, 1, 1), null, null},
            {ymd(today), today, 0, today},
            {ymd(today.plusDays(1)), today, null, today.plusDays(1)},
            {new String[] {"１９８５", "6", "12"}, today, null, null}, // full-width digits are not ASCII
        };
        for (Object[] row : births) {
            String[] birth = (String[]) row[0];
            Checks checks = Checks.of(null, birth, NONE, NONE, (LocalDate) row[1]);
            String what = "born " + String.join("-", birth) + " on " + row[1];
            expect(checks.age(), row[2], what + ": age");
            expect(checks.birthDate(), row[3], what + ": birth date");
        }
        expect(Checks.of(null, NONE, new String[] {"2015", "07", "20"}, NONE, today).validFrom(), LocalDate.of(2015, 7, 20), "valid from");

        System.out.println(passed + " checks passed, " + failed + " failed");
        System.exit(failed == 0 ? 0 : 1);
    }
}
