// The Java binding in a real runtime, against the native build and the
// simulated reader: the example cards, photo and fingerprint, errors, and
// detection under System.gc() pressure and while being closed.
//
//   java -cp jna.jar:CLASSES -Djna.library.path=BIN BindingTest SCENARIO_DIR CARDS_TSV WORK_DIR
import com.sun.jna.Function;
import com.sun.jna.Library;
import com.sun.jna.Native;
import com.sun.jna.NativeLibrary;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Map;
import java.util.concurrent.CountDownLatch;
import java.util.concurrent.TimeUnit;
import java.util.concurrent.atomic.AtomicBoolean;
import java.util.concurrent.atomic.AtomicInteger;
import java.util.stream.Collectors;
import recogn.IdCardReader;
import recogn.IdCardReader.Card;
import recogn.IdCardReader.CardType;
import recogn.IdCardReader.Checks;
import recogn.IdCardReader.RecognException;

public class BindingTest {
    interface LibC extends Library {
        LibC INSTANCE = Native.load("c", LibC.class);
        int setenv(String name, String value, int overwrite);
    }

    interface Body {
        void run() throws Exception;
    }

    static Path scenarios, cards, work;
    static int passed, failed;

    public static void main(String[] args) {
        if (args[0].equals("no-library")) {
            noLibrary(args[1]);
            return;
        }
        scenarios = Paths.get(args[0]);
        cards = Paths.get(args[1]);
        work = Paths.get(args[2]);
        run("each example card read into the typed object", BindingTest::cardsOfEachType);
        run("photo as a BMP of the file's pixels, fingerprint as the file", BindingTest::photoAndFingerprint);
        run("errors: no library, no card, two readers, closed, read while detecting", BindingTest::errors);
        run("three cards through the listener under System.gc()", BindingTest::detectionUnderCollection);
        run("close while a listener runs: returns, no card follows", BindingTest::closeDuringDetection);
        System.out.println(passed + " passed, " + failed + " failed");
        System.exit(failed == 0 ? 0 : 1);
    }

    static void run(String name, Body body) {
        int before = failed;
        try {
            body.run();
        } catch (Throwable e) {
            fail(name + ": " + e);
            e.printStackTrace(System.out);
        }
        if (failed == before) {
            ++passed;
            System.out.println("ok    " + name);
        } else {
            System.out.println("FAIL  " + name);
        }
    }

    static void fail(String what) {
        ++failed;
        System.out.println("      " + what);
    }

    static void expect(boolean ok, String what) {
        if (!ok) fail(what);
    }

    // The SDK reads it each time the library initialises; Java cannot set its own environment.
    static void use(Path scenario) {
        LibC.INSTANCE.setenv("TERMB_SIM_SCENARIO", scenarios.resolve(scenario).toString(), 1);
    }

    static Card readOne(String scenario) {
        use(Paths.get(scenario));
        try (IdCardReader reader = new IdCardReader()) {
            return reader.read();
        }
    }

    // PERMANENT_RESIDENCE -> PermanentResidence, as the table names the types.
    static String typeName(CardType type) {
        return Arrays.stream(type.name().split("_"))
                .map(w -> w.charAt(0) + w.substring(1).toLowerCase())
                .collect(Collectors.joining());
    }

    static void cardsOfEachType() throws Exception {
        Map<String, List<String[]>> table = new LinkedHashMap<>();
        for (String line : Files.readAllLines(cards, StandardCharsets.UTF_8)) {
            if (line.isEmpty() || line.startsWith("#")) continue;
            String[] row = line.split("\t", -1);
            table.computeIfAbsent(row[0], k -> new ArrayList<>()).add(row);
        }
        for (Map.Entry<String, List<String[]>> entry : table.entrySet()) {
            Card card = readOne(entry.getKey());
            if (card == null) {
                fail(entry.getKey() + ": no card");
                continue;
            }
            for (String[] row : entry.getValue()) {
                Object value = row[1].startsWith("Checks.")
                        ? Checks.class.getMethod(Character.toLowerCase(row[1].charAt(7)) + row[1].substring(8)).invoke(card.getChecks())
                        : Card.class.getMethod("get" + row[1]).invoke(card);
                String got = value == null ? "-" : value instanceof CardType ? typeName((CardType) value) : value.toString();
                expect(got.equals(row[2]), entry.getKey() + " " + row[1] + ": '" + got + "', expected '" + row[2] + "'");
            }
            if (card.getType() == CardType.PERMANENT_RESIDENCE) {
                expect(Arrays.equals(card.getCardKindBytes(), IdCardReader.TableB.cardKindGbk()), entry.getKey() + ": card-kind bytes");
            } else {
                expect(card.getCardKindBytes() == null, entry.getKey() + ": card-kind bytes on table A");
            }
        }
    }

    static int le32(byte[] b, int at) {
        return (b[at] & 0xFF) | (b[at + 1] & 0xFF) << 8 | (b[at + 2] & 0xFF) << 16 | (b[at + 3] & 0xFF) << 24;
    }

    static void photoAndFingerprint() throws Exception {
        use(Paths.get("resident-card.json"));
        // The simulated SDK's own folder under TMPDIR, where it writes both files (and removes
        // them when the library deinitialises).
        String tmp = System.getenv("TMPDIR") == null ? "/tmp" : System.getenv("TMPDIR");
        Path sdkDir = Paths.get(tmp, "termb-sim-" + ProcessHandle.current().pid());
        Card card;
        byte[] zp, fp;
        try (IdCardReader reader = new IdCardReader()) {
            card = reader.read();
            zp = Files.readAllBytes(sdkDir.resolve("zp.bmp"));
            fp = Files.readAllBytes(sdkDir.resolve("FP.DAT"));
        }
        byte[] bmp = card.getPhoto();
        expect(bmp[0] == 'B' && bmp[1] == 'M', "photo: no BMP signature");
        expect(le32(bmp, 2) == bmp.length, "photo: file size field " + le32(bmp, 2) + " of " + bmp.length);
        expect(le32(bmp, 18) == 102 && le32(bmp, 22) == 126, "photo: " + le32(bmp, 18) + " x " + le32(bmp, 22));
        expect(bmp[28] == 24, "photo: " + bmp[28] + " bits per pixel");
        // Rows of 102 pixels pad to 308 bytes; bottom-up like the SDK's file.
        int offset = le32(bmp, 10);
        expect(bmp.length - offset == 308 * 126, "photo: " + (bmp.length - offset) + " bytes of pixels");
        expect(Arrays.equals(Arrays.copyOfRange(bmp, offset, bmp.length), Arrays.copyOfRange(zp, le32(zp, 10), zp.length)),
                "photo: pixels differ from zp.bmp");
        expect(Arrays.equals(card.getFingerprint(), fp), "fingerprint differs from FP.DAT (" + card.getFingerprint().length + " bytes)");
    }

    static void throwsOf(Class<? extends Exception> type, Runnable action, String what) {
        try {
            action.run();
            fail(what + ": no " + type.getSimpleName());
        } catch (Exception e) {
            expect(type.isInstance(e), what + ": " + e);
        }
    }

    // Run in a JVM of its own, where recogn is nowhere: the exception says where it was looked for.
    static void noLibrary(String folder) {
        try {
            new IdCardReader().close();
            System.out.println("FAIL  a reader without the library");
            System.exit(1);
        } catch (RecognException e) {
            boolean ok = e.getMessage().contains(System.mapLibraryName("recogn")) && e.getMessage().contains(folder);
            System.out.println((ok ? "ok    " : "FAIL  ") + "no library: " + e.getMessage());
            System.exit(ok ? 0 : 1);
        }
    }

    static void errors() throws Exception {
        // The reason: recogn's own error line, and the log that holds it.
        use(Paths.get("port-fails.json"));
        String log = Paths.get(System.getenv("EL_LOG")).toString();
        try {
            new IdCardReader().close();
            fail("port that does not open: no RecognException");
        } catch (RecognException e) {
            expect(e.getMessage().contains("(IdCardReader::Init) InitCommExt failed") && e.getMessage().contains(log),
                    "port that does not open: " + e.getMessage());
        }
        // A scenario that cannot be used: the SDK's reason is in the log, recogn's line in the exception.
        Path bad = work.resolve("not-json.json");
        Files.write(bad, "{".getBytes(StandardCharsets.UTF_8));
        use(bad.toAbsolutePath());
        try {
            new IdCardReader().close();
            fail("unusable scenario: no RecognException");
        } catch (RecognException e) {
            expect(e.getMessage().contains("InitCommExt failed"), "unusable scenario: " + e.getMessage());
        }
        expect(readOne("empty-reader.json") == null, "empty reader gave a card");

        use(Paths.get("resident-card.json"));
        IdCardReader reader = new IdCardReader();
        throwsOf(IllegalStateException.class, IdCardReader::new, "second reader");
        reader.startDetection();
        throwsOf(IllegalStateException.class, reader::startDetection, "second start");
        throwsOf(IllegalStateException.class, reader::read, "read while detecting");
        reader.stopDetection();
        reader.close();
        reader.close();
        throwsOf(IllegalStateException.class, reader::read, "read after close");
        try (IdCardReader again = new IdCardReader()) {
            expect(again.read() != null, "no card after a new reader");
        }
    }

    static void detectionUnderCollection() throws Exception {
        use(Paths.get("three-cards.json"));
        List<Card> got = new ArrayList<>();
        Thread main = Thread.currentThread();
        AtomicBoolean onMain = new AtomicBoolean();
        // The library's thread, as the JVM knows it: attached once for all cards, not once each
        // (each attach and detach waits for a collector that never rests).
        List<Thread> threads = new ArrayList<>();
        AtomicBoolean collecting = new AtomicBoolean(true);
        // A full collection after every millisecond's rest: with no rest at
        // all, a JVM with many collector threads stops the world so nearly
        // always that no thread gets anywhere, attached once or not.
        Thread collector = new Thread(() -> {
            try {
                while (collecting.get()) {
                    System.gc();
                    Thread.sleep(1);
                }
            } catch (InterruptedException e) {
                Thread.currentThread().interrupt();
            }
        });
        collector.start();
        try (IdCardReader reader = new IdCardReader()) {
            reader.addCardListener(card -> {
                synchronized (got) {
                    got.add(card);
                    if (!threads.contains(Thread.currentThread())) threads.add(Thread.currentThread());
                    onMain.compareAndSet(false, Thread.currentThread() == main);
                    got.notifyAll();
                }
            });
            // Each card is laid on through the simulated reader's control
            // API once the one before has come through: on a loaded machine
            // the scenario's own timeline can take a card off before a poll
            // has seen it. Closed before the reader, so that the reader's
            // close unloads the SDK and the next test's reader loads its own.
            NativeLibrary sdk = NativeLibrary.getInstance("termb");
            try {
                Function placeCard = sdk.getFunction("simPlaceCard");
                expect(placeCard.invokeInt(new Object[] {0}) == 0, "card 0 not laid on");
                reader.startDetection();
                // Generous: with the collector never idle, a loaded machine
                // has taken over 15 s for the three.
                synchronized (got) {
                    for (int card = 0; card < 3; ++card) {
                        if (card > 0) expect(placeCard.invokeInt(new Object[] {card}) == 0, "card " + card + " not laid on");
                        long deadline = System.nanoTime() + TimeUnit.SECONDS.toNanos(30);
                        while (got.size() <= card && System.nanoTime() < deadline) got.wait(200);
                    }
                }
                reader.stopDetection();
            } finally {
                sdk.close();
            }
        } finally {
            collecting.set(false);
            collector.join();
        }
        String seen = got.stream().map(c -> typeName(c.getType()) + " " + c.getName()).collect(Collectors.joining(", "));
        expect(seen.equals("Resident \u738b\u5c0f\u7ea2, PermanentResidence SAMPLE ALEX, HmtResidence \u9648\u5927\u6587"), "cards: " + seen);
        expect(got.stream().allMatch(c -> c.getPhoto() != null && c.getFingerprint() != null), "a card without photo or fingerprint");
        expect(!onMain.get(), "the listener ran on the main thread");
        expect(threads.size() == 1, "the listener ran on " + threads.size() + " threads: " + threads);
        // Detached when the library's thread ended: gone from the JVM.
        for (Thread thread : threads) {
            thread.join(10000);
            expect(!thread.isAlive(), "the library's thread is still attached after detection stopped");
        }
    }

    static void closeDuringDetection() throws Exception {
        // The same card laid on every 500 ms: one card per poll.
        Path scenario = work.resolve("every-poll.json");
        String text = new String(Files.readAllBytes(scenarios.resolve("resident-card.json")), StandardCharsets.UTF_8);
        Files.write(scenario, text.replace("\"reader\": 0",
                "\"reader\": {\"timeline\": [{\"card\": 0, \"ms\": 250}, {\"card\": null, \"ms\": 250}], \"loop\": true}")
                .getBytes(StandardCharsets.UTF_8));
        use(scenario.toAbsolutePath());
        IdCardReader reader = new IdCardReader();
        AtomicInteger events = new AtomicInteger();
        AtomicBoolean inListener = new AtomicBoolean();
        AtomicBoolean closeRefused = new AtomicBoolean();
        CountDownLatch running = new CountDownLatch(1);
        reader.addCardListener(card -> {
            inListener.set(true);
            try {
                reader.close();
            } catch (IllegalStateException e) {
                closeRefused.set(true);
            }
            events.incrementAndGet();
            running.countDown();
            try {
                Thread.sleep(200); // close comes while the listener still runs
            } catch (InterruptedException e) {
                Thread.currentThread().interrupt();
            }
            inListener.set(false);
        });
        reader.startDetection();
        expect(running.await(10, TimeUnit.SECONDS), "no card");
        Thread closer = new Thread(reader::close);
        closer.start();
        closer.join(10000);
        expect(!closer.isAlive(), "close did not return");
        int after = events.get();
        expect(!inListener.get(), "the listener still ran after close returned");
        Thread.sleep(1200); // two more polls' time
        expect(events.get() == after, "a card after close");
        expect(closeRefused.get(), "close inside the listener was not refused");
    }
}
