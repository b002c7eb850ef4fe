// recogn for .NET: read identity cards through recogn.dll (Windows) or
// librecogn.so (Linux). Add this one file to your program.
//
//     using (var reader = new Recogn.IdCardReader()) {
//         Recogn.IdCard card = reader.Read();          // null: no card
//         if (card != null) Console.WriteLine(card.Type + " " + card.Name + " " + card.IdNumber);
//     }
//
// On Windows the process must be of recogn.dll's bitness: 32-bit (x86;
// "Prefer 32-bit" or <PlatformTarget>x86</PlatformTarget>) for the 32-bit
// DLL, 64-bit for the 64-bit one (the win64 build). Put
// recogn.dll, el.dll and the reader's termb.dll beside the program, or, for
// an AnyCPU program shipping both, the win32 package's bin\ files in x86\
// and the win64 one's in x64\ beside it: the process's own is loaded. On Linux
// librecogn.so and libel.so must be found by the loader (beside the program
// or on LD_LIBRARY_PATH), with libtermb.so beside librecogn.so.
// Works on .NET Framework 4.x, .NET 6 and later, and Mono.
using System;
using System.Diagnostics;
using System.Globalization;
using System.IO;
using System.Reflection;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;
using System.Text;
using System.Threading;

namespace Recogn
{
    /// <summary>The three kinds of card. The field table follows from it.</summary>
    public enum CardType
    {
        /// <summary>Resident identity card: table A.</summary>
        Resident = 1,
        /// <summary>Foreigner's permanent-residence card: table B.</summary>
        PermanentResidence = 2,
        /// <summary>Residence permit for Hong Kong, Macao and Taiwan residents: table A.</summary>
        HmtResidence = 3,
    }

    /// <summary>Field indexes of card types 1 and 3 (RECOGN_A_* in recogn.h).</summary>
    public static class TableA
    {
        public const int Name = 1, Sex = 2, Nation = 3, BirthYear = 4, BirthMonth = 5, BirthDay = 6,
            Address = 7, IdNumber = 8, IssuingAuthority = 9,
            ValidFromYear = 10, ValidFromMonth = 11, ValidFromDay = 12,
            ValidUntilYear = 13, ValidUntilMonth = 14, ValidUntilDay = 15,
            SamId = 16, PassNumber = 17, IssueCount = 18;
    }

    /// <summary>Field indexes of card type 2 (RECOGN_B_* in recogn.h), and its two constants
    /// (RECOGN_B_UNKNOWN_TEXT, RECOGN_B_CARD_KIND_GBK).</summary>
    public static class TableB
    {
        public const int Name = 1, NameAgain = 2, Sex = 3, IdNumber = 4, Nationality = 5, ChineseName = 6,
            ValidFromYear = 7, ValidFromMonth = 8, ValidFromDay = 9,
            ValidUntilYear = 10, ValidUntilMonth = 11, ValidUntilDay = 12,
            BirthYear = 13, BirthMonth = 14, BirthDay = 15,
            Unknown = 16, IssuingAuthority = 17, CardKind = 18;

        /// <summary>The text of index 16 on every type 2 card.</summary>
        public const string UnknownText = "Unknow";

        /// <summary>Index 18 as the library gives it: these GBK bytes on every system, also
        /// where texts are UTF-8. Compare bytes, not decoded strings.</summary>
        public static byte[] CardKindGbk { get { return (byte[])s_cardKind.Clone(); } }

        internal static readonly byte[] s_cardKind = { 0xD3, 0xC0, 0xBE, 0xD3, 0xD6, 0xA4 };
    }

    /// <summary>The library could not do what was asked (not initialised, SDK missing, ...).</summary>
    public class RecognException : Exception
    {
        public RecognException(string message) : base(message) { }
    }

    /// <summary>One card as read: every field of its table, the photo and the fingerprint data,
    /// copied out of the library, so it stays valid after later reads.</summary>
    public sealed class IdCard
    {
        const int FieldCount = 18;
        readonly byte[][] m_raw; // m_raw[i] is index i + 1; null where the library has no value

        IdCard(byte[][] raw, CardType type, byte[] photo, byte[] fingerprint)
        {
            m_raw = raw;
            Type = type;
            Photo = photo;
            Fingerprint = fingerprint;
        }

        /// <summary>Told from the fields, as the library has no call for it.</summary>
        public CardType Type { get; private set; }

        /// <summary>The holder's photo as the bytes of a 24-bit BMP file; null when the card has none.</summary>
        public byte[] Photo { get; private set; }

        /// <summary>The fingerprint data as the card holds it; null when there is none.</summary>
        public byte[] Fingerprint { get; private set; }

        /// <summary>Field <paramref name="index"/> (1 to 18) of the card's own table as text; null
        /// when it has no value, also for a number the card does not carry (the library's "-1").</summary>
        public string Field(int index)
        {
            byte[] raw = RawField(index);
            if (raw == null || Texts.Equal(raw, s_absentNumber)) return null;
            if (Type == CardType.PermanentResidence && index == TableB.CardKind)
                return Texts.DecodeGbk(raw);
            return Texts.Decode(raw);
        }

        /// <summary>Field <paramref name="index"/> as the library's bytes (ANSI code page, no NUL).</summary>
        public byte[] RawField(int index)
        {
            if (index < 1 || index > FieldCount) throw new ArgumentOutOfRangeException("index");
            byte[] raw = m_raw[index - 1];
            return raw == null ? null : (byte[])raw.Clone();
        }

        // Fields by name. A field the card's table lacks is null.
        public string Name { get { return Of(TableA.Name, TableB.Name); } }
        public string Sex { get { return Of(TableA.Sex, TableB.Sex); } }
        public string IdNumber { get { return Of(TableA.IdNumber, TableB.IdNumber); } }
        public string IssuingAuthority { get { return Of(TableA.IssuingAuthority, TableB.IssuingAuthority); } }
        public string BirthYear { get { return Of(TableA.BirthYear, TableB.BirthYear); } }
        public string BirthMonth { get { return Of(TableA.BirthMonth, TableB.BirthMonth); } }
        public string BirthDay { get { return Of(TableA.BirthDay, TableB.BirthDay); } }
        public string ValidFromYear { get { return Of(TableA.ValidFromYear, TableB.ValidFromYear); } }
        public string ValidFromMonth { get { return Of(TableA.ValidFromMonth, TableB.ValidFromMonth); } }
        public string ValidFromDay { get { return Of(TableA.ValidFromDay, TableB.ValidFromDay); } }
        public string ValidUntilYear { get { return Of(TableA.ValidUntilYear, TableB.ValidUntilYear); } }
        public string ValidUntilMonth { get { return Of(TableA.ValidUntilMonth, TableB.ValidUntilMonth); } }
        public string ValidUntilDay { get { return Of(TableA.ValidUntilDay, TableB.ValidUntilDay); } }
        // Table A only.
        public string Nation { get { return Of(TableA.Nation, 0); } }
        public string Address { get { return Of(TableA.Address, 0); } }
        public string SamId { get { return Of(TableA.SamId, 0); } }
        /// <summary>Type 3 only.</summary>
        public string PassNumber { get { return Of(TableA.PassNumber, 0); } }
        /// <summary>Type 3; null on type 1.</summary>
        public string IssueCount { get { return Of(TableA.IssueCount, 0); } }
        // Table B only.
        public string NameAgain { get { return Of(0, TableB.NameAgain); } }
        public string Nationality { get { return Of(0, TableB.Nationality); } }
        public string ChineseName { get { return Of(0, TableB.ChineseName); } }
        public string Unknown { get { return Of(0, TableB.Unknown); } }
        public string CardKind { get { return Of(0, TableB.CardKind); } }
        public byte[] CardKindBytes { get { return Type == CardType.PermanentResidence ? RawField(TableB.CardKind) : null; } }

        /// <summary>The desk's checks of this card on today's local date: information, never a refusal.</summary>
        public Checks Checks { get { return ChecksOn(DateTime.Today); } }

        /// <summary>The checks on the given date.</summary>
        public Checks ChecksOn(DateTime today)
        {
            return Checks.Of(IdNumber, new[] { BirthYear, BirthMonth, BirthDay },
                             new[] { ValidFromYear, ValidFromMonth, ValidFromDay },
                             new[] { ValidUntilYear, ValidUntilMonth, ValidUntilDay }, today);
        }

        // The library's text for a number the card does not carry.
        static readonly byte[] s_absentNumber = { (byte)'-', (byte)'1' };

        string Of(int indexA, int indexB)
        {
            int index = Type == CardType.PermanentResidence ? indexB : indexA;
            return index == 0 ? null : Field(index);
        }

        // Copies the card read last out of the library; null when it gives no field. Call it only
        // where no read can come between the calls: inside the detection callback, or with
        // detection stopped.
        internal static IdCard FromLibrary()
        {
            var raw = new byte[FieldCount][];
            bool any = false;
            for (int index = 1; index <= FieldCount; ++index) {
                raw[index - 1] = QueryField(index);
                any |= raw[index - 1] != null;
            }
            if (!any) return null;
            return new IdCard(raw, TypeOf(raw), Photos.Take(NativeMethods.GetIdCardPhoto()), QueryFingerprint());
        }

        // Only table B has "Unknow" at 16 together with the GBK card kind at 18 (table A has the
        // SAM id there and a number); within table A only type 3 has a pass number or an issue
        // count other than -1.
        static CardType TypeOf(byte[][] raw)
        {
            byte[] at16 = raw[15], at17 = raw[16], at18 = raw[17];
            if (at16 != null && Texts.Equal(at16, Encoding.ASCII.GetBytes(TableB.UnknownText))
                && at18 != null && Texts.Equal(at18, TableB.s_cardKind))
                return CardType.PermanentResidence;
            bool hmt = at17 != null || (at18 != null && !Texts.Equal(at18, s_absentNumber));
            return hmt ? CardType.HmtResidence : CardType.Resident;
        }

        static byte[] QueryField(int index)
        {
            int size = NativeMethods.GetIdCardData(index, null);
            if (size <= 0) return null;
            var buf = new byte[size];
            if (NativeMethods.GetIdCardData(index, buf) != size) return null;
            var text = new byte[size - 1]; // without the NUL
            Array.Copy(buf, text, size - 1);
            return text;
        }

        static byte[] QueryFingerprint()
        {
            int length = -1;
            int size = NativeMethods.GetIdcardFPData(null, ref length);
            if (size < 0) return null;
            var buf = new byte[size];
            return NativeMethods.GetIdcardFPData(buf, ref length) == size ? buf : null;
        }
    }

    /// <summary>What the desk may want to know of a card, computed from its fields: whether the ID
    /// number's check digit is right, the dates, whether it is valid long term or has expired, and
    /// the holder's age. Null wherever the fields do not tell.</summary>
    public sealed class Checks
    {
        static readonly int[] s_weights = { 7, 9, 10, 5, 8, 4, 2, 1, 6, 3, 7, 9, 10, 5, 8, 4, 2 };
        const string CheckCharacters = "10X98765432";

        Checks() { }

        /// <summary>The ID number's check digit: right, wrong, or null when the number has none
        /// (not 18 characters).</summary>
        public bool? IdNumberValid { get; private set; }
        /// <summary>Today is after the last valid day; false long term; null without a valid-until date.</summary>
        public bool? Expired { get; private set; }
        /// <summary>Whole years since birth today; null without a birth date or one in the future.</summary>
        public int? Age { get; private set; }
        /// <summary>Valid long term: no valid-until date.</summary>
        public bool LongTerm { get; private set; }
        public DateTime? BirthDate { get; private set; }
        public DateTime? ValidFrom { get; private set; }
        /// <summary>Null long term.</summary>
        public DateTime? ValidUntil { get; private set; }

        /// <summary>The checks of an ID number and three dates given as year, month and day texts
        /// (as the card's fields), on <paramref name="today"/>.</summary>
        public static Checks Of(string idNumber, string[] birth, string[] validFrom, string[] validUntil, DateTime today)
        {
            today = today.Date;
            var checks = new Checks {
                IdNumberValid = NumberValid(idNumber),
                BirthDate = Date(birth), ValidFrom = Date(validFrom), ValidUntil = Date(validUntil),
            };
            // Long term: a year that is not ASCII (the card's word for it) and no month or day.
            checks.LongTerm = !string.IsNullOrEmpty(validUntil[0]) && !IsAscii(validUntil[0])
                && string.IsNullOrEmpty(validUntil[1]) && string.IsNullOrEmpty(validUntil[2]);
            if (checks.LongTerm) checks.Expired = false;
            else if (checks.ValidUntil.HasValue) checks.Expired = today > checks.ValidUntil.Value;
            DateTime? born = checks.BirthDate;
            if (born.HasValue && born.Value <= today) {
                int years = today.Year - born.Value.Year;
                bool before = today.Month < born.Value.Month || (today.Month == born.Value.Month && today.Day < born.Value.Day);
                checks.Age = before ? years - 1 : years;
            }
            return checks;
        }

        // MOD 11-2 check digit of an 18-character number; null for other lengths.
        internal static bool? NumberValid(string number)
        {
            if (number == null || number.Length != 18) return null;
            int sum = 0;
            for (int i = 0; i < 17; ++i) {
                char c = number[i];
                if (c < '0' || c > '9') return false;
                sum += (c - '0') * s_weights[i];
            }
            return char.ToUpperInvariant(number[17]) == CheckCharacters[sum % 11];
        }

        static bool IsAscii(string text)
        {
            foreach (char c in text)
                if (c >= 0x80) return false;
            return true;
        }

        // A real calendar date from ASCII digits, a 4-digit year; else null.
        static DateTime? Date(string[] ymd)
        {
            var parts = new int[3];
            for (int i = 0; i < 3; ++i) {
                string part = ymd[i];
                if (string.IsNullOrEmpty(part) || part.Length > 4) return null;
                foreach (char c in part)
                    if (c < '0' || c > '9') return null;
                parts[i] = int.Parse(part, CultureInfo.InvariantCulture);
            }
            if (ymd[0].Length != 4 || parts[0] < 1 || parts[1] < 1 || parts[1] > 12 || parts[2] < 1
                || parts[2] > DateTime.DaysInMonth(parts[0], parts[1]))
                return null;
            return new DateTime(parts[0], parts[1], parts[2]);
        }
    }

    /// <summary>A card laid on the reader during detection.</summary>
    public sealed class CardReadEventArgs : EventArgs
    {
        public CardReadEventArgs(IdCard card) { Card = card; }
        public IdCard Card { get; private set; }
    }

    /// <summary>The reader: initialises the library when made, deinitialises it on Dispose. The
    /// library has one reader per process, so only one IdCardReader can be open at a time.
    /// Make it, Dispose it and start or stop detection from your own threads, never from a
    /// CardRead handler.</summary>
    public sealed class IdCardReader : IDisposable
    {
        static readonly object s_lock = new object();
        static volatile IdCardReader s_open;
        // The one callback handed to the library. A static field holds it for the life of the
        // process, so the garbage collector can never free it while detection may call it.
        static readonly NativeMethods.DetectCallback s_callback = OnCardDetected;
        [ThreadStatic] static bool t_inCallback;

        bool m_detecting;

        static IdCardReader()
        {
            // A reader left open at exit: stop detection before the runtime goes, which would
            // otherwise wait for the detection thread (Mono hangs there) or vanish under it.
            // Not when a handler itself ends the process: its thread is the one to wait for.
            AppDomain.CurrentDomain.ProcessExit += (sender, e) => {
                IdCardReader reader = s_open;
                if (reader != null && !t_inCallback) reader.Dispose();
            };
        }

        /// <summary>Initialises the library: loads the SDK beside it and opens the reader's port.</summary>
        /// <exception cref="RecognException">the library could not be initialised.</exception>
        public IdCardReader()
        {
            lock (s_lock) {
                if (s_open != null)
                    throw new InvalidOperationException("another IdCardReader is open: the library has one reader; Dispose it first");
                NativeMethods.Load();
                Log log = Log.Mark();
                if (NativeMethods.InitIdCard() != 0) throw new RecognException(log.Why());
                s_open = this;
            }
        }

        /// <summary>Raised once for each card laid on the reader while detection runs, with the
        /// card already copied. It comes ON THE DETECTION THREAD, with the library's lock held:
        /// keep handlers short, hand the card to your own thread (a UI marshals with
        /// Invoke/BeginInvoke), and do not Dispose or stop detection from it. An exception a
        /// handler throws is caught (it would end the process) and written to Trace.</summary>
        public event EventHandler<CardReadEventArgs> CardRead;

        /// <summary>Reads the card on the reader: the card, or null when there is none (or it is
        /// the same card as the read before).</summary>
        public IdCard Read()
        {
            CheckOpen();
            // While detection runs it may read a new card between our calls and mix two cards.
            if (m_detecting && !t_inCallback)
                throw new InvalidOperationException("Read() while detection runs could mix two cards: take cards from CardRead, or stop detection first");
            return NativeMethods.ReadIdCard() == 0 ? IdCard.FromLibrary() : null;
        }

        /// <summary>Starts background detection: a read every 500 ms, CardRead for each new card.</summary>
        public void StartDetection()
        {
            CheckOpen();
            CheckNotInCallback("StartDetection");
            WarmUp();
            if (NativeMethods.DiscernIdCard(s_callback, 0) != 0)
                throw new InvalidOperationException("detection could not start: it is already running");
            m_detecting = true;
        }

        /// <summary>Stops detection and waits for its thread: once it returns, CardRead is not
        /// running and is not raised again. Nothing happens when detection is not running.</summary>
        public void StopDetection()
        {
            CheckOpen();
            CheckNotInCallback("StopDetection");
            NativeMethods.StopIdCardDiscern();
            m_detecting = false;
        }

        /// <summary>Stops detection (waiting for it) and deinitialises the library. After it
        /// returns no CardRead follows.</summary>
        public void Dispose()
        {
            CheckNotInCallback("Dispose");
            lock (s_lock) {
                if (s_open != this) return;
                NativeMethods.DeinitIdCard();
                m_detecting = false;
                s_open = null;
            }
        }

        // What the callback needs is made ready here, on the caller's thread: the delegate's
        // native entry, the callback's code compiled, the code page found, so that the first
        // card does not do it on the detection thread with the library's lock held.
        static void WarmUp()
        {
            Marshal.GetFunctionPointerForDelegate(s_callback);
            foreach (string name in new[] { "OnCardDetected" })
                RuntimeHelpers.PrepareMethod(typeof(IdCardReader).GetMethod(name, BindingFlags.NonPublic | BindingFlags.Static).MethodHandle);
            Texts.Decode(new byte[0]);
        }

        void CheckOpen()
        {
            if (s_open != this) throw new ObjectDisposedException("IdCardReader");
        }

        static void CheckNotInCallback(string what)
        {
            // The library would wait for the very thread this runs on.
            if (t_inCallback)
                throw new InvalidOperationException(what + " cannot be called from a CardRead handler: signal another thread to do it");
        }

        static void OnCardDetected(int ev, int userData)
        {
            t_inCallback = true;
            try {
                IdCardReader reader = s_open;
                if (reader == null) return;
                IdCard card = IdCard.FromLibrary(); // inside the callback: the record cannot change
                EventHandler<CardReadEventArgs> handlers = reader.CardRead;
                if (card != null && handlers != null) handlers(reader, new CardReadEventArgs(card));
            } catch (Exception e) {
                Trace.TraceError("recogn: a CardRead handler failed: " + e);
            } finally {
                t_inCallback = false;
            }
        }
    }

    // Why InitIdCard failed, from el's log: its file and recogn's last error line written since
    // the mark (a log of several processes may mix in theirs).
    sealed class Log
    {
        readonly string m_path;
        readonly long m_start;

        Log(string path, long start)
        {
            m_path = path;
            m_start = start;
        }

        internal static Log Mark()
        {
            string path = null;
            try {
                int size = NativeMethods.elGetLogPath(null, 0);
                if (size > 0) {
                    var bytes = new byte[size];
                    if (NativeMethods.elGetLogPath(bytes, size) == size) path = Texts.Decode(bytes, size - 1);
                }
            } catch (DllNotFoundException) {
            } catch (EntryPointNotFoundException) {
            }
            long start = 0;
            if (path != null && path != "-") {
                var file = new FileInfo(path);
                start = file.Exists ? file.Length : 0;
            }
            return new Log(path, start);
        }

        internal string Why()
        {
            var why = new StringBuilder("the library could not be initialised");
            string line = LastError();
            why.Append(line != null ? ": " + line : ": the reader SDK is missing beside it or the reader's port did not open");
            if (m_path == null) why.Append(" (el's log could not be found)");
            else if (m_path == "-") why.Append(" (the log goes to standard error)");
            else why.Append(" (the log: " + m_path + ")");
            return why.ToString();
        }

        string LastError()
        {
            if (m_path == null || m_path == "-") return null;
            try {
                using (var file = new FileStream(m_path, FileMode.Open, FileAccess.Read, FileShare.ReadWrite | FileShare.Delete)) {
                    long length = file.Length;
                    long from = length < m_start ? 0 : m_start; // rotated meanwhile: the new file from its start
                    var tail = new byte[(int)Math.Min(length - from, 1 << 20)];
                    file.Seek(length - tail.Length, SeekOrigin.Begin);
                    int got = 0;
                    while (got < tail.Length) {
                        int n = file.Read(tail, got, tail.Length - got);
                        if (n <= 0) break;
                        got += n;
                    }
                    string last = null;
                    foreach (string line in Texts.Decode(tail, got).Split('\n')) {
                        string text = line.TrimEnd('\r');
                        if ((text.Contains(" ERROR ") || text.Contains(" FATAL ")) && text.Contains("(IdCardReader::")) last = text;
                    }
                    return last;
                }
            } catch (IOException) {
                return null;
            } catch (UnauthorizedAccessException) {
                return null;
            }
        }
    }

    static class Texts
    {
        static readonly bool s_windows = Environment.OSVersion.Platform == PlatformID.Win32NT;
        static Encoding s_ansi;
        static Encoding s_gbk;

        internal static bool Equal(byte[] a, byte[] b)
        {
            if (a.Length != b.Length) return false;
            for (int i = 0; i < a.Length; ++i)
                if (a[i] != b[i]) return false;
            return true;
        }

        // The library's texts are in the ANSI code page: GBK (936) on the hosts' Windows, UTF-8
        // on Linux.
        internal static string Decode(byte[] raw)
        {
            return Decode(raw, raw.Length);
        }

        internal static string Decode(byte[] raw, int count)
        {
            if (s_ansi == null) s_ansi = s_windows ? CodePage((int)NativeMethods.GetACP()) : new UTF8Encoding(false);
            return s_ansi.GetString(raw, 0, count);
        }

        // The card kind is GBK on every system (Mono decodes it with its I18N.CJK assembly).
        internal static string DecodeGbk(byte[] raw)
        {
            if (s_gbk == null) s_gbk = CodePage(936);
            return s_gbk.GetString(raw);
        }

        // .NET Core and later know only Unicode code pages until CodePagesEncodingProvider is
        // registered (System.Text.Encoding.CodePages); .NET Framework and Mono have them built in.
        static Encoding CodePage(int codePage)
        {
            Type provider = Type.GetType("System.Text.CodePagesEncodingProvider, System.Text.Encoding.CodePages");
            MethodInfo register = typeof(Encoding).GetMethod("RegisterProvider");
            if (provider != null && register != null) {
                object instance = provider.GetProperty("Instance").GetValue(null, null);
                register.Invoke(null, new[] { instance });
            }
            return Encoding.GetEncoding(codePage);
        }
    }

    // The photo handle, turned into BMP bytes and freed on every path.
    static class Photos
    {
        internal static byte[] Take(int handle)
        {
            if (handle == 0) return null;
            return Environment.OSVersion.Platform == PlatformID.Win32NT ? FromHbitmap(new IntPtr(handle)) : FromElBitmap(handle);
        }

        static byte[] FromHbitmap(IntPtr bitmap)
        {
            try {
                var info = new NativeMethods.BITMAP();
                if (NativeMethods.GetObject(bitmap, Marshal.SizeOf(typeof(NativeMethods.BITMAP)), ref info) == 0) return null;
                int width = info.bmWidth, height = Math.Abs(info.bmHeight), stride = (width * 3 + 3) & ~3;
                var header = new NativeMethods.BITMAPINFOHEADER {
                    biSize = Marshal.SizeOf(typeof(NativeMethods.BITMAPINFOHEADER)),
                    biWidth = width, biHeight = height, biPlanes = 1, biBitCount = 24,
                };
                var rows = new byte[stride * height]; // bottom-up, as a BMP file keeps them
                IntPtr dc = NativeMethods.GetDC(IntPtr.Zero);
                try {
                    if (NativeMethods.GetDIBits(dc, bitmap, 0, (uint)height, rows, ref header, 0) != height) return null;
                } finally {
                    NativeMethods.ReleaseDC(IntPtr.Zero, dc);
                }
                return Bmp(width, height, stride, rows);
            } finally {
                NativeMethods.DeleteObject(bitmap);
            }
        }

        static byte[] FromElBitmap(int bitmap)
        {
            try {
                int width, height, stride;
                if (NativeMethods.elBitmapInfo(bitmap, out width, out height, out stride) != 0) return null;
                IntPtr bits = NativeMethods.elBitmapBits(bitmap);
                if (bits == IntPtr.Zero || width <= 0 || height <= 0) return null;
                // el keeps the top row first; a BMP file the bottom row first.
                var rows = new byte[stride * height];
                for (int y = 0; y < height; ++y)
                    Marshal.Copy(bits + y * stride, rows, (height - 1 - y) * stride, stride);
                return Bmp(width, height, stride, rows);
            } finally {
                NativeMethods.elDeleteBitmap(bitmap);
            }
        }

        // A 24-bit BMP file: file header, BITMAPINFOHEADER, bottom-up rows padded to 4 bytes.
        static byte[] Bmp(int width, int height, int stride, byte[] rows)
        {
            const int headers = 14 + 40;
            var file = new byte[headers + rows.Length];
            file[0] = (byte)'B';
            file[1] = (byte)'M';
            Put(file, 2, file.Length);
            Put(file, 10, headers);
            Put(file, 14, 40);
            Put(file, 18, width);
            Put(file, 22, height);
            file[26] = 1;  // planes
            file[28] = 24; // bits per pixel
            Put(file, 34, rows.Length);
            Put(file, 38, 2835); // 72 dpi
            Put(file, 42, 2835);
            Array.Copy(rows, 0, file, headers, rows.Length);
            return file;
        }

        static void Put(byte[] b, int at, int value)
        {
            b[at] = (byte)value;
            b[at + 1] = (byte)(value >> 8);
            b[at + 2] = (byte)(value >> 16);
            b[at + 3] = (byte)(value >> 24);
        }
    }

    // The eight exports: plain C, cdecl. A 32-bit P/Invoke without CallingConvention.Cdecl
    // assumes stdcall and corrupts the stack.
    static class NativeMethods
    {
        const string Recogn = "recogn";

        // Loads recogn, then el (the one recogn was linked with, so from its folder), before any
        // call: a library that cannot be found says where it was looked for. On Windows
        // recogn.dll may also lie in x86\ or x64\ beside the program, for a program that ships
        // both: the one of this process's bitness is loaded by full path first (el.dll from
        // beside it), which the calls by name then bind to.
        internal static void Load()
        {
            bool windows = Environment.OSVersion.Platform == PlatformID.Win32NT;
            string program = AppDomain.CurrentDomain.BaseDirectory;
            string file = windows ? "recogn.dll" : "librecogn.so";
            int bits = IntPtr.Size * 8;
            string[] places = windows ? new[] { program, Path.Combine(program, BitnessFolder(bits)) } : new[] { program };
            string otherBitness;
            string chosen = Choose(places, file, bits, out otherBitness);
            if (chosen == null && otherBitness != null) throw new RecognException(otherBitness);
            if (windows && chosen != null && !SameFolder(Path.GetDirectoryName(chosen), program))
                LoadLibraryExW(chosen, IntPtr.Zero, LoadWithAlteredSearchPath);
            try {
                Marshal.Prelink(typeof(NativeMethods).GetMethod("InitIdCard", BindingFlags.NonPublic | BindingFlags.Static));
            } catch (Exception e) {
                if (!(e is DllNotFoundException || e is BadImageFormatException || e is EntryPointNotFoundException)) throw;
                throw new RecognException("the library recogn could not be loaded: looked for "
                    + file + " in the program's folder (" + program
                    + (windows ? ", and its " + BitnessFolder(bits) + " folder), PATH (" + Env("PATH") + ")" : "), LD_LIBRARY_PATH (" + Env("LD_LIBRARY_PATH") + ")")
                    + " and the system's folders, and it must be a " + bits + "-bit library: " + e.Message);
            }
        }

        // The folder a program shipping both bitnesses gives each one's files: the win32
        // package's bin\ in x86, the win64 one's in x64.
        internal static string BitnessFolder(int bits) { return bits == 64 ? "x64" : "x86"; }

        // The bitness a library's header gives: the PE header's Machine (0x14c i386, 0x8664
        // x64) or the ELF class byte; 0 for anything else, which the loader then judges.
        internal static int LibraryBits(string path)
        {
            try {
                using (var stream = File.OpenRead(path)) {
                    var head = new byte[64];
                    int got = stream.Read(head, 0, head.Length);
                    if (got > 4 && head[0] == 0x7F && head[1] == 'E' && head[2] == 'L' && head[3] == 'F')
                        return head[4] == 1 ? 32 : head[4] == 2 ? 64 : 0;
                    if (got < 64 || head[0] != 'M' || head[1] != 'Z') return 0;
                    stream.Position = BitConverter.ToUInt32(head, 0x3C);
                    var pe = new byte[6];
                    if (stream.Read(pe, 0, pe.Length) != pe.Length || pe[0] != 'P' || pe[1] != 'E' || pe[2] != 0 || pe[3] != 0)
                        return 0;
                    int machine = pe[4] | pe[5] << 8;
                    return machine == 0x14C ? 32 : machine == 0x8664 ? 64 : 0;
                }
            } catch (IOException) {
                return 0;
            } catch (UnauthorizedAccessException) {
                return 0;
            }
        }

        // The first of the places holding the library's file of this bitness (or one whose
        // header says none); null when there is none, with the sentence to say in
        // otherBitness when there is a file of the other bitness. The last place is where this
        // bitness's files belong.
        internal static string Choose(string[] places, string file, int bits, out string otherBitness)
        {
            otherBitness = null;
            foreach (string place in places) {
                string path = Path.Combine(place, file);
                if (!File.Exists(path)) continue;
                int fileBits = LibraryBits(path);
                if (fileBits == 0 || fileBits == bits) {
                    otherBitness = null;
                    return path;
                }
                if (otherBitness == null)
                    otherBitness = path + " is a " + fileBits + "-bit library and this process is " + bits + "-bit: copy "
                        + (file.EndsWith(".dll", StringComparison.OrdinalIgnoreCase)
                            ? "the " + (bits == 64 ? "win64" : "win32") + " package's bin files (recogn.dll, el.dll, with the SDK)"
                            : "a " + bits + "-bit build's librecogn.so and libel.so (with the SDK)")
                        + " into " + places[places.Length - 1] + ", or run the program as a " + fileBits + "-bit process";
            }
            return null;
        }

        static bool SameFolder(string a, string b)
        {
            return string.Equals(Path.GetFullPath(a).TrimEnd('\\', '/'), Path.GetFullPath(b).TrimEnd('\\', '/'),
                                 StringComparison.OrdinalIgnoreCase);
        }

        const uint LoadWithAlteredSearchPath = 0x8;
        [DllImport("kernel32.dll", CharSet = CharSet.Unicode)] static extern IntPtr LoadLibraryExW(string path, IntPtr file, uint flags);

        static string Env(string name)
        {
            string value = Environment.GetEnvironmentVariable(name);
            return string.IsNullOrEmpty(value) ? "not set" : value;
        }

        [UnmanagedFunctionPointer(CallingConvention.Cdecl)]
        internal delegate void DetectCallback(int ev, int userData);

        [DllImport(Recogn, CallingConvention = CallingConvention.Cdecl)] internal static extern int InitIdCard();
        [DllImport(Recogn, CallingConvention = CallingConvention.Cdecl)] internal static extern int DeinitIdCard();
        [DllImport(Recogn, CallingConvention = CallingConvention.Cdecl)] internal static extern int ReadIdCard();
        [DllImport(Recogn, CallingConvention = CallingConvention.Cdecl)] internal static extern int GetIdCardData(int index, byte[] output);
        [DllImport(Recogn, CallingConvention = CallingConvention.Cdecl)] internal static extern int DiscernIdCard(DetectCallback callback, int userData);
        [DllImport(Recogn, CallingConvention = CallingConvention.Cdecl)] internal static extern int StopIdCardDiscern();
        [DllImport(Recogn, CallingConvention = CallingConvention.Cdecl)] internal static extern int GetIdCardPhoto();
        [DllImport(Recogn, CallingConvention = CallingConvention.Cdecl)] internal static extern int GetIdcardFPData(byte[] buf, ref int len);

        // el: the log's place; on Linux the photo's bitmap. By name, after recogn: the one it loaded.
        [DllImport("el", CallingConvention = CallingConvention.Cdecl)] internal static extern int elGetLogPath(byte[] path, int size);
        [DllImport("el", CallingConvention = CallingConvention.Cdecl)] internal static extern int elBitmapInfo(int bitmap, out int width, out int height, out int stride);
        [DllImport("el", CallingConvention = CallingConvention.Cdecl)] internal static extern IntPtr elBitmapBits(int bitmap);
        [DllImport("el", CallingConvention = CallingConvention.Cdecl)] internal static extern int elDeleteBitmap(int bitmap);

        // Windows: the photo handle is an HBITMAP, freed with DeleteObject.
        [StructLayout(LayoutKind.Sequential)]
        internal struct BITMAP
        {
            public int bmType, bmWidth, bmHeight, bmWidthBytes;
            public ushort bmPlanes, bmBitsPixel;
            public IntPtr bmBits;
        }

        [StructLayout(LayoutKind.Sequential)]
        internal struct BITMAPINFOHEADER
        {
            public int biSize, biWidth, biHeight;
            public ushort biPlanes, biBitCount;
            public int biCompression, biSizeImage, biXPelsPerMeter, biYPelsPerMeter, biClrUsed, biClrImportant;
        }

        [DllImport("gdi32.dll", EntryPoint = "GetObjectW")] internal static extern int GetObject(IntPtr h, int size, ref BITMAP info);
        [DllImport("gdi32.dll")] internal static extern int GetDIBits(IntPtr dc, IntPtr bitmap, uint start, uint lines, byte[] bits, ref BITMAPINFOHEADER info, uint usage);
        [DllImport("gdi32.dll")] internal static extern bool DeleteObject(IntPtr h);
        [DllImport("user32.dll")] internal static extern IntPtr GetDC(IntPtr window);
        [DllImport("user32.dll")] internal static extern int ReleaseDC(IntPtr window, IntPtr dc);
        [DllImport("kernel32.dll")] internal static extern uint GetACP();
    }
}
