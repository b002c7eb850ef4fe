/* Control API of the simulated reader SDK, for tests and demos only.
 * The recogn library never calls these. All are caller-cleans C functions.
 *
 * The simulator holds a scenario (JSON, see termb/README.md): cards, which
 * card lies on the reader over time, result overrides, per-call delays and
 * the temporary directory. It is read when the SDK is loaded, from the file
 * named by TERMB_SIM_SCENARIO, else termb-sim.json beside the SDK library,
 * else a built-in default with one type-1 card lying on the reader.
 *
 * In peer mode (TERMB_SIM_PEER, termb/README.md) these act on the copy they
 * are called in: in the process the variable names, on the reader that the
 * other processes' copies forward their SDK calls to. */
#ifndef TERMB_SIM_H
#define TERMB_SIM_H

#ifdef _WIN32
#define TERMB_SIM_CALL __cdecl
#define TERMB_SIM_EXPORT __declspec(dllexport)
#else
#define TERMB_SIM_CALL
#define TERMB_SIM_EXPORT __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Back to the scenario as loaded: overrides, delays and call log cleared,
 * the timeline restarted, card placement state as at load. */
TERMB_SIM_EXPORT void TERMB_SIM_CALL simReset(void);

/* Replaces the scenario by the given JSON text (UTF-8) and resets as
 * simReset does. 0 on success; -1 when the text does not parse or does not
 * describe a scenario, leaving the previous one in force. */
TERMB_SIM_EXPORT int TERMB_SIM_CALL simLoadScenario(const char* json);

/* Lays card number index (0-based, into the scenario's cards) on the reader
 * as a new placement, so the next Authenticate succeeds once. -1 takes the
 * card off the reader. Stops the scenario's timeline. 0, or -1 for a bad
 * index. */
TERMB_SIM_EXPORT int TERMB_SIM_CALL simPlaceCard(int index);

/* From now on the int entry point `entry` (for example "Authenticate",
 * "Read_Content", "getCardType", "InitCommExt") returns value, whatever the
 * card. For the text getters and GetTempDir/GetSAMID the int is their return
 * value only. 0, or -1 for an unknown name. */
TERMB_SIM_EXPORT int TERMB_SIM_CALL simSetResult(const char* entry, int value);

/* From now on the text entry point `entry` (getName ... getPassNum,
 * GetSAMID, GetTempDir) copies exactly len raw bytes into the caller's
 * buffer (at most the buffer's size), with no NUL added: a len of 128 fills
 * a 128-byte buffer with no terminator. The bytes are passed as they are,
 * with no code-page conversion. 0, or -1 for an unknown name. */
TERMB_SIM_EXPORT int TERMB_SIM_CALL simSetText(const char* entry, const char* bytes, int len);

/* Removes the overrides (result and text) of one entry point; null removes
 * all of them. */
TERMB_SIM_EXPORT void TERMB_SIM_CALL simClearOverride(const char* entry);

/* Every later call of `entry` first sleeps ms milliseconds (0 removes it). */
TERMB_SIM_EXPORT int TERMB_SIM_CALL simSetDelay(const char* entry, int ms);

/* The calls made to the 41 SDK entry points since the last reset or clear,
 * in order, one per line ending in '\n'. A call with an int argument shows
 * it in parentheses: "Read_Content(2)", "getName(128)", "GetTempDir(128)";
 * others show their name alone: "Authenticate", "GetSAMID". Copies at most
 * size-1 bytes plus a NUL into buf (buf may be null) and returns the length
 * of the whole log text without its NUL. */
TERMB_SIM_EXPORT int TERMB_SIM_CALL simGetCallLog(char* buf, int size);
TERMB_SIM_EXPORT void TERMB_SIM_CALL simClearCallLog(void);

/* The temporary directory the SDK reports, with its trailing separator.
 * Same contract as simGetCallLog. */
TERMB_SIM_EXPORT int TERMB_SIM_CALL simGetTempDir(char* buf, int size);

/* How often the port is open: InitCommExt calls that succeeded minus
 * CloseComm calls. */
TERMB_SIM_EXPORT int TERMB_SIM_CALL simPortOpenCount(void);

/* Added for timeline tests and for finding out why a scenario was not
 * taken. */

/* Stops the timeline's clock at ms milliseconds after the reset (or load),
 * so the card lying on the reader is the one of that moment; later calls
 * may move it anywhere. -1 lets the clock run on in real time from where it
 * stands. 0, or -1 for any other negative ms. */
TERMB_SIM_EXPORT int TERMB_SIM_CALL simSetClock(int ms);

/* Added for tests of a reader that goes away and comes back. */

/* 1 unplugs the reader, 0 plugs it in again. While it is gone the port does
 * not open (InitCommExt and InitComm return -1), Authenticate returns 0,
 * Read_Content and ReadContent -1, GetSAMID/GetSAMIDEx 0 with an empty
 * text, Reset_SAM and GetSAMStatus 0, whatever card lies on it; a port
 * opened before answers again once it is back, and the card lying there is
 * a new placement. Each call made meanwhile has " [unplugged]" at the end
 * of its call-log line. The timeline's unplugged steps unplug it too; 0
 * does not plug in a reader that the timeline says is gone. simReset plugs
 * it in. 0, or -1 for any other value. */
TERMB_SIM_EXPORT int TERMB_SIM_CALL simSetUnplugged(int unplugged);

/* Where the scenario in force came from: "default", "env <path>" (named by
 * TERMB_SIM_SCENARIO), "file <path>" (termb-sim.json beside the library),
 * "simLoadScenario", or "none" when the file at load could not be used (no
 * cards, and the port does not open). Same contract as simGetCallLog. */
TERMB_SIM_EXPORT int TERMB_SIM_CALL simGetScenarioSource(char* buf, int size);

/* Why the last scenario file or text was refused (empty when none was):
 * the file and what is wrong with it, for instance "/tmp/s.json is not a
 * valid scenario: cards[0].sexCode: expected an integer" or "... is not
 * valid JSON: line 3, column 16: unexpected '}'; expected string literal".
 * Same contract as simGetCallLog. */
TERMB_SIM_EXPORT int TERMB_SIM_CALL simGetLastError(char* buf, int size);

#ifdef __cplusplus
}
#endif

#endif
