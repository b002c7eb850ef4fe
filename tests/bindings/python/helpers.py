"""What the tests share. The run script sets RECOGN_TEST_BIN (the build's
bin folder: the library and the scenarios), RECOGN_TEST_PACKAGE (where the
package must come from), EL_LOG and TMPDIR."""
import contextlib
import ctypes
import os
import subprocess
import sys

BIN = os.environ["RECOGN_TEST_BIN"]
SCENARIOS = os.path.join(BIN, "scenarios")


@contextlib.contextmanager
def simulated_sdk():
    """The simulated SDK's control API: the same file recogn loads, so the
    same instance. Let go of it before the reader closes, so that the close
    unloads the SDK and the next reader loads a fresh one."""
    sdk = ctypes.CDLL(os.path.join(BIN, "libtermb.so"))
    sdk.simPlaceCard.argtypes = [ctypes.c_int]
    sdk.simPlaceCard.restype = ctypes.c_int
    try:
        yield sdk
    finally:
        import _ctypes

        _ctypes.dlclose(sdk._handle)


def python(code, env=None, cwd=None):
    """Runs code in a Python of its own (this interpreter), with these
    changes to the environment (None removes a name)."""
    environment = dict(os.environ)
    for name, value in (env or {}).items():
        if value is None:
            environment.pop(name, None)
        else:
            environment[name] = value
    return subprocess.run([sys.executable, "-c", code], env=environment, cwd=cwd, capture_output=True,
                          text=True, timeout=60)
