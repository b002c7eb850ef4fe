// recogn for Java: read identity cards through recogn.dll (Windows) or
// librecogn.so (Linux), with JNA (5.x). Add this one file to your program.
//
//     try (IdCardReader reader = new IdCardReader()) {
//         IdCardReader.Card card = reader.read();          // null: no card
//         if (card != null) System.out.println(card.getType() + " " + card.getName());
//     }
//
// On Windows the JVM must be of recogn.dll's bitness: 32-bit (x86) for the
// 32-bit DLL, 64-bit for the 64-bit one (the win64 build). Put
// recogn.dll, el.dll and the reader's termb.dll beside the program or on
// jna.library.path; a program shipping both puts the win32 package's bin
// files in x86 and the win64 one's in x64 there, and the JVM's own is
// loaded. On Linux librecogn.so and libel.so must be found there
// (or on LD_LIBRARY_PATH), with libtermb.so beside librecogn.so.
package recogn;

import com.sun.jna.Callback;
import com.sun.jna.CallbackThreadInitializer;
import com.sun.jna.Library;
import com.sun.jna.Memory;
import com.sun.jna.Native;
import com.sun.jna.NativeLibrary;
import com.sun.jna.Platform;
import com.sun.jna.Pointer;
import com.sun.jna.ptr.IntByReference;
import com.sun.jna.win32.StdCallLibrary;
import java.io.File;
import java.io.IOException;
import java.io.RandomAccessFile;
import java.nio.charset.Charset;
import java.nio.charset.StandardCharsets;
import java.time.DateTimeException;
import java.time.LocalDate;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import java.util.concurrent.CopyOnWriteArrayList;
import java.util.regex.Pattern;

/**
 * The reader: initialises the library when made, deinitialises it on {@link #close()}. The
 * library has one reader per process, so only one IdCardReader can be open at a time. Make it,
 * close it and start or stop detection from your own threads, never from a {@link CardListener}.
 */
public final class IdCardReader implements AutoCloseable {

    /** The three kinds of card. The field table follows from it. */
    public enum CardType {
        /** Resident identity card: table A. */
        RESIDENT(1),
        /** Foreigner's permanent-residence card: table B. */
        PERMANENT_RESIDENCE(2),
        /** Residence permit for Hong Kong, Macao and Taiwan residents: table A. */
        HMT_RESIDENCE(3);

        public final int code;

        CardType(int code) {
            this.code = code;
        }
    }

    /** Field indexes of card types 1 and 3 (RECOGN_A_* in recogn.h). */
    public static final class TableA {
        public static final int NAME = 1, SEX = 2, NATION = 3, BIRTH_YEAR = 4, BIRTH_MONTH = 5,
                BIRTH_DAY = 6, ADDRESS = 7, ID_NUMBER = 8, ISSUING_AUTHORITY = 9,
                VALID_FROM_YEAR = 10, VALID_FROM_MONTH = 11, VALID_FROM_DAY = 12,
                VALID_UNTIL_YEAR = 13, VALID_UNTIL_MONTH = 14, VALID_UNTIL_DAY = 15,
                SAM_ID = 16, PASS_NUMBER = 17, ISSUE_COUNT = 18;

        private TableA() {}
    }

    /**
     * Field indexes of card type 2 (RECOGN_B_* in recogn.h), and its two constants
     * (RECOGN_B_UNKNOWN_TEXT, RECOGN_B_CARD_KIND_GBK).
     */
    public static final class TableB {
        public static final int NAME = 1, NAME_AGAIN = 2, SEX = 3, ID_NUMBER = 4, NATIONALITY = 5,
                CHINESE_NAME = 6, VALID_FROM_YEAR = 7, VALID_FROM_MONTH = 8, VALID_FROM_DAY = 9,
                VALID_UNTIL_YEAR = 10, VALID_UNTIL_MONTH = 11, VALID_UNTIL_DAY = 12,
                BIRTH_YEAR = 13, BIRTH_MONTH = 14, BIRTH_DAY = 15,
                UNKNOWN = 16, ISSUING_AUTHORITY = 17, CARD_KIND = 18;

        /** The text of index 16 on every type 2 card. */
        public static final String UNKNOWN_TEXT = "Unknow";

        private static final byte[] CARD_KIND_GBK = {(byte) 0xD3, (byte) 0xC0, (byte) 0xBE, (byte) 0xD3, (byte) 0xD6, (byte) 0xA4};

        /**
         * Index 18 as the library gives it: these GBK bytes on every system, also where texts are
         * UTF-8. Compare bytes, not decoded strings.
         */
        public static byte[] cardKindGbk() {
            return CARD_KIND_GBK.clone();
        }

        private TableB() {}
    }

    /** The library could not do what was asked. */
    public static class RecognException extends RuntimeException {
        private static final long serialVersionUID = 1L;

        public RecognException(String message) {
            super(message);
        }
    }

    /**
     * Told of each card laid on the reader while detection runs, with the card already copied.
     * It is called ON THE DETECTION THREAD, with the library's lock held: keep it short, hand the
     * card to your own thread (a UI with SwingUtilities.invokeLater or Platform.runLater), and do
     * not close the reader or stop detection from it. An exception it throws goes to the
     * thread's uncaught-exception handler.
     */
    public interface CardListener {
        void cardRead(Card card);
    }

    /**
     * One card as read: every field of its table, the photo and the fingerprint data, copied out
     * of the library, so it stays valid after later reads.
     */
    public static final class Card {
        private static final int FIELD_COUNT = 18;
        private final byte[][] raw; // raw[i] is index i + 1; null where the library has no value
        private final CardType type;
        private final byte[] photo;
        private final byte[] fingerprint;

        private Card(byte[][] raw, CardType type, byte[] photo, byte[] fingerprint) {
            this.raw = raw;
            this.type = type;
            this.photo = photo;
            this.fingerprint = fingerprint;
        }

        /** Told from the fields, as the library has no call for it. */
        public CardType getType() { return type; }

        /** The holder's photo as the bytes of a 24-bit BMP file; null when the card has none. */
        public byte[] getPhoto() { return photo == null ? null : photo.clone(); }

        /** The fingerprint data as the card holds it; null when there is none. */
        public byte[] getFingerprint() { return fingerprint == null ? null : fingerprint.clone(); }

        /**
         * Field {@code index} (1 to 18) of the card's own table as text; null when it has no value,
         * also for a number the card does not carry (the library's "-1").
         */
        public String field(int index) {
            byte[] bytes = rawField(index);
            if (bytes == null || Arrays.equals(bytes, ABSENT_NUMBER)) return null;
            boolean gbk = type == CardType.PERMANENT_RESIDENCE && index == TableB.CARD_KIND;
            return new String(bytes, gbk ? Texts.GBK : Texts.ansi());
        }

        /** Field {@code index} as the library's bytes (ANSI code page, no NUL); null when none. */
        public byte[] rawField(int index) {
            if (index < 1 || index > FIELD_COUNT) throw new IndexOutOfBoundsException("index " + index);
            byte[] bytes = raw[index - 1];
            return bytes == null ? null : bytes.clone();
        }

        // Fields by name. A field the card's table lacks is null.
        public String getName() { return of(TableA.NAME, TableB.NAME); }
        public String getSex() { return of(TableA.SEX, TableB.SEX); }
        public String getIdNumber() { return of(TableA.ID_NUMBER, TableB.ID_NUMBER); }
        public String getIssuingAuthority() { return of(TableA.ISSUING_AUTHORITY, TableB.ISSUING_AUTHORITY); }
        public String getBirthYear() { return of(TableA.BIRTH_YEAR, TableB.BIRTH_YEAR); }
        public String getBirthMonth() { return of(TableA.BIRTH_MONTH, TableB.BIRTH_MONTH); }
        public String getBirthDay() { return of(TableA.BIRTH_DAY, TableB.BIRTH_DAY); }
        public String getValidFromYear() { return of(TableA.VALID_FROM_YEAR, TableB.VALID_FROM_YEAR); }
        public String getValidFromMonth() { return of(TableA.VALID_FROM_MONTH, TableB.VALID_FROM_MONTH); }
        public String getValidFromDay() { return of(TableA.VALID_FROM_DAY, TableB.VALID_FROM_DAY); }
        public String getValidUntilYear() { return of(TableA.VALID_UNTIL_YEAR, TableB.VALID_UNTIL_YEAR); }
        public String getValidUntilMonth() { return of(TableA.VALID_UNTIL_MONTH, TableB.VALID_UNTIL_MONTH); }
        public String getValidUntilDay() { return of(TableA.VALID_UNTIL_DAY, TableB.VALID_UNTIL_DAY); }
        // Table A only.
        public String getNation() { return of(TableA.NATION, 0); }
        public String getAddress() { return of(TableA.ADDRESS, 0); }
        public String getSamId() { return of(TableA.SAM_ID, 0); }
        /** Type 3 only. */
        public String getPassNumber() { return of(TableA.PASS_NUMBER, 0); }
        /** Type 3; null on type 1. */
        public String getIssueCount() { return of(TableA.ISSUE_COUNT, 0); }
        // Table B only.
        public String getNameAgain() { return of(0, TableB.NAME_AGAIN); }
        public String getNationality() { return of(0, TableB.NATIONALITY); }
        public String getChineseName() { return of(0, TableB.CHINESE_NAME); }
        public String getUnknown() { return of(0, TableB.UNKNOWN); }
        public String getCardKind() { return of(0, TableB.CARD_KIND); }
        public byte[] getCardKindBytes() {
            return type == CardType.PERMANENT_RESIDENCE ? rawField(TableB.CARD_KIND) : null;
        }

        /** The desk's checks of this card on today's local date: information, never a refusal. */
        public Checks getChecks() { return getChecks(LocalDate.now()); }

        /** The checks on the given date. */
        public Checks getChecks(LocalDate today) {
            return Checks.of(getIdNumber(), new String[] {getBirthYear(), getBirthMonth(), getBirthDay()},
                    new String[] {getValidFromYear(), getValidFromMonth(), getValidFromDay()},
                    new String[] {getValidUntilYear(), getValidUntilMonth(), getValidUntilDay()}, today);
        }

        private String of(int indexA, int indexB) {
            int index = type == CardType.PERMANENT_RESIDENCE ? indexB : indexA;
            return index == 0 ? null : field(index);
        }

        // Copies the card read last out of the library; null when it gives no field. Only where
        // no read can come between the calls: inside the detection callback, or with detection
        // stopped.
        static Card fromLibrary() {
            byte[][] raw = new byte[FIELD_COUNT][];
            boolean any = false;
            for (int index = 1; index <= FIELD_COUNT; ++index) {
                raw[index - 1] = queryField(index);
                any |= raw[index - 1] != null;
            }
            if (!any) return null;
            return new Card(raw, typeOf(raw), Photos.take(Libs.recogn().GetIdCardPhoto()), queryFingerprint());
        }

        // Only table B has "Unknow" at 16 together with the GBK card kind at 18 (table A has the
        // SAM id there and a number); within table A only type 3 has a pass number or an issue
        // count other than -1.
        private static CardType typeOf(byte[][] raw) {
            byte[] at16 = raw[15], at17 = raw[16], at18 = raw[17];
            if (Arrays.equals(at16, TableB.UNKNOWN_TEXT.getBytes(StandardCharsets.US_ASCII))
                    && Arrays.equals(at18, TableB.CARD_KIND_GBK)) {
                return CardType.PERMANENT_RESIDENCE;
            }
            boolean hmt = at17 != null || (at18 != null && !Arrays.equals(at18, ABSENT_NUMBER));
            return hmt ? CardType.HMT_RESIDENCE : CardType.RESIDENT;
        }

        private static byte[] queryField(int index) {
            int size = Libs.recogn().GetIdCardData(index, null);
            if (size <= 0) return null;
            byte[] buf = new byte[size];
            if (Libs.recogn().GetIdCardData(index, buf) != size) return null;
            return Arrays.copyOf(buf, size - 1); // without the NUL
        }

        private static byte[] queryFingerprint() {
            IntByReference length = new IntByReference(-1);
            int size = Libs.recogn().GetIdcardFPData(null, length);
            if (size < 0) return null;
            byte[] buf = new byte[size];
            return Libs.recogn().GetIdcardFPData(buf, length) == size ? buf : null;
        }
    }

    /** The library's text for a number the card does not carry. */
    private static final byte[] ABSENT_NUMBER = {'-', '1'};

    /**
     * What the desk may want to know of a card, computed from its fields: whether the ID
     * number's check digit is right, the dates as {@link LocalDate}, whether it is valid long
     * term or has expired, and the holder's age. Null wherever the fields do not tell.
     */
    public static final class Checks {
        private static final int[] WEIGHTS = {7, 9, 10, 5, 8, 4, 2, 1, 6, 3, 7, 9, 10, 5, 8, 4, 2};
        private static final String CHECK_CHARACTERS = "10X98765432";

        private final Boolean idNumberValid;
        private final Boolean expired;
        private final Integer age;
        private final boolean longTerm;
        private final LocalDate birthDate, validFrom, validUntil;

        private Checks(Boolean idNumberValid, Boolean expired, Integer age, boolean longTerm,
                       LocalDate birthDate, LocalDate validFrom, LocalDate validUntil) {
            this.idNumberValid = idNumberValid;
            this.expired = expired;
            this.age = age;
            this.longTerm = longTerm;
            this.birthDate = birthDate;
            this.validFrom = validFrom;
            this.validUntil = validUntil;
        }

        /**
         * The checks of an ID number and three dates given as year, month and day texts (as the
         * card's fields), on {@code today}.
         */
        public static Checks of(String idNumber, String[] birth, String[] validFrom, String[] validUntil, LocalDate today) {
            LocalDate born = date(birth), until = date(validUntil);
            // Long term: a year that is not ASCII (the card's word for it) and no month or day.
            boolean longTerm = validUntil[0] != null && !validUntil[0].isEmpty() && !validUntil[0].chars().allMatch(c -> c < 0x80)
                    && isEmpty(validUntil[1]) && isEmpty(validUntil[2]);
            Boolean expired = longTerm ? Boolean.FALSE : until == null ? null : today.isAfter(until);
            Integer age = null;
            if (born != null && !born.isAfter(today)) {
                int years = today.getYear() - born.getYear();
                boolean before = today.getMonthValue() < born.getMonthValue()
                        || (today.getMonthValue() == born.getMonthValue() && today.getDayOfMonth() < born.getDayOfMonth());
                age = before ? years - 1 : years;
            }
            return new Checks(idNumberValid(idNumber), expired, age, longTerm, born, date(validFrom), until);
        }

        /** MOD 11-2 check digit of an 18-character number; null for other lengths. */
        static Boolean idNumberValid(String number) {
            if (number == null || number.length() != 18) return null;
            int sum = 0;
            for (int i = 0; i < 17; ++i) {
                char c = number.charAt(i);
                if (c < '0' || c > '9') return false;
                sum += (c - '0') * WEIGHTS[i];
            }
            return Character.toUpperCase(number.charAt(17)) == CHECK_CHARACTERS.charAt(sum % 11);
        }

        private static boolean isEmpty(String text) {
            return text == null || text.isEmpty();
        }

        // A real calendar date from ASCII digits, a 4-digit year; else null.
        private static LocalDate date(String[] ymd) {
            for (String part : ymd) {
                if (isEmpty(part) || !part.chars().allMatch(c -> c >= '0' && c <= '9') || part.length() > 4) return null;
            }
            if (ymd[0].length() != 4) return null;
            try {
                return LocalDate.of(Integer.parseInt(ymd[0]), Integer.parseInt(ymd[1]), Integer.parseInt(ymd[2]));
            } catch (DateTimeException e) {
                return null;
            }
        }

        /** The ID number's check digit: right, wrong, or null when the number has none (not 18 characters). */
        public Boolean idNumberValid() { return idNumberValid; }
        /** Today is after the last valid day; false long term; null without a valid-until date. */
        public Boolean expired() { return expired; }
        /** Whole years since birth today; null without a birth date or one in the future. */
        public Integer age() { return age; }
        /** Valid long term: no valid-until date. */
        public boolean longTerm() { return longTerm; }
        public LocalDate birthDate() { return birthDate; }
        public LocalDate validFrom() { return validFrom; }
        /** Null long term. */
        public LocalDate validUntil() { return validUntil; }
    }

    private static final Object LOCK = new Object();
    private static volatile IdCardReader open;
    // The one callback handed to the library. JNA holds callbacks only weakly; this static field
    // holds it for the life of the class, so it is never collected while detection may call it.
    private static final Lib.DetectCallback CALLBACK = IdCardReader::onCardDetected;
    // JNA attaches the library's detection thread to the JVM for each call of the callback and
    // detaches it after, unless told otherwise: a new java.lang.Thread per card, and under a
    // busy collector each attach and detach waits for it, while the library's lock is held and
    // cards come and go unseen. Attached once, it stays so until the thread ends.
    private static final CallbackThreadInitializer CALLBACK_THREAD = new CallbackThreadInitializer(true, false, "recogn detection");
    private static final ThreadLocal<Boolean> IN_CALLBACK = ThreadLocal.withInitial(() -> false);

    private final List<CardListener> listeners = new CopyOnWriteArrayList<>();
    private volatile boolean detecting;

    /**
     * Initialises the library: loads the SDK beside it and opens the reader's port.
     *
     * @throws RecognException the library could not be initialised
     * @throws IllegalStateException another reader is open
     */
    public IdCardReader() {
        synchronized (LOCK) {
            if (open != null) {
                throw new IllegalStateException("another IdCardReader is open: the library has one reader; close it first");
            }
            Lib recogn = Libs.recogn();
            Log log = Log.mark();
            if (recogn.InitIdCard() != 0) throw new RecognException(log.why());
            open = this;
        }
    }

    /** Adds a listener for cards laid during detection; see {@link CardListener} for its thread. */
    public void addCardListener(CardListener listener) {
        listeners.add(listener);
    }

    public void removeCardListener(CardListener listener) {
        listeners.remove(listener);
    }

    /** Reads the card on the reader: the card, or null when there is none (or it is the same card again). */
    public Card read() {
        checkOpen();
        // While detection runs it may read a new card between our calls and mix two cards.
        if (detecting && !IN_CALLBACK.get()) {
            throw new IllegalStateException("read() while detection runs could mix two cards: take cards from a CardListener, or stop detection first");
        }
        return Libs.recogn().ReadIdCard() == 0 ? Card.fromLibrary() : null;
    }

    /** Starts background detection: a read every 500 ms, the listeners told of each new card. */
    public void startDetection() {
        checkOpen();
        checkNotInCallback("startDetection");
        warmUp();
        if (Libs.recogn().DiscernIdCard(CALLBACK, 0) != 0) {
            throw new IllegalStateException("detection could not start: it is already running");
        }
        detecting = true;
    }

    /**
     * Stops detection and waits for its thread: once it returns, no listener is running or is
     * called again. Nothing happens when detection is not running.
     */
    public void stopDetection() {
        checkOpen();
        checkNotInCallback("stopDetection");
        Libs.recogn().StopIdCardDiscern();
        detecting = false;
    }

    /** Stops detection (waiting for it) and deinitialises the library. No card follows it. */
    @Override
    public void close() {
        checkNotInCallback("close");
        synchronized (LOCK) {
            if (open != this) return;
            Libs.recogn().DeinitIdCard();
            detecting = false;
            open = null;
        }
    }

    // What the callback needs is made ready here, on the caller's thread: its classes loaded,
    // the code page and el found, and the callback's thread setting given to JNA, so that the
    // first card does not do it on the detection thread with the library's lock held.
    private static void warmUp() {
        Native.setCallbackThreadInitializer(CALLBACK, CALLBACK_THREAD);
        Texts.ansi();
        if (!Platform.isWindows()) Libs.el();
        Card.class.getName();
        Photos.class.getName();
    }

    private void checkOpen() {
        if (open != this) throw new IllegalStateException("the IdCardReader is closed");
    }

    private static void checkNotInCallback(String what) {
        // The library would wait for the very thread this runs on.
        if (IN_CALLBACK.get()) {
            throw new IllegalStateException(what + " cannot be called from a CardListener: signal another thread to do it");
        }
    }

    private static void onCardDetected(int event, int userData) {
        IN_CALLBACK.set(true);
        try {
            IdCardReader reader = open;
            if (reader == null) return;
            Card card = Card.fromLibrary(); // inside the callback: the record cannot change
            if (card == null) return;
            for (CardListener listener : reader.listeners) {
                try {
                    listener.cardRead(card);
                } catch (RuntimeException | Error e) {
                    Thread thread = Thread.currentThread();
                    thread.getUncaughtExceptionHandler().uncaughtException(thread, e);
                }
            }
        } finally {
            IN_CALLBACK.set(false);
        }
    }

    // Which of a program's library files is of the JVM's bitness. A program shipping both puts
    // the win32 package's bin files in x86 and the win64 one's in x64, beside it.
    static final class LibraryFile {
        private LibraryFile() {}

        static String bitnessFolder(int bits) {
            return bits == 64 ? "x64" : "x86";
        }

        // The bitness a library's header gives: the PE header's Machine (0x14c i386, 0x8664
        // x64) or the ELF class byte; 0 for anything else, which the loader then judges.
        static int bits(File file) {
            try (RandomAccessFile in = new RandomAccessFile(file, "r")) {
                byte[] head = new byte[64];
                int got = Math.max(in.read(head), 0);
                if (got > 4 && head[0] == 0x7F && head[1] == 'E' && head[2] == 'L' && head[3] == 'F')
                    return head[4] == 1 ? 32 : head[4] == 2 ? 64 : 0;
                if (got < 64 || head[0] != 'M' || head[1] != 'Z') return 0;
                in.seek((head[0x3C] & 0xFFL) | (head[0x3D] & 0xFFL) << 8 | (head[0x3E] & 0xFFL) << 16 | (head[0x3F] & 0xFFL) << 24);
                byte[] pe = new byte[6];
                if (in.read(pe) != pe.length || pe[0] != 'P' || pe[1] != 'E' || pe[2] != 0 || pe[3] != 0) return 0;
                int machine = (pe[4] & 0xFF) | (pe[5] & 0xFF) << 8;
                return machine == 0x14C ? 32 : machine == 0x8664 ? 64 : 0;
            } catch (IOException e) {
                return 0;
            }
        }

        // The first of the places, each then its subfolder of this bitness, holding the file
        // of this bitness (or one whose header says none); null when there is none, with the
        // sentence to say in otherBitness when there is a file of the other bitness.
        static File choose(List<File> places, String name, int bits, StringBuilder otherBitness) {
            for (File place : places) {
                for (File file : new File[] {new File(place, name), new File(new File(place, bitnessFolder(bits)), name)}) {
                    if (!file.isFile()) continue;
                    int fileBits = bits(file);
                    if (fileBits == 0 || fileBits == bits) {
                        otherBitness.setLength(0);
                        return file;
                    }
                    if (otherBitness.length() == 0)
                        otherBitness.append(file.getPath()).append(" is a ").append(fileBits).append("-bit library and this JVM is ")
                                .append(bits).append("-bit: copy ")
                                .append(name.endsWith(".dll")
                                        ? "the " + (bits == 64 ? "win64" : "win32") + " package's bin files (recogn.dll, el.dll, with the SDK)"
                                        : "a " + bits + "-bit build's librecogn.so and libel.so (with the SDK)")
                                .append(" into ").append(new File(place, bitnessFolder(bits)).getPath())
                                .append(", or run the program with a ").append(fileBits).append("-bit JVM");
                }
            }
            return null;
        }
    }

    // recogn loaded once, and el from the same folder (the one recogn was linked with).
    private static final class Libs {
        private static volatile Lib recogn;
        private static volatile Lib.El el;
        private static File folder;

        static Lib recogn() {
            Lib loaded = recogn;
            return loaded != null ? loaded : load();
        }

        private static synchronized Lib load() {
            if (recogn != null) return recogn;
            // The library of this JVM's bitness in a folder of jna.library.path (on Windows also
            // the working folder), or in its x86 / x64 subfolder; else by name, as JNA finds it.
            int bits = Native.POINTER_SIZE * 8;
            List<File> places = new ArrayList<>();
            String path = System.getProperty("jna.library.path");
            if (path != null && !path.isEmpty())
                for (String entry : path.split(Pattern.quote(File.pathSeparator))) if (!entry.isEmpty()) places.add(new File(entry));
            if (Platform.isWindows()) places.add(new File(System.getProperty("user.dir")));
            StringBuilder otherBitness = new StringBuilder();
            File chosen = LibraryFile.choose(places, System.mapLibraryName("recogn"), bits, otherBitness);
            if (chosen == null && otherBitness.length() > 0) throw new RecognException(otherBitness.toString());
            String name = chosen != null ? chosen.getAbsolutePath() : "recogn";
            try {
                NativeLibrary library = NativeLibrary.getInstance(name);
                folder = library.getFile() == null ? null : library.getFile().getParentFile();
                recogn = Native.load(name, Lib.class);
                return recogn;
            } catch (UnsatisfiedLinkError e) {
                throw new RecognException("the library recogn could not be loaded: looked for "
                        + System.mapLibraryName("recogn") + " in jna.library.path (" + property("jna.library.path")
                        + "), java.library.path (" + property("java.library.path") + ") and the system's folders"
                        + (Platform.isWindows() ? " (the program's folder, PATH: " + env("PATH") + ")"
                                                : " (LD_LIBRARY_PATH: " + env("LD_LIBRARY_PATH") + ")")
                        + ", and it must be a " + (Native.POINTER_SIZE * 8) + "-bit library: " + e.getMessage());
            }
        }

        static Lib.El el() {
            Lib.El loaded = el;
            return loaded != null ? loaded : loadEl();
        }

        private static synchronized Lib.El loadEl() {
            if (el != null) return el;
            recogn();
            String name = System.mapLibraryName("el");
            el = Native.load(folder != null && new File(folder, name).isFile() ? new File(folder, name).getPath() : "el", Lib.El.class);
            return el;
        }

        private static String property(String name) {
            String value = System.getProperty(name);
            return value == null || value.isEmpty() ? "not set" : value;
        }

        private static String env(String name) {
            String value = System.getenv(name);
            return value == null || value.isEmpty() ? "not set" : value;
        }
    }

    // Why InitIdCard failed, from the log: its file and recogn's last error line written since
    // the mark (a log of several processes may mix in theirs).
    private static final class Log {
        private final String path;
        private final long start;

        private Log(String path, long start) {
            this.path = path;
            this.start = start;
        }

        static Log mark() {
            String path = null;
            try {
                Lib.El el = Libs.el();
                int size = el.elGetLogPath(null, 0);
                if (size > 0) {
                    byte[] bytes = new byte[size];
                    if (el.elGetLogPath(bytes, size) == size) path = new String(bytes, 0, size - 1, Texts.ansi());
                }
            } catch (UnsatisfiedLinkError | RecognException e) {
                path = null;
            }
            long start = path == null || path.equals("-") ? 0 : new File(path).length();
            return new Log(path, start);
        }

        String why() {
            StringBuilder why = new StringBuilder("the library could not be initialised");
            String line = lastError();
            if (line != null) why.append(": ").append(line);
            else why.append(": the reader SDK is missing beside it or the reader's port did not open");
            if (path == null) why.append(" (el's log could not be found)");
            else if (path.equals("-")) why.append(" (the log goes to standard error)");
            else why.append(" (the log: ").append(path).append(')');
            return why.toString();
        }

        private String lastError() {
            if (path == null || path.equals("-")) return null;
            try (RandomAccessFile file = new RandomAccessFile(path, "r")) {
                long length = file.length();
                long from = length < start ? 0 : start; // rotated meanwhile: the new file from its start
                byte[] tail = new byte[(int) Math.min(length - from, 1 << 20)];
                file.seek(length - tail.length);
                file.readFully(tail);
                String last = null;
                for (String line : new String(tail, Texts.ansi()).split("\r?\n")) {
                    if ((line.contains(" ERROR ") || line.contains(" FATAL ")) && line.contains("(IdCardReader::")) last = line;
                }
                return last;
            } catch (IOException e) {
                return null;
            }
        }
    }

    private static final class Texts {
        static final Charset GBK = Charset.forName("GBK");
        private static Charset ansi;

        // The library's texts are in the ANSI code page: GBK (936) on the hosts' Windows, UTF-8
        // on Linux.
        static synchronized Charset ansi() {
            if (ansi == null) ansi = Platform.isWindows() ? codePage(Lib.Kernel32.INSTANCE.GetACP()) : StandardCharsets.UTF_8;
            return ansi;
        }

        private static Charset codePage(int codePage) {
            if (codePage == 936) return GBK;
            for (String name : new String[] {"windows-" + codePage, "x-windows-" + codePage, "CP" + codePage, "x-mswin-" + codePage}) {
                if (Charset.isSupported(name)) return Charset.forName(name);
            }
            return Charset.defaultCharset();
        }
    }

    // The photo handle, turned into BMP bytes and freed on every path.
    private static final class Photos {
        static byte[] take(int handle) {
            if (handle == 0) return null;
            // GDI handles fit in the int; a 64-bit JVM takes them back sign-extended.
            return Platform.isWindows() ? fromHbitmap(new Pointer(handle)) : fromElBitmap(handle);
        }

        private static byte[] fromHbitmap(Pointer bitmap) {
            try {
                Memory info = new Memory(32); // BITMAP: bmType, bmWidth, bmHeight, ...
                info.clear();
                if (Lib.Gdi32.INSTANCE.GetObjectW(bitmap, Native.POINTER_SIZE == 4 ? 24 : 32, info) == 0) return null;
                int width = info.getInt(4), height = Math.abs(info.getInt(8)), stride = (width * 3 + 3) & ~3;
                Memory header = new Memory(40); // BITMAPINFOHEADER: 24 bits, bottom-up rows
                header.clear();
                header.setInt(0, 40);
                header.setInt(4, width);
                header.setInt(8, height);
                header.setShort(12, (short) 1);
                header.setShort(14, (short) 24);
                byte[] rows = new byte[stride * height];
                Pointer dc = Lib.User32.INSTANCE.GetDC(null);
                try {
                    if (Lib.Gdi32.INSTANCE.GetDIBits(dc, bitmap, 0, height, rows, header, 0) != height) return null;
                } finally {
                    Lib.User32.INSTANCE.ReleaseDC(null, dc);
                }
                return bmp(width, height, stride, rows);
            } finally {
                Lib.Gdi32.INSTANCE.DeleteObject(bitmap);
            }
        }

        private static byte[] fromElBitmap(int bitmap) {
            try {
                IntByReference width = new IntByReference(), height = new IntByReference(), stride = new IntByReference();
                if (Libs.el().elBitmapInfo(bitmap, width, height, stride) != 0) return null;
                Pointer bits = Libs.el().elBitmapBits(bitmap);
                int w = width.getValue(), h = height.getValue(), s = stride.getValue();
                if (bits == null || w <= 0 || h <= 0) return null;
                // el keeps the top row first; a BMP file the bottom row first.
                byte[] rows = new byte[s * h];
                for (int y = 0; y < h; ++y) bits.read((long) y * s, rows, (h - 1 - y) * s, s);
                return bmp(w, h, s, rows);
            } finally {
                Libs.el().elDeleteBitmap(bitmap);
            }
        }

        // A 24-bit BMP file: file header, BITMAPINFOHEADER, bottom-up rows padded to 4 bytes.
        private static byte[] bmp(int width, int height, int stride, byte[] rows) {
            final int headers = 14 + 40;
            byte[] file = new byte[headers + rows.length];
            file[0] = 'B';
            file[1] = 'M';
            put(file, 2, file.length);
            put(file, 10, headers);
            put(file, 14, 40);
            put(file, 18, width);
            put(file, 22, height);
            file[26] = 1; // planes
            file[28] = 24; // bits per pixel
            put(file, 34, rows.length);
            put(file, 38, 2835); // 72 dpi
            put(file, 42, 2835);
            System.arraycopy(rows, 0, file, headers, rows.length);
            return file;
        }

        private static void put(byte[] b, int at, int value) {
            for (int i = 0; i < 4; ++i) b[at + i] = (byte) (value >> (8 * i));
        }
    }

    /**
     * The eight exports. Plain C, cdecl: a JNA Library (not a StdCallLibrary) and a Callback (not
     * a StdCallCallback), as JNA calls them by default.
     */
    public interface Lib extends Library {

        interface DetectCallback extends Callback {
            void invoke(int event, int userData);
        }

        int InitIdCard();
        int DeinitIdCard();
        int ReadIdCard();
        int GetIdCardData(int index, byte[] out);
        int DiscernIdCard(DetectCallback callback, int userData);
        int StopIdCardDiscern();
        int GetIdCardPhoto();
        int GetIdcardFPData(byte[] buf, IntByReference len);

        /** el, from the folder recogn was loaded from: the log's place, and on Linux the photo's bitmap. */
        interface El extends Library {
            int elGetLogPath(byte[] path, int size);
            int elBitmapInfo(int bitmap, IntByReference width, IntByReference height, IntByReference stride);
            Pointer elBitmapBits(int bitmap);
            int elDeleteBitmap(int bitmap);
        }

        /** Windows: the photo handle is an HBITMAP, freed with DeleteObject. The system's own
         * calls are stdcall, unlike recogn's. */
        interface Gdi32 extends StdCallLibrary {
            Gdi32 INSTANCE = Native.load("gdi32", Gdi32.class);
            int GetObjectW(Pointer object, int size, Pointer out);
            int GetDIBits(Pointer dc, Pointer bitmap, int start, int lines, byte[] bits, Pointer info, int usage);
            boolean DeleteObject(Pointer object);
        }

        interface User32 extends StdCallLibrary {
            User32 INSTANCE = Native.load("user32", User32.class);
            Pointer GetDC(Pointer window);
            int ReleaseDC(Pointer window, Pointer dc);
        }

        interface Kernel32 extends StdCallLibrary {
            Kernel32 INSTANCE = Native.load("kernel32", Kernel32.class);
            int GetACP();
        }
    }
}
