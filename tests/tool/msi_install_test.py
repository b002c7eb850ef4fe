"""The desk installer as IT staff push it, under Wine in a prefix of its own:
a silent install with the bridge at login, the installed tool run (doctor
from bin\\, read from the simulator folder, the bridge from the Run entry's
own command line), an upgrade in place to a newer package without
properties (one product, the newer version, settings and logs kept), the
older package refused then, a removal that leaves the prefix as it was, and then an install without the
option (no Run entry), turned on by an upgrade that gives it and kept by
the next one.

    python3 msi_install_test.py SOURCE_DIR BUILD32 BUILD64 WORK_DIR VERSION
"""
import os
import re
import shutil
import socket
import subprocess
import sys
import tempfile
import time
import unittest
import urllib.error
import urllib.request

SOURCE_DIR, BUILD32, BUILD64, WORK_DIR, VERSION = sys.argv[1:6]
del sys.argv[1:]
major, minor, patch = (int(part) for part in VERSION.split("."))
NEWER, NEWEST = ("%d.%d.%d" % (major, minor, patch + n) for n in (1, 2))

PREFIX = os.path.join(WORK_DIR, "prefix")
INSTALLED = os.path.join(PREFIX, "drive_c", "Program Files (x86)", "recogn")
WIN_INSTALLED = "C:\\Program Files (x86)\\recogn"
RUN_KEY = "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Run"
RUN_VALUE = "recogn idcard serve"
SETTINGS_KEY = "HKLM\\Software\\recogn"
UNINSTALL_KEY = "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall"

ENV = dict(os.environ, WINEPREFIX=PREFIX, WINEARCH="win64", WINEDEBUG="-all", LANG="zh_CN.UTF-8",
           LC_ALL="zh_CN.UTF-8",
           # No .desktop files in the user's home for the Start-menu entry.
           WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d")

# What Wine itself changes on an msiexec run, package or not: the display
# devices that its desktop process registers on each start (the Video,
# DeviceClasses and Hardware keys, the service counter, the desktop's
# temporary parameters), and the empty
# top keys of the installer's product registry, which stay after the last
# product goes (as on Windows); and the installer's package cache
# C:\windows\Installer, made at the first install, which stays empty (on
# Windows it is always there). Everything else must come and go with the
# package.
WINE_OWN_FILES = {"windows/Installer"}
WINE_OWN_KEYS = re.compile(
    r"^\[HKEY_LOCAL_MACHINE\\(Hardware\\DEVICEMAP\\VIDEO|System\\CurrentControlSet\\(Control\\(Video|DeviceClasses"
    r"|Class|ServiceCurrent)|Hardware Profiles\\Current\\System(\\CurrentControlSet(\\Control(\\Video)?)?)?))[]\\]"
    r"|^\[HKEY_LOCAL_MACHINE\\Software\\Classes\\Installer(\\(Features|Products|UpgradeCodes))?\]$"
    r"|^\[HKEY_CURRENT_USER\\Software\\Wine\\Temporary System Parameters[]\\]",
    re.IGNORECASE)


def wine(*args, check=True, env=None, timeout=300):
    # Output to files, not pipes: a process that Wine starts on the way (a
    # service) may keep a pipe open long after the program has ended.
    with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
        run = subprocess.run(["wine"] + list(args), env=env or ENV, stdin=subprocess.DEVNULL, stdout=out,
                             stderr=err, timeout=timeout)
        out.seek(0)
        err.seek(0)
        run.stdout, run.stderr = out.read(), err.read()
    if check and run.returncode != 0:
        raise AssertionError("wine %s: status %d\n%s\n%s" % (" ".join(args), run.returncode,
                             run.stdout.decode("utf-8", "replace"), run.stderr.decode("utf-8", "replace")))
    return run


def msiexec(*args):
    wine("msiexec", *args)


def windows_path(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def reg_value(key, name, view="32"):
    """A value as reg query shows it (32-bit view: the package is 32-bit), or None."""
    run = wine("reg", "query", key, "/v", name, "/reg:" + view, check=False)
    if run.returncode != 0:
        return None
    found = re.search(r"^\s+%s\s+REG_\w+ *(.*?)\r?$" % re.escape(name), run.stdout.decode("utf-8", "replace"),
                      re.MULTILINE)
    return found.group(1) if found else None


def registry():
    """Every key and value name of HKLM and HKCU, with the value, as lines."""
    lines = set()
    for hive in ("HKLM", "HKCU"):
        out = os.path.join(WORK_DIR, "export.reg")
        wine("reg", "export", hive, windows_path(out), "/y")
        with open(out, "rb") as f:
            text = f.read().decode("utf-16")
        key = ""
        for line in text.replace("\\\r\n", "").splitlines():
            if line.startswith("["):
                key = line
                lines.add(key)
            elif line and not line.startswith("Windows Registry"):
                lines.add(key + " " + line)
            if WINE_OWN_KEYS.search(key):
                lines.discard(key + " " + line)
                lines.discard(key)
    return lines


def files(root=os.path.join(PREFIX, "drive_c")):
    """Every file and folder of drive C (or of ROOT), as paths relative to it."""
    found = set()
    for folder, dirs, names in os.walk(root):
        for name in dirs + names:
            rel = os.path.relpath(os.path.join(folder, name), root).replace(os.sep, "/")
            if rel not in WINE_OWN_FILES:
                found.add(rel)
    return found


def snapshot():
    return files(), registry()


def products():
    """The installed products named recogn: {product code key: version}."""
    run = wine("reg", "query", UNINSTALL_KEY, "/s", "/reg:32")
    found = {}
    for block in run.stdout.decode("utf-8", "replace").split("\r\n\r\n"):
        if re.search(r"DisplayName\s+REG_SZ\s+recogn\s*$", block, re.MULTILINE):
            version = re.search(r"DisplayVersion\s+REG_SZ\s+(\S+)", block)
            found[block.strip().splitlines()[0]] = version.group(1) if version else None
    return found


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def command_line_arguments(line):
    """A Run entry's command line split as Windows programs split theirs."""
    return [part.replace('"', "") for part in re.findall(r'(?:"[^"]*"|[^\s"])+', line)]


class MsiInstall(unittest.TestCase):
    maxDiff = None

    @classmethod
    def setUpClass(cls):
        shutil.rmtree(WORK_DIR, ignore_errors=True)
        os.makedirs(WORK_DIR)
        packages = os.path.join(WORK_DIR, "packages")
        # The newer ones by a run of their own, as a later release is made:
        # what an upgrade shares with the installed version must not depend
        # on the run.
        for versions in ([VERSION], [NEWER, NEWEST]):
            subprocess.run([os.path.join(SOURCE_DIR, "packaging", "msi", "build-msi"), BUILD32, BUILD64, packages]
                           + versions, check=True, stdout=subprocess.DEVNULL)
        cls.msi = windows_path(os.path.join(packages, "recogn-%s.msi" % VERSION))
        cls.newer = windows_path(os.path.join(packages, "recogn-%s.msi" % NEWER))
        cls.newest = windows_path(os.path.join(packages, "recogn-%s.msi" % NEWEST))
        subprocess.run(["wineboot", "-i"], env=ENV, check=True, capture_output=True, timeout=300)
        subprocess.run(["wineserver", "-w"], env=ENV, check=True, timeout=300)
        # One wineserver for the whole run, so that each program starts quickly.
        subprocess.run(["wineserver", "-p"], env=ENV, check=True, stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wine("cmd", "/c", "exit")  # the prefix's services started, before the first listing

    @classmethod
    def tearDownClass(cls):
        subprocess.run(["wineserver", "-k"], env=ENV, check=False)

    def assertSnapshotIs(self, before):
        after = snapshot()
        for what, was, now in (("file", before[0], after[0]), ("registry entry", before[1], after[1])):
            self.assertEqual([], sorted(now - was), "%ss left behind" % what)
            self.assertEqual([], sorted(was - now), "%ss taken away" % what)

    def test_install_upgrade_and_remove(self):
        # A desk's Run key holds other programs' entries; they stay. (Left
        # empty, the key itself would go with ours: the installer removes a
        # key that it leaves empty.)
        wine("reg", "add", RUN_KEY, "/v", "other program", "/d", "C:\\other.exe", "/reg:32")
        before = snapshot()
        port = free_port()
        origins = "https://pms.example,https://desk.example:8443"

        # Installed with the bridge at login.
        msiexec("/i", self.msi, "/qn", "SERVE_AT_LOGIN=1", "SERVE_PORT=%d" % port, "SERVE_ORIGINS=" + origins)
        expected_run = '"%s\\bin\\idcardw.exe" serve --port %d --allow-origin "%s"' % (WIN_INSTALLED, port, origins)
        self.assertEqual(expected_run, reg_value(RUN_KEY, RUN_VALUE))
        for name in ("bin/idcard.exe", "bin/idcardw.exe", "bin/recogn.dll", "bin/x64/recogn.dll",
                     "bin/x64/recogn_helper.exe", "bin/x64/recogn_helper64.exe", "lib/recogn.lib", "lib/x64/recogn.lib",
                     "include/recogn.h", "USAGE.txt", "simulator/termb.dll", "simulator/scenarios/three-cards.json",
                     "bindings/dotnet/Recogn.cs"):
            self.assertTrue(os.path.isfile(os.path.join(INSTALLED, name)), name)
        sdks = [path for path in files() if path.lower().endswith("/termb.dll") and "recogn" in path]
        self.assertEqual(["Program Files (x86)/recogn/simulator/termb.dll"], sdks)
        self.assertTrue([path for path in files() if path.endswith("/Programs/recogn/idcard doctor.lnk")])

        # The installed tool: bin\ has no SDK (the desk adds the vendor's),
        # the simulator folder reads a card; the 64-bit doctor finds its own.
        doctor = wine(WIN_INSTALLED + "\\bin\\idcard.exe", "doctor", check=False)
        self.assertEqual(2, doctor.returncode)
        out = doctor.stdout.decode("utf-8", "replace")
        self.assertIn("recogn %s, %s\\bin\\recogn.dll" % (VERSION, WIN_INSTALLED), out)
        self.assertIn("%s\\bin\\termb.dll is missing" % WIN_INSTALLED, out)
        doctor64 = wine(WIN_INSTALLED + "\\bin\\x64\\idcard.exe", "doctor", check=False)
        self.assertIn("%s\\bin\\x64\\recogn.dll" % WIN_INSTALLED, doctor64.stdout.decode("utf-8", "replace"))
        scenario = WIN_INSTALLED + "\\simulator\\scenarios\\resident-card.json"
        read = wine(WIN_INSTALLED + "\\simulator\\idcard.exe", "read", env=dict(ENV, TERMB_SIM_SCENARIO=scenario))
        self.assertIn("李四", read.stdout.decode("utf-8"))

        # The Run entry's command line starts the bridge with the given port
        # and lets both origins in.
        bridge = subprocess.Popen(["wine"] + command_line_arguments(expected_run), env=ENV,
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            for origin, allowed in (("https://desk.example:8443", True), ("https://pms.example", True),
                                    ("https://other.example", False)):
                self.assertEqual(allowed, self.bridge_allows(port, origin), origin)
        finally:
            bridge.kill()
            bridge.wait()
        logs = {}
        for name in ("bin/el.log", "simulator/el.log"):
            with open(os.path.join(INSTALLED, name), "rb") as f:
                logs[name] = f.read()
            self.assertTrue(logs[name], name)
        installed_files = files(INSTALLED)

        # The newer package, without properties: in place, settings and logs kept.
        msiexec("/i", self.newer, "/qn")
        self.assertEqual([NEWER], list(products().values()))
        self.assertEqual(NEWER, reg_value(SETTINGS_KEY, "Version"))
        self.assertEqual(expected_run, reg_value(RUN_KEY, RUN_VALUE))
        self.assertEqual(installed_files, files(INSTALLED))
        for name, text in logs.items():
            with open(os.path.join(INSTALLED, name), "rb") as f:
                self.assertTrue(f.read().startswith(text), name)

        # The older package is refused now, and changes nothing.
        self.assertNotEqual(0, wine("msiexec", "/i", self.msi, "/qn", check=False).returncode)
        self.assertEqual([NEWER], list(products().values()))
        self.assertEqual(installed_files, files(INSTALLED))

        # Removed: nothing left, the logs in the installed folders included.
        msiexec("/x", self.newer, "/qn")
        self.assertEqual({}, products())
        self.assertSnapshotIs(before)

        # Without the option no Run entry; an upgrade that gives it adds it
        # (with no --allow-origin when no origins were ever given), and the
        # next upgrade, without properties, finds the product and keeps it.
        msiexec("/i", self.msi, "/qn")
        self.assertIsNone(reg_value(RUN_KEY, RUN_VALUE))
        self.assertEqual("24810", reg_value(SETTINGS_KEY, "ServePort"))
        msiexec("/i", self.newer, "/qn", "SERVE_AT_LOGIN=1", "SERVE_PORT=%d" % port)
        self.assertEqual('"%s\\bin\\idcardw.exe" serve --port %d' % (WIN_INSTALLED, port),
                         reg_value(RUN_KEY, RUN_VALUE))
        msiexec("/i", self.newest, "/qn")
        self.assertEqual([NEWEST], list(products().values()))
        self.assertEqual('"%s\\bin\\idcardw.exe" serve --port %d' % (WIN_INSTALLED, port),
                         reg_value(RUN_KEY, RUN_VALUE))
        msiexec("/x", self.newest, "/qn")
        self.assertSnapshotIs(before)

    def bridge_allows(self, port, origin):
        """Whether the bridge on PORT lets a page of ORIGIN read its status; waits for it to listen."""
        request = urllib.request.Request("http://127.0.0.1:%d/v1/status" % port, headers={"Origin": origin})
        deadline = time.monotonic() + 60
        while True:
            try:
                with urllib.request.urlopen(request, timeout=10) as response:
                    return response.headers.get("Access-Control-Allow-Origin") == origin
            except urllib.error.HTTPError as e:
                return not e.code == 403
            except OSError:
                if time.monotonic() > deadline:
                    raise
                time.sleep(0.5)


if __name__ == "__main__":
    unittest.main()
