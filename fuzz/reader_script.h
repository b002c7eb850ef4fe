// One input of the reader-script target, played against recogn's exports
// with the simulated SDK behind them.
//
// The input is a scenario for the SDK (JSON text, see termb/README.md), then
// a NUL, then a script: a run of steps, each one byte (taken modulo the
// number of steps) followed by its arguments; numbers are little-endian and
// anything past the end of the input reads as 0. With no NUL the whole input
// is the scenario and a fixed script plays it: init, read, every field, the
// photo, the fingerprint, one detection poll, deinit.
//
//   0 init                 1 deinit               2 read
//   3 field   u8 i: index i % 21 - 1, or when i >= 128 an i32 index
//   4 every field (-1 to 19, INT_MIN, INT_MAX)
//   5 photo                6 fingerprint
//   7 detect  u8 m, i32 userData: one poll of background detection, with
//             the checking callback (no callback when m is odd), then stop
//   8 text    u8 entry, u8 m, ...: the SDK's text entry point writes
//             m%4 = 0: u8 n, n bytes   1: u8 n, u8 c: n times c
//             2: its real folder, then u8 n, n bytes (for GetTempDir)
//             3: u8 n: its real folder without its last n bytes
//   9 result  u8 entry, u8 m, ...: forced int result of an entry point,
//             m%4 = 0: i8   1: i32   2: INT_MIN   3: INT_MAX
//  10 clear   u8 entry: its overrides removed (past the list: all of them)
//  11 zp.bmp  u8 m, ...: in the SDK's folder, m%3 = 0: u16 n, n bytes;
//  12 FP.DAT            1: removed; 2: a folder of that name
//  13 place   i8 card: simPlaceCard
//  14 clock   u16 ms: simSetClock
//  15 FP grows u8 m, u16 n: the fingerprint size query, then FP.DAT
//     or      rewritten with n bytes (m odd: n bytes more than it held),
//     shrinks then the copy into a block of the size told
//  16 age     u8 m, u8 s: zp.bmp (m even) or FP.DAT last written s % 16
//             seconds earlier than it was
//
// At most 64 steps are played. Every run ends deinitialised with the SDK
// reset and the sandbox's SDK folders removed, so no run sees another's state.
#ifndef FUZZ_READER_SCRIPT_H
#define FUZZ_READER_SCRIPT_H

#include <string_view>

namespace fuzz {

void PlayReaderScript(std::string_view input);

}  // namespace fuzz

#endif
