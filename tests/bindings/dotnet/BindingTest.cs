// The .NET binding in a real runtime, against the native build and the
// simulated reader: the example cards, photo and fingerprint, errors, and
// detection under garbage-collector pressure and while being disposed.
//
//   mono binding_test.exe SCENARIO_DIR CARDS_TSV WORK_DIR
using System;
using System.Collections.Generic;
using System.IO;
using System.Linq;
using System.Runtime.InteropServices;
using System.Threading;
using Recogn;

static class BindingTest
{
    static string s_scenarios, s_cards, s_work;
    static int s_passed, s_failed;

    static int Main(string[] args)
    {
        if (args[0] == "no-library") return NoLibrary();
        if (args[0] == "other-bitness") return OtherBitness();
        s_scenarios = args[0];
        s_cards = args[1];
        s_work = args[2];
        Run("each example card read into the typed object", CardsOfEachType);
        Run("photo as a BMP of the file's pixels, fingerprint as the file", PhotoAndFingerprint);
        Run("errors: no library, no card, two readers, disposed, read while detecting", Errors);
        Run("three cards through the event under garbage collection", DetectionUnderCollection);
        Run("Dispose while a handler runs: returns, no event follows", DisposeDuringDetection);
        Run("the library of the process's bitness: its header, the x86 / x64 folders", Bitness);
        Console.WriteLine(s_passed + " passed, " + s_failed + " failed");
        return s_failed == 0 ? 0 : 1;
    }

    static void Run(string name, Action test)
    {
        int before = s_failed;
        try {
            test();
        } catch (Exception e) {
            Fail(name + ": " + e);
        }
        if (s_failed == before) {
            ++s_passed;
            Console.WriteLine("ok    " + name);
        } else {
            Console.WriteLine("FAIL  " + name);
        }
    }

    static void Fail(string what)
    {
        ++s_failed;
        Console.WriteLine("      " + what);
    }

    static void Expect(bool ok, string what)
    {
        if (!ok) Fail(what);
    }

    static void Use(string scenario)
    {
        // The SDK reads it each time the library initialises.
        string path = Path.IsPathRooted(scenario) ? scenario : Path.Combine(s_scenarios, scenario);
        Environment.SetEnvironmentVariable("TERMB_SIM_SCENARIO", path);
    }

    static IdCard ReadOne(string scenario)
    {
        Use(scenario);
        using (var reader = new IdCardReader()) return reader.Read();
    }

    static void CardsOfEachType()
    {
        var rows = File.ReadAllLines(s_cards).Where(l => l.Length > 0 && l[0] != '#').Select(l => l.Split('\t'));
        foreach (var card in rows.GroupBy(r => r[0])) {
            IdCard read = ReadOne(card.Key);
            if (read == null) {
                Fail(card.Key + ": no card");
                continue;
            }
            foreach (var row in card) {
                object value = row[1].StartsWith("Checks.")
                    ? typeof(Checks).GetProperty(row[1].Substring(7)).GetValue(read.Checks, null)
                    : typeof(IdCard).GetProperty(row[1]).GetValue(read, null);
                string got = value == null ? "-" : value is bool ? value.ToString().ToLowerInvariant()
                    : value is DateTime ? ((DateTime)value).ToString("yyyy-MM-dd") : value.ToString();
                Expect(got == row[2], card.Key + " " + row[1] + ": '" + got + "', expected '" + row[2] + "'");
            }
            if (read.Type == CardType.PermanentResidence)
                Expect(read.CardKindBytes.SequenceEqual(TableB.CardKindGbk), card.Key + ": card-kind bytes");
            else
                Expect(read.CardKindBytes == null, card.Key + ": card-kind bytes on table A");
        }
    }

    static void PhotoAndFingerprint()
    {
        Use("resident-card.json");
        // The simulated SDK's own folder under TMPDIR, where it writes both files (and removes
        // them when the library deinitialises).
        string sdkDir = Path.Combine(Environment.GetEnvironmentVariable("TMPDIR") ?? "/tmp",
                                     "termb-sim-" + System.Diagnostics.Process.GetCurrentProcess().Id);
        IdCard card;
        byte[] zp, fp;
        using (var reader = new IdCardReader()) {
            card = reader.Read();
            zp = File.ReadAllBytes(Path.Combine(sdkDir, "zp.bmp"));
            fp = File.ReadAllBytes(Path.Combine(sdkDir, "FP.DAT"));
        }
        byte[] bmp = card.Photo;
        Expect(bmp[0] == 'B' && bmp[1] == 'M', "photo: no BMP signature");
        Expect(Int(bmp, 2) == bmp.Length, "photo: file size field " + Int(bmp, 2) + " of " + bmp.Length);
        Expect(Int(bmp, 18) == 102 && Int(bmp, 22) == 126, "photo: " + Int(bmp, 18) + " x " + Int(bmp, 22));
        Expect(bmp[28] == 24, "photo: " + bmp[28] + " bits per pixel");
        // Rows of 102 pixels pad to 308 bytes; bottom-up like the SDK's file.
        int offset = Int(bmp, 10);
        Expect(bmp.Length - offset == 308 * 126, "photo: " + (bmp.Length - offset) + " bytes of pixels");
        Expect(bmp.Skip(offset).SequenceEqual(zp.Skip(Int(zp, 10))), "photo: pixels differ from zp.bmp");
        Expect(card.Fingerprint.SequenceEqual(fp),
               "fingerprint differs from FP.DAT (" + card.Fingerprint.Length + " bytes)");
    }

    static int Int(byte[] b, int at)
    {
        return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | b[at + 3] << 24;
    }

    static void Throws<T>(Action action, string what) where T : Exception
    {
        try {
            action();
            Fail(what + ": no " + typeof(T).Name);
        } catch (T) {
        }
    }

    // Run in a process of its own, where recogn is nowhere: the exception says where it was looked for.
    // A few header bytes of each kind: the DOS header's e_lfanew (0x3C) at the PE signature and
    // Machine, the ELF class byte.
    static byte[] Pe(int machine)
    {
        var head = new byte[0x40 + 24];
        head[0] = (byte)'M'; head[1] = (byte)'Z'; head[0x3C] = 0x40;
        head[0x40] = (byte)'P'; head[0x41] = (byte)'E';
        head[0x44] = (byte)machine; head[0x45] = (byte)(machine >> 8);
        return head;
    }

    static byte[] Elf(int klass)
    {
        var head = new byte[64];
        head[0] = 0x7F; head[1] = (byte)'E'; head[2] = (byte)'L'; head[3] = (byte)'F'; head[4] = (byte)klass;
        return head;
    }

    static void Bitness()
    {
        string dir = Path.Combine(s_work, "bitness");
        Directory.CreateDirectory(dir);
        var headers = new[] {
            Tuple.Create("PE i386", Pe(0x14C), 32), Tuple.Create("PE x64", Pe(0x8664), 64),
            Tuple.Create("PE arm64", Pe(0xAA64), 0), Tuple.Create("ELF 32", Elf(1), 32),
            Tuple.Create("ELF 64", Elf(2), 64), Tuple.Create("MZ cut short", new byte[] { (byte)'M', (byte)'Z', 0 }, 0),
            Tuple.Create("text", System.Text.Encoding.ASCII.GetBytes("INPUT(-lrecogn)\n"), 0),
        };
        foreach (var row in headers) {
            string file = Path.Combine(dir, "header");
            File.WriteAllBytes(file, row.Item2);
            int got = NativeMethods.LibraryBits(file);
            Expect(got == row.Item3, row.Item1 + ": " + got + " bits, expected " + row.Item3);
        }

        // (the folders holding recogn.dll and its bitness, the process's bitness, the one chosen)
        var layouts = new[] {
            Tuple.Create(new[] { "top:64", "x64:64" }, 64, "top"),
            Tuple.Create(new[] { "top:32", "x64:64" }, 64, "x64"),
            Tuple.Create(new[] { "top:64", "x86:32" }, 32, "x86"),
            Tuple.Create(new[] { "x86:32", "x64:64" }, 32, "x86"),
            Tuple.Create(new[] { "x86:32", "x64:64" }, 64, "x64"),
            Tuple.Create(new[] { "top:32" }, 64, (string)null),
        };
        int n = 0;
        foreach (var layout in layouts) {
            string program = Path.Combine(dir, "program" + ++n);
            foreach (string entry in layout.Item1) {
                string[] parts = entry.Split(':');
                string folder = parts[0] == "top" ? program : Path.Combine(program, parts[0]);
                Directory.CreateDirectory(folder);
                File.WriteAllBytes(Path.Combine(folder, "recogn.dll"), Pe(parts[1] == "64" ? 0x8664 : 0x14C));
            }
            int bits = layout.Item2;
            var places = new[] { program, Path.Combine(program, NativeMethods.BitnessFolder(bits)) };
            string other;
            string chosen = NativeMethods.Choose(places, "recogn.dll", bits, out other);
            string expected = layout.Item3 == null ? null
                : Path.Combine(layout.Item3 == "top" ? program : Path.Combine(program, layout.Item3), "recogn.dll");
            Expect(chosen == expected, string.Join(" ", layout.Item1) + " in a " + bits + "-bit process: " + chosen + ", expected " + expected);
            Expect((other != null) == (chosen == null), string.Join(" ", layout.Item1) + ": the other bitness told " + other);
            if (chosen == null)
                Expect(other == Path.Combine(program, "recogn.dll") + " is a 32-bit library and this process is 64-bit: copy the win64 "
                    + "package's bin files (recogn.dll, el.dll, with the SDK) into " + Path.Combine(program, "x64")
                    + ", or run the program as a 32-bit process", "the sentence: " + other);
        }
    }

    // Run from a folder whose librecogn.so is a 32-bit one: the reader says so, not the loader.
    static int OtherBitness()
    {
        string file = Path.Combine(AppDomain.CurrentDomain.BaseDirectory, "librecogn.so");
        try {
            new IdCardReader().Dispose();
            Console.WriteLine("FAIL  a reader with a library of the other bitness");
            return 1;
        } catch (RecognException e) {
            bool ok = e.Message.StartsWith(file + " is a 32-bit library and this process is 64-bit: copy a 64-bit build's ");
            Console.WriteLine((ok ? "ok    " : "FAIL  ") + "the other bitness: " + e.Message);
            return ok ? 0 : 1;
        }
    }

    static int NoLibrary()
    {
        try {
            new IdCardReader().Dispose();
            Console.WriteLine("FAIL  a reader without the library");
            return 1;
        } catch (RecognException e) {
            bool ok = e.Message.Contains("librecogn.so") && e.Message.Contains(AppDomain.CurrentDomain.BaseDirectory);
            Console.WriteLine((ok ? "ok    " : "FAIL  ") + "no library: " + e.Message);
            return ok ? 0 : 1;
        }
    }

    static string InitFailure()
    {
        try {
            new IdCardReader().Dispose();
            return "no RecognException";
        } catch (RecognException e) {
            return e.Message;
        }
    }

    static void Errors()
    {
        // The reason: recogn's own error line, and the log that holds it.
        Use("port-fails.json");
        string why = InitFailure();
        Expect(why.Contains("(IdCardReader::Init) InitCommExt failed") && why.Contains(Environment.GetEnvironmentVariable("EL_LOG")),
               "port that does not open: " + why);
        // A scenario that cannot be used: the SDK's reason is in the log, recogn's line in the exception.
        string bad = Path.Combine(s_work, "not-json.json");
        File.WriteAllText(bad, "{");
        Use(bad);
        why = InitFailure();
        Expect(why.Contains("InitCommExt failed"), "unusable scenario: " + why);
        Expect(ReadOne("empty-reader.json") == null, "empty reader gave a card");

        Use("resident-card.json");
        var reader = new IdCardReader();
        Throws<InvalidOperationException>(() => new IdCardReader(), "second reader");
        reader.StartDetection();
        Throws<InvalidOperationException>(() => reader.StartDetection(), "second start");
        Throws<InvalidOperationException>(() => reader.Read(), "Read while detecting");
        reader.StopDetection();
        reader.Dispose();
        reader.Dispose();
        Throws<ObjectDisposedException>(() => reader.Read(), "Read after Dispose");
        using (var again = new IdCardReader()) Expect(again.Read() != null, "no card after a new reader");
    }

    static void DetectionUnderCollection()
    {
        Use("three-cards.json");
        var cards = new List<IdCard>();
        int mainThread = Thread.CurrentThread.ManagedThreadId;
        bool onMainThread = false;
        bool collecting = true;
        var collector = new Thread(() => {
            while (Volatile.Read(ref collecting)) {
                GC.Collect();
                GC.WaitForPendingFinalizers();
            }
        });
        collector.Start();
        try {
            using (var reader = new IdCardReader()) {
                reader.CardRead += (sender, e) => {
                    lock (cards) {
                        cards.Add(e.Card);
                        onMainThread |= Thread.CurrentThread.ManagedThreadId == mainThread;
                        Monitor.PulseAll(cards);
                    }
                };
                // Each card is laid on through the simulated reader's control
                // API once the one before has come through: on a loaded
                // machine the scenario's own timeline can take a card off
                // before a poll has seen it. Closed before the reader, so
                // that the reader's Dispose unloads the SDK and the next
                // test's reader loads its own.
                using (var sim = new SimulatedReader(Path.Combine(Path.GetDirectoryName(Path.GetFullPath(s_scenarios)), "libtermb.so"))) {
                    Expect(sim.PlaceCard(0) == 0, "card 0 not laid on");
                    reader.StartDetection();
                    // Generous: with the collector never idle, a loaded
                    // machine can take long for each card.
                    lock (cards) {
                        for (int card = 0; card < 3; ++card) {
                            if (card > 0) Expect(sim.PlaceCard(card) == 0, "card " + card + " not laid on");
                            DateTime deadline = DateTime.UtcNow.AddSeconds(30);
                            while (cards.Count <= card && DateTime.UtcNow < deadline) Monitor.Wait(cards, 200);
                        }
                    }
                    reader.StopDetection();
                }
            }
        } finally {
            Volatile.Write(ref collecting, false);
            collector.Join();
        }
        string got = string.Join(", ", cards.Select(c => c.Type + " " + c.Name));
        Expect(got == "Resident \u738b\u5c0f\u7ea2, PermanentResidence SAMPLE ALEX, HmtResidence \u9648\u5927\u6587",
               "cards: " + got);
        Expect(cards.All(c => c.Photo != null && c.Fingerprint != null), "a card without photo or fingerprint");
        Expect(!onMainThread, "the event came on the main thread");
    }

    static void DisposeDuringDetection()
    {
        // The same card laid on every 500 ms: one event per poll.
        string scenario = Path.Combine(s_work, "every-poll.json");
        File.WriteAllText(scenario, File.ReadAllText(Path.Combine(s_scenarios, "resident-card.json"))
            .Replace("\"reader\": 0", "\"reader\": {\"timeline\": [{\"card\": 0, \"ms\": 250}, {\"card\": null, \"ms\": 250}], \"loop\": true}"));
        Use(scenario);
        var reader = new IdCardReader();
        int events = 0;
        bool inHandler = false;
        bool disposeInHandlerRefused = false;
        var handlerRunning = new ManualResetEvent(false);
        reader.CardRead += (sender, e) => {
            Volatile.Write(ref inHandler, true);
            try {
                reader.Dispose();
            } catch (InvalidOperationException) {
                disposeInHandlerRefused = true;
            }
            Interlocked.Increment(ref events);
            handlerRunning.Set();
            Thread.Sleep(200); // Dispose comes while the handler still runs
            Volatile.Write(ref inHandler, false);
        };
        reader.StartDetection();
        Expect(handlerRunning.WaitOne(10000), "no event");
        var disposer = new Thread(reader.Dispose);
        disposer.Start();
        Expect(disposer.Join(10000), "Dispose did not return");
        int after = Volatile.Read(ref events);
        Expect(!Volatile.Read(ref inHandler), "the handler still ran after Dispose returned");
        Thread.Sleep(1200); // two more polls' time
        Expect(Volatile.Read(ref events) == after, "an event after Dispose");
        Expect(disposeInHandlerRefused, "Dispose inside the handler was not refused");
    }
}

// The simulated reader's control API, from the SDK library that the reader
// loads (the same file, so the same instance), for as long as the object lives.
sealed class SimulatedReader : IDisposable
{
    [DllImport("libc.so.6")] static extern IntPtr dlopen(string file, int mode);
    [DllImport("libc.so.6")] static extern IntPtr dlsym(IntPtr handle, string name);
    [DllImport("libc.so.6")] static extern int dlclose(IntPtr handle);
    [UnmanagedFunctionPointer(CallingConvention.Cdecl)] delegate int PlaceCardFn(int index);
    const int RtldNow = 2;

    readonly IntPtr m_handle;
    readonly PlaceCardFn m_placeCard;

    public SimulatedReader(string file)
    {
        m_handle = dlopen(file, RtldNow);
        if (m_handle == IntPtr.Zero) throw new InvalidOperationException("cannot load " + file);
        IntPtr placeCard = dlsym(m_handle, "simPlaceCard");
        if (placeCard == IntPtr.Zero) throw new InvalidOperationException("no simPlaceCard in " + file);
        m_placeCard = Marshal.GetDelegateForFunctionPointer<PlaceCardFn>(placeCard);
    }

    public int PlaceCard(int index) => m_placeCard(index);

    public void Dispose() => dlclose(m_handle);
}
