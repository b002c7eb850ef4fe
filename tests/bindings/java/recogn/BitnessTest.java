// Which library file is of the JVM's bitness, without loading one: the
// bitness each kind of header gives, the choice between a folder and its
// x86 / x64 subfolder, and the sentence when only the other bitness is there.
//
//   java -cp jna.jar:classes recogn.BitnessTest WORK_DIR
package recogn;

import java.io.File;
import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.util.Arrays;
import java.util.Collections;
import java.util.Objects;

public final class BitnessTest {
    private static int passed, failed;

    private static void expect(Object got, Object expected, String what) {
        if (Objects.equals(got, expected)) {
            ++passed;
        } else {
            ++failed;
            System.out.println("FAIL  " + what + ": " + got + ", expected " + expected);
        }
    }

    // The DOS header's e_lfanew (0x3C) at the PE signature and Machine; the ELF class byte.
    private static byte[] pe(int machine) {
        byte[] head = new byte[0x40 + 24];
        head[0] = 'M';
        head[1] = 'Z';
        head[0x3C] = 0x40;
        head[0x40] = 'P';
        head[0x41] = 'E';
        head[0x44] = (byte) machine;
        head[0x45] = (byte) (machine >> 8);
        return head;
    }

    private static byte[] elf(int klass) {
        byte[] head = new byte[64];
        head[0] = 0x7F;
        head[1] = 'E';
        head[2] = 'L';
        head[3] = 'F';
        head[4] = (byte) klass;
        return head;
    }

    public static void main(String[] args) throws IOException {
        File dir = new File(args[0], "bitness");
        Files.createDirectories(dir.toPath());
        Object[][] headers = { // what, bytes, bitness
            {"PE i386", pe(0x14C), 32}, {"PE x64", pe(0x8664), 64}, {"PE arm64", pe(0xAA64), 0},
            {"ELF 32", elf(1), 32}, {"ELF 64", elf(2), 64}, {"MZ cut short", new byte[] {'M', 'Z', 0}, 0},
            {"text", "INPUT(-lrecogn)\n".getBytes(StandardCharsets.US_ASCII), 0},
        };
        File header = new File(dir, "header");
        for (Object[] row : headers) {
            Files.write(header.toPath(), (byte[]) row[1]);
            expect(IdCardReader.LibraryFile.bits(header), row[2], (String) row[0]);
        }

        Object[][] layouts = { // the folders holding recogn.dll with its bitness, the JVM's, the one chosen
            {new String[] {"top:64", "x64:64"}, 64, "top"},
            {new String[] {"top:32", "x64:64"}, 64, "x64"},
            {new String[] {"top:64", "x86:32"}, 32, "x86"},
            {new String[] {"x86:32", "x64:64"}, 32, "x86"},
            {new String[] {"x86:32", "x64:64"}, 64, "x64"},
            {new String[] {"top:32"}, 64, null},
        };
        int n = 0;
        for (Object[] layout : layouts) {
            File program = new File(dir, "program" + ++n);
            for (String entry : (String[]) layout[0]) {
                String[] parts = entry.split(":");
                File folder = parts[0].equals("top") ? program : new File(program, parts[0]);
                Files.createDirectories(folder.toPath());
                Files.write(new File(folder, "recogn.dll").toPath(), pe(parts[1].equals("64") ? 0x8664 : 0x14C));
            }
            int bits = (Integer) layout[1];
            String where = (String) layout[2];
            StringBuilder other = new StringBuilder();
            File chosen = IdCardReader.LibraryFile.choose(Collections.singletonList(program), "recogn.dll", bits, other);
            String what = Arrays.toString((String[]) layout[0]) + " in a " + bits + "-bit JVM";
            expect(chosen, where == null ? null : new File(where.equals("top") ? program : new File(program, where), "recogn.dll"), what);
            expect(other.toString(), where != null ? "" : new File(program, "recogn.dll") + " is a 32-bit library and this JVM is "
                    + "64-bit: copy the win64 package's bin files (recogn.dll, el.dll, with the SDK) into "
                    + new File(program, "x64") + ", or run the program with a 32-bit JVM", what + ": the other bitness");
        }
        System.out.println(passed + " passed, " + failed + " failed");
        System.exit(failed == 0 ? 0 : 1);
    }
}
