"""What the tests and measurements of idcard serve share: a serve process
on a free port with its own log, HTTP requests with any Host, a listener
on the event stream, the example scenarios."""
import base64
import http.client
import json
import os
import re
import signal
import socket
import struct
import subprocess
import threading
import time

BIN = None   # the build's bin folder: set by the caller
WINE = None  # the Wine runner, for the Windows build

PMS = "https://pms.example"


def scenario_path(name):
    return os.path.join(BIN, "scenarios", name)


def delayed_three_cards(folder, lead_ms, card_ms=None):
    """The three-card scenario with an empty reader first, so that a slow
    starter (Wine, a browser) is listening before the first card is laid;
    card_ms: how long each card lies, when longer than the scenario says."""
    with open(scenario_path("three-cards.json"), encoding="utf-8") as f:
        scenario = json.load(f)
    timeline = scenario["reader"]["timeline"]
    for step in timeline:
        if card_ms and step["card"] is not None:
            step["ms"] = card_ms
    timeline.insert(0, {"card": None, "ms": lead_ms})
    path = os.path.join(folder, "three-cards-later.json")
    with open(path, "w", encoding="utf-8") as f:
        json.dump(scenario, f, ensure_ascii=False)
    return path, scenario


def tool_command():
    if WINE:
        return [WINE, os.path.join(BIN, "idcard.exe")]
    return [os.path.join(BIN, "idcard")]


class Serve:
    """One `idcard serve` on a free port, with its own log."""

    def __init__(self, folder, scenario, *args):
        self.log = os.path.join(folder, "el-%d.log" % time.monotonic_ns())
        env = dict(os.environ, TERMB_SIM_SCENARIO=scenario, EL_LOG=self.log)
        self.err = open(os.path.join(folder, "serve-%d.err" % time.monotonic_ns()), "w+b")
        self.process = subprocess.Popen(tool_command() + ["serve", "--port", "0"] + list(args),
                                        env=env, stdout=subprocess.PIPE, stderr=self.err)
        line = self.process.stdout.readline().decode("utf-8", "replace")
        found = re.search(r"http://127\.0\.0\.1:(\d+)/", line)
        if not found:
            self.process.kill()
            raise AssertionError("serve did not start: %r %r" % (line, self.stderr()))
        self.port = int(found.group(1))
        self.host = "127.0.0.1:%d" % self.port

    def stderr(self):
        self.err.flush()
        self.err.seek(0)
        return self.err.read().decode("utf-8", "replace")

    def log_size(self):
        return os.path.getsize(self.log) if os.path.exists(self.log) else 0

    def stop(self):
        """Stops it as a service manager would (SIGTERM); its exit status."""
        if self.process.poll() is None:
            if WINE:
                self.process.kill()
            else:
                self.process.send_signal(signal.SIGTERM)
            try:
                self.process.wait(timeout=20)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self.process.stdout.close()
        self.err.flush()
        return self.process.returncode

    def request(self, method, path, headers=None, body=None, host=None, timeout=30):
        """(status, headers, parsed JSON or raw bytes)."""
        connection = http.client.HTTPConnection("127.0.0.1", self.port, timeout=timeout)
        try:
            connection.putrequest(method, path, skip_host=True, skip_accept_encoding=True)
            connection.putheader("Host", host if host is not None else self.host)
            for name, value in (headers or {}).items():
                connection.putheader(name, value)
            if body is not None:
                connection.putheader("Content-Length", str(len(body)))
            connection.endheaders(body)
            response = connection.getresponse()
            data = response.read()
            kind = response.getheader("Content-Type", "")
            value = json.loads(data) if kind.startswith("application/json") else data
            return response.status, response, value
        finally:
            connection.close()

    def raw(self, data, timeout=10):
        """Sends bytes as they are; the status of the answer, or None when
        the connection was closed without one."""
        with socket.create_connection(("127.0.0.1", self.port), timeout=timeout) as s:
            s.sendall(data)
            answer = b""
            try:
                while b"\r\n" not in answer:
                    chunk = s.recv(4096)
                    if not chunk:
                        break
                    answer += chunk
            except ConnectionResetError:
                pass
        found = re.match(rb"HTTP/1\.[01] (\d{3})", answer)
        return int(found.group(1)) if found else None


class EventStream:
    """A listener on /v1/events, reading on a thread of its own."""

    def __init__(self, serve, origin=None):
        self.socket = socket.create_connection(("127.0.0.1", serve.port), timeout=30)
        request = "GET /v1/events HTTP/1.1\r\nHost: %s\r\nAccept: text/event-stream\r\n" % serve.host
        if origin:
            request += "Origin: %s\r\n" % origin
        self.socket.sendall((request + "\r\n").encode())
        self.buffer = b""
        self.head = b""
        self.events = []
        self.closed = False
        self.lock = threading.Condition()
        self.thread = threading.Thread(target=self._read, daemon=True)
        self.thread.start()

    def _read(self):
        try:
            while True:
                chunk = self.socket.recv(65536)
                if not chunk:
                    break
                with self.lock:
                    self.buffer += chunk
                    if not self.head and b"\r\n\r\n" in self.buffer:
                        self.head, self.buffer = self.buffer.split(b"\r\n\r\n", 1)
                    self._parse()
                    self.lock.notify_all()
        except OSError:
            pass
        with self.lock:
            self.closed = True
            self.lock.notify_all()

    def _parse(self):
        # Chunked transfer: strip the chunk lines; events end with a blank line.
        text = re.sub(rb"\r\n[0-9a-fA-F]+\r\n", b"", b"\r\n" + self.buffer)
        self.raw_text = text
        blocks = text.split(b"\n\n")
        self.events = []
        for block in blocks[:-1]:
            name, data = None, None
            for line in block.split(b"\n"):
                if line.startswith(b"event: "):
                    name = line[7:].decode()
                elif line.startswith(b"data: "):
                    data = json.loads(line[6:])
            if name:
                self.events.append((name, data))

    def status(self):
        with self.lock:
            self.lock.wait_for(lambda: self.head or self.closed, timeout=30)
            found = re.match(rb"HTTP/1\.1 (\d{3})", self.head)
            return int(found.group(1)) if found else None

    def wait_for(self, count, timeout=30):
        with self.lock:
            self.lock.wait_for(lambda: len([e for e in self.events if e[0] == "card"]) >= count
                               or self.closed, timeout=timeout)
            return [data for name, data in self.events if name == "card"]

    def close(self):
        try:
            self.socket.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass
        self.socket.close()
        self.thread.join(timeout=10)


def png_size(data):
    """(width, height) of a PNG file, checking its signature."""
    assert data[:8] == b"\x89PNG\r\n\x1a\n", data[:8]
    return struct.unpack(">II", data[16:24])


def idcard_read_json(scenario):
    env = dict(os.environ, TERMB_SIM_SCENARIO=scenario, EL_LOG="-")
    out = subprocess.run(tool_command() + ["read", "--json"], env=env, capture_output=True, timeout=60)
    return json.loads(out.stdout)


def wait_until(condition, timeout):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if condition():
            return True
        time.sleep(0.1)
    return condition()


