"""idcard serve over HTTP, as a page or a local program meets it: every
endpoint and status, the Host and Origin checks (a refused request makes
no reader call: the library's log stays as it was), the preflight, the
limits, and the event stream.

    python3 serve_test.py BIN_DIR [--wine WINE_RUN]

With --wine the Windows build (idcard.exe under Wine) answers the main
cases: status, read and the event stream.
"""
import base64
import json
import os
import re
import socket
import subprocess
import sys
import tempfile
import threading
import time
import unittest

import serve_support
from serve_support import (PMS, EventStream, Serve, delayed_three_cards, idcard_read_json, png_size,
                           scenario_path, tool_command, wait_until)

ARGS = sys.argv[1:]
serve_support.BIN = ARGS[0]
serve_support.WINE = WINE = ARGS[ARGS.index("--wine") + 1] if "--wine" in ARGS else None
del sys.argv[1:]


class ServeTestCase(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.serves = []

    def tearDown(self):
        for serve in self.serves:
            status = serve.stop()
            err = serve.stderr()
            serve.err.close()
            # A clean stop on SIGTERM, and no sanitizer report on the way.
            self.assertNotIn("Sanitizer", err)
            if not serve_support.WINE:
                self.assertEqual(0, status, err[-2000:])
        self.dir.cleanup()

    def serve(self, scenario, *args):
        serve = Serve(self.dir.name, scenario, *args)
        self.serves.append(serve)
        return serve


class Endpoints(ServeTestCase):
    def test_status_read_and_the_card_as_idcard_read_gives_it(self):
        serve = self.serve(scenario_path("resident-card.json"), "--allow-origin", PMS)
        status, _, body = serve.request("GET", "/v1/status")
        self.assertEqual(200, status)
        self.assertEqual("ready", body["reader"]["state"])
        self.assertTrue(body["reader"]["simulated"])
        self.assertEqual((False, 0), (body["detecting"], body["listeners"]))
        self.assertTrue(body["version"])

        expected = idcard_read_json(scenario_path("resident-card.json"))
        # Twice: the card still lying on the reader is read again.
        for _ in range(2):
            status, response, card = serve.request("POST", "/v1/read", body=b"")
            self.assertEqual(200, status)
            self.assertEqual("no-store", response.getheader("Cache-Control"))
            for key in ("card_type", "card_kind", "table", "fields", "checks"):
                self.assertEqual(expected[key], card[key], key)
            png = base64.b64decode(card["photo"]["png"])
            self.assertEqual((card["photo"]["width"], card["photo"]["height"]), png_size(png))
            self.assertIsNone(card["fingerprint"])  # not without --fingerprint
        # Nothing personal on standard error: names, ID numbers, photo bytes.
        err = serve.stderr()
        for secret in (expected["fields"]["name"], expected["fields"]["id_number"], card["photo"]["png"][:40]):
            self.assertNotIn(secret, err)
        self.assertIn("POST /v1/read 200 origin -", err)

    def test_fingerprint_only_with_the_option(self):
        serve = self.serve(scenario_path("resident-card.json"), "--fingerprint")
        status, _, card = serve.request("POST", "/v1/read", body=b"")
        self.assertEqual(200, status)
        data = base64.b64decode(card["fingerprint"]["base64"])
        self.assertEqual(card["fingerprint"]["bytes"], len(data))
        self.assertGreater(len(data), 0)

    def test_errors(self):
        serve = self.serve(scenario_path("empty-reader.json"))
        cases = [
            # method, path, status, error code
            ("POST", "/v1/read", 404, "no_card"),
            ("GET", "/v1/read", 405, "method_not_allowed"),
            ("POST", "/v1/status", 405, "method_not_allowed"),
            ("DELETE", "/v1/events", 405, "method_not_allowed"),
            ("GET", "/v2/read", 404, "not_found"),
        ]
        for method, path, code, error in cases:
            with self.subTest(method=method, path=path):
                status, response, body = serve.request(method, path, body=b"" if method != "GET" else None)
                self.assertEqual((code, error), (status, body["error"]))
                self.assertTrue(body["message"])
                if code == 405:
                    self.assertIn("OPTIONS", response.getheader("Allow"))

    def test_demo_page_is_self_contained(self):
        serve = self.serve(scenario_path("empty-reader.json"))
        status, response, page = serve.request("GET", "/")
        self.assertEqual(200, status)
        self.assertTrue(response.getheader("Content-Type").startswith("text/html"))
        self.assertIn("default-src 'none'", response.getheader("Content-Security-Policy"))
        text = page.decode("utf-8")
        self.assertNotIn("/*FIELD_TABLES*/", text)
        self.assertIsNone(re.search(r"(src|href)=[\"']?(https?:)?//", text), "an outside resource")

    def test_a_port_not_its_own_ends_it_with_the_tools_sentence(self):
        env = dict(os.environ, TERMB_SIM_SCENARIO=scenario_path("resident-card.json"),
                   EL_LOG=os.path.join(self.dir.name, "el.log"))

        def second_serve(port):
            out = subprocess.run(tool_command() + ["serve", "--port", str(port)], env=env,
                                 capture_output=True, timeout=60)
            self.assertEqual(5, out.returncode, out.stderr)
            self.assertIn(b"could not listen on 127.0.0.1 port %d" % port, out.stderr)

        # Taken by another program, also by one that would share it.
        for share in (False, True):
            with self.subTest(share=share), socket.socket() as taken:
                if share and hasattr(socket, "SO_REUSEPORT"):
                    taken.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEPORT, 1)
                taken.bind(("127.0.0.1", 0))
                taken.listen()
                second_serve(taken.getsockname()[1])
        # Taken by a serve: a second one cannot bind beside it, and nothing
        # else can either.
        first = self.serve(scenario_path("resident-card.json"))
        second_serve(first.port)
        if hasattr(socket, "SO_REUSEPORT"):
            with socket.socket() as beside:
                beside.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEPORT, 1)
                self.assertRaises(OSError, beside.bind, ("127.0.0.1", first.port))
        self.assertEqual(200, first.request("GET", "/v1/status")[0])

    def test_bad_origins_end_it_with_status_64(self):
        env = dict(os.environ, TERMB_SIM_SCENARIO=scenario_path("resident-card.json"),
                   EL_LOG=os.path.join(self.dir.name, "el.log"))
        for origin in ("https://pms.example/", "pms.example", "null", "https://pms.example/desk",
                       "https://pms.example,", "https://pms.example,null", ",https://pms.example"):
            with self.subTest(origin=origin):
                out = subprocess.run(tool_command() + ["serve", "--allow-origin", origin], env=env,
                                     capture_output=True, timeout=60)
                self.assertEqual(64, out.returncode)


class ReaderHealth(ServeTestCase):
    """A reader that is not there at the start, or goes away later: serve
    serves anyway, says so, tries again every 2 s and finds it back."""

    def scenario(self, name, timeline, starts_at_poll=False):
        with open(scenario_path("three-cards.json"), encoding="utf-8") as f:
            scenario = json.load(f)
        scenario["reader"] = {"timeline": timeline, "startsAtPoll": starts_at_poll}
        path = os.path.join(self.dir.name, name)
        with open(path, "w", encoding="utf-8") as f:
            json.dump(scenario, f, ensure_ascii=False)
        return path, scenario

    def test_serves_without_a_reader_and_finds_it_when_it_comes(self):
        path, scenario = self.scenario("later.json", [{"unplugged": True, "ms": 4000}, {"card": 0, "ms": 0}])
        serve = self.serve(path)
        self.assertIn("the reader is not ready", serve.stderr())
        _, _, status = serve.request("GET", "/v1/status")
        self.assertEqual("port_not_opened", status["reader"]["state"])
        self.assertIn("port could not be opened", status["reader"]["message"])
        status, _, body = serve.request("POST", "/v1/read", body=b"")
        self.assertEqual((503, "reader_not_ready"), (status, body["error"]))
        self.assertTrue(wait_until(lambda: serve.request("GET", "/v1/status")[2]["reader"]["state"] == "ready", 15))
        status, _, card = serve.request("POST", "/v1/read", body=b"")
        self.assertEqual((200, scenario["cards"][0]["name"]), (status, card["fields"]["name"]))

    def test_a_reader_that_goes_away_is_told_and_found_back(self):
        # From the first poll: a card, an empty reader, the reader gone for
        # 8 s, then back with another card lying on it.
        path, scenario = self.scenario("unplugged.json", [
            {"card": 0, "ms": 1000}, {"card": None, "ms": 500}, {"unplugged": True, "ms": 8000},
            {"card": 1, "ms": 0}], starts_at_poll=True)
        serve = self.serve(path)
        stream = EventStream(serve)
        try:
            self.assertEqual(200, stream.status())
            self.assertEqual(1, len(stream.wait_for(1)))
            unplugged_by = time.monotonic() + 1.5
            with stream.lock:
                stream.lock.wait_for(lambda: any(n == "reader" and d["state"] == "port_not_opened"
                                                 for n, d in stream.events), 30)
            self.assertLess(time.monotonic() - unplugged_by, 15, "the reader gone noticed late")
            self.assertEqual("port_not_opened", serve.request("GET", "/v1/status")[2]["reader"]["state"])
            cards = stream.wait_for(2, timeout=30)
            self.assertEqual([c["name"] for c in scenario["cards"][:2]], [c["fields"]["name"] for c in cards])
            # The card lying on the reader is not told again by the next
            # checks (each one reopens the port: one more line in the log).
            def opened():
                with open(serve.log, encoding="utf-8", errors="replace") as f:
                    return f.read().count("InitCommExt success")
            before = opened()
            self.assertTrue(wait_until(lambda: opened() > before + 1, 20))
            events = [(name, data["state"] if name == "reader" else data["fields"]["name"])
                      for name, data in stream.events]
            self.assertEqual([("card", scenario["cards"][0]["name"]), ("reader", "port_not_opened"),
                              ("reader", "ready"), ("card", scenario["cards"][1]["name"])], events)
            self.assertEqual(None, [d for n, d in stream.events if n == "reader"][-1]["message"])
        finally:
            stream.close()

    def test_watch_tells_a_reader_gone_and_back_once_each(self):
        path, scenario = self.scenario("watched.json", [
            {"card": 0, "ms": 500}, {"unplugged": True, "ms": 6000}, {"card": 1, "ms": 0}], starts_at_poll=True)
        env = dict(os.environ, TERMB_SIM_SCENARIO=path, EL_LOG=os.path.join(self.dir.name, "watch.log"))
        out = subprocess.run(tool_command() + ["watch", "--json", "--count", "2", "--timeout", "40"], env=env,
                             capture_output=True, timeout=90)
        self.assertEqual(0, out.returncode, out.stderr)
        names = [json.loads(line)["fields"]["name"] for line in out.stdout.decode("utf-8").splitlines()]
        self.assertEqual([c["name"] for c in scenario["cards"][:2]], names)
        err = out.stderr.decode("utf-8", "replace")
        self.assertEqual(1, err.count("idcard: the reader has gone: "), err)
        self.assertIn("port could not be opened", err)
        self.assertEqual(1, err.count("idcard: the reader is back; watching for cards again."), err)


class Security(ServeTestCase):
    def setUp(self):
        super().setUp()
        self.s = self.serve(scenario_path("resident-card.json"), "--allow-origin", PMS)

    def assertRefusedWithoutReading(self, expected_status, request):
        before = self.s.log_size()
        status = request()
        self.assertEqual(expected_status, status)
        self.assertEqual(before, self.s.log_size(), "the reader was called")

    def test_host_must_name_the_loopback_with_this_port(self):
        port = self.s.port
        for host in ["evil.test:%d" % port, "127.0.0.1", "localhost", "127.0.0.1:%d" % (port + 1),
                     "localhost.evil.test:%d" % port, "127.0.0.2:%d" % port, "0.0.0.0:%d" % port, ""]:
            with self.subTest(host=host):
                self.assertRefusedWithoutReading(
                    403, lambda: self.s.request("POST", "/v1/read", body=b"", host=host)[0])
        # No Host, and two of them.
        request = b"POST /v1/read HTTP/1.1\r\nContent-Length: 0\r\n\r\n"
        self.assertRefusedWithoutReading(403, lambda: self.s.raw(request))
        request = ("POST /v1/read HTTP/1.1\r\nHost: %s\r\nHost: evil.test\r\nContent-Length: 0\r\n\r\n"
                   % self.s.host).encode()
        self.assertRefusedWithoutReading(403, lambda: self.s.raw(request))
        for host in ["localhost:%d" % port, "LOCALHOST:%d" % port, "[::1]:%d" % port]:
            with self.subTest(host=host):
                self.assertEqual(200, self.s.request("GET", "/v1/status", host=host)[0])

    def test_origin_must_be_on_the_list_whole(self):
        for origin in ["https://pms.example.evil.test", "http://pms.example", "https://pms.example:8443",
                       "null", "https://evil.test", "https://pms.exampl", "https://sub.pms.example",
                       "https://pms.example/", "HTTPS://PMS.EXAMPLE", "http://127.0.0.1:%d" % (self.s.port + 1)]:
            with self.subTest(origin=origin):
                def read():
                    status, response, body = self.s.request("POST", "/v1/read", {"Origin": origin}, b"")
                    self.assertIsNone(response.getheader("Access-Control-Allow-Origin"))
                    self.assertEqual("origin_not_allowed", body["error"])
                    return status
                self.assertRefusedWithoutReading(403, read)
        request = ("POST /v1/read HTTP/1.1\r\nHost: %s\r\nOrigin: %s\r\nOrigin: https://evil.test\r\n"
                   "Content-Length: 0\r\n\r\n" % (self.s.host, PMS)).encode()
        self.assertRefusedWithoutReading(403, lambda: self.s.raw(request))

        for origin in [PMS, "http://127.0.0.1:%d" % self.s.port, "http://localhost:%d" % self.s.port]:
            with self.subTest(allowed=origin):
                status, response, _ = self.s.request("POST", "/v1/read", {"Origin": origin}, b"")
                self.assertEqual(200, status)
                self.assertEqual(origin, response.getheader("Access-Control-Allow-Origin"))
                self.assertEqual("Origin", response.getheader("Vary"))

    def test_a_comma_separated_list_allows_each_of_its_origins(self):
        # One --allow-origin with a list (as the installer's Run entry gives it), beside another.
        serve = self.serve(scenario_path("resident-card.json"), "--allow-origin",
                           "https://a.example,HTTPS://B.example:8443", "--allow-origin", PMS)
        for origin, code in [("https://a.example", 200), ("https://b.example:8443", 200), (PMS, 200),
                             ("https://a.example,https://b.example:8443", 403), ("https://c.example", 403)]:
            with self.subTest(origin=origin):
                self.assertEqual(code, serve.request("POST", "/v1/read", {"Origin": origin}, b"")[0])

    def test_preflight(self):
        cases = [
            # request headers, status, Access-Control-Allow-Private-Network
            ({"Origin": PMS, "Access-Control-Request-Method": "POST",
              "Access-Control-Request-Private-Network": "true"}, 204, "true"),
            ({"Origin": PMS, "Access-Control-Request-Method": "POST"}, 204, None),
            ({"Origin": "https://evil.test", "Access-Control-Request-Method": "POST",
              "Access-Control-Request-Private-Network": "true"}, 403, None),
        ]
        for headers, code, private in cases:
            with self.subTest(headers=headers):
                before = self.s.log_size()
                status, response, _ = self.s.request("OPTIONS", "/v1/read", headers)
                self.assertEqual(code, status)
                self.assertEqual(private, response.getheader("Access-Control-Allow-Private-Network"))
                if code == 204:
                    self.assertEqual(PMS, response.getheader("Access-Control-Allow-Origin"))
                    self.assertIn("POST", response.getheader("Access-Control-Allow-Methods"))
                self.assertEqual(before, self.s.log_size())

    def test_limits(self):
        host = "Host: %s\r\n" % self.s.host
        one_long = "POST /v1/read HTTP/1.1\r\n%sX-Long: %s\r\nContent-Length: 0\r\n\r\n" % (host, "a" * 9000)
        many = "POST /v1/read HTTP/1.1\r\n%s%sContent-Length: 0\r\n\r\n" % (
            host, "".join("X-Part-%d: %s\r\n" % (i, "b" * 1000) for i in range(9)))
        long_target = "POST /v1/read?%s HTTP/1.1\r\n%sContent-Length: 0\r\n\r\n" % ("c" * 9000, host)
        body = "POST /v1/read HTTP/1.1\r\n%sContent-Length: 1025\r\n\r\n%s" % (host, "d" * 1025)
        chunked = "POST /v1/read HTTP/1.1\r\n%sTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n" % host
        two_lengths = "POST /v1/read HTTP/1.1\r\n%sContent-Length: 0\r\nContent-Length: 3\r\n\r\nabc" % host
        for name, request, codes in [("one header line over 8 KiB", one_long, (400, 431)),
                                     ("headers over 8 KiB in all", many, (431,)),
                                     ("request line over 8 KiB", long_target, (414,)),
                                     ("body over 1 KiB", body, (413,)),
                                     ("body of no stated length", chunked, (411,)),
                                     ("differing Content-Length headers", two_lengths, (400,))]:
            with self.subTest(name):
                before = self.s.log_size()
                self.assertIn(self.s.raw(request.encode()), codes)
                self.assertEqual(before, self.s.log_size())
        # At the limit itself, still served.
        self.assertEqual(200, self.s.request("POST", "/v1/read", body=b"e" * 1024)[0])

    def test_a_silent_client_blocks_nobody_and_is_closed(self):
        with socket.create_connection(("127.0.0.1", self.s.port), timeout=30) as silent:
            started = time.monotonic()
            self.assertEqual(200, self.s.request("POST", "/v1/read", body=b"", timeout=5)[0])
            self.assertEqual(b"", silent.recv(100))  # closed by the service
            self.assertLess(time.monotonic() - started, 20)


    def test_an_incomplete_request_never_reads_the_card(self):
        head = "POST /v1/read HTTP/1.1\r\nHost: %s\r\nContent-Length: 10\r\n\r\nabc" % self.s.host
        before = self.s.log_size()
        # Three bytes of ten, then silence: closed at the deadline, unanswered.
        started = time.monotonic()
        with socket.create_connection(("127.0.0.1", self.s.port), timeout=20) as s:
            s.sendall(head.encode())
            self.assertEqual(b"", s.recv(100000))
        self.assertLess(time.monotonic() - started, 10)
        # Three bytes of ten, then the client closes.
        with socket.create_connection(("127.0.0.1", self.s.port), timeout=20) as s:
            s.sendall(head.encode())
        # Both would have read by now; the same request whole does read.
        time.sleep(1)
        self.assertEqual(before, self.s.log_size(), "the reader was called")
        status, _, card = self.s.request("POST", "/v1/read", body=b"0123456789")
        self.assertEqual(200, status)
        self.assertIn("fields", card)
        self.assertGreater(self.s.log_size(), before)

    def test_slow_clients_block_nobody_and_are_closed(self):
        # 100 clients sending their head a byte every half second.
        slow = [socket.create_connection(("127.0.0.1", self.s.port), timeout=30) for _ in range(100)]
        head = ("GET /v1/status HTTP/1.1\r\nHost: %s\r\nX-Slow: %s\r\n\r\n" % (self.s.host, "s" * 40)).encode()
        closed = set()
        stop = threading.Event()

        def trickle():
            for i in range(len(head)):
                for n, s in enumerate(slow):
                    if n not in closed:
                        try:
                            s.sendall(head[i:i + 1])
                        except OSError:
                            closed.add(n)
                if stop.wait(0.5):
                    return

        sender = threading.Thread(target=trickle, daemon=True)
        sender.start()
        try:
            time.sleep(1)
            for _ in range(3):
                started = time.monotonic()
                self.assertEqual(200, self.s.request("POST", "/v1/read", body=b"", timeout=10)[0])
                self.assertLess(time.monotonic() - started, 1.0)
            # None of them gets more than a few seconds for its head.
            for s in slow:
                try:
                    self.assertEqual(b"", s.recv(100))
                except ConnectionResetError:
                    pass
        finally:
            stop.set()
            sender.join(timeout=30)
            for s in slow:
                s.close()


class Events(ServeTestCase):
    def test_three_cards_reach_the_listener_and_detection_follows_the_listeners(self):
        path, scenario = delayed_three_cards(self.dir.name, 3000 if WINE else 1200)
        serve = self.serve(path, "--allow-origin", PMS)
        stream = EventStream(serve, origin=PMS)
        try:
            self.assertEqual(200, stream.status())
            self.assertIn(b"Access-Control-Allow-Origin: " + PMS.encode(), stream.head)
            self.assertIn(b"Content-Type: text/event-stream", stream.head)
            self.assertTrue(wait_until(lambda: serve.request("GET", "/v1/status")[2]["detecting"], 10))
            self.assertEqual(1, serve.request("GET", "/v1/status")[2]["listeners"])
            cards = stream.wait_for(3)
            self.assertEqual([c["name"] for c in scenario["cards"]], [c["fields"]["name"] for c in cards])
            self.assertEqual([1, 2, 3], [c["card_type"] for c in cards])
            self.assertTrue(all(c["photo"] for c in cards))
        finally:
            stream.close()
        # The last listener gone (seen at the next keep-alive comment at the
        # latest), detection stops.
        self.assertTrue(wait_until(lambda: not serve.request("GET", "/v1/status")[2]["detecting"], 20))
        self.assertEqual(0, serve.request("GET", "/v1/status")[2]["listeners"])

    def test_seventeenth_listener_is_turned_away_and_a_closed_one_frees_its_slot_at_once(self):
        serve = self.serve(scenario_path("empty-reader.json"), "--allow-origin", PMS)
        # Listeners without an Origin take 4 slots at most; pages get the rest.
        programs = [EventStream(serve) for _ in range(5)]
        pages = [EventStream(serve, origin=PMS) for _ in range(12)]
        streams = programs + pages
        try:
            # They connect at once: which of them is turned away is by chance.
            self.assertEqual([200] * 4 + [503], sorted(s.status() for s in programs))
            self.assertEqual([200] * 12, [s.status() for s in pages])
            extra = EventStream(serve, origin=PMS)
            self.assertEqual(503, extra.status())
            extra.close()
            self.assertEqual(200, serve.request("GET", "/v1/status")[0])
            # Listeners that leave are noticed without an event or the
            # 15 s keep-alive (within a second; a sanitizer build is slower).
            started = time.monotonic()
            for s in streams:
                s.close()
            streams = []
            self.assertTrue(wait_until(lambda: serve.request("GET", "/v1/status")[2]["listeners"] == 0, 10))
            self.assertLess(time.monotonic() - started, 5)
            streams = [EventStream(serve, origin=PMS)]
            self.assertEqual(200, streams[0].status())
        finally:
            for s in streams:
                s.close()

    def test_a_listener_that_stops_reading_holds_up_no_one(self):
        # Cards come and go every 440 ms, out of step with the 500 ms poll
        # (in step, every poll could fall between two cards); one listener
        # reads nothing at all.
        path = os.path.join(self.dir.name, "busy.json")
        with open(scenario_path("resident-card.json"), encoding="utf-8") as f:
            scenario = json.load(f)
        scenario["reader"] = {"timeline": [{"card": 0, "ms": 330}, {"card": None, "ms": 110}], "loop": True}
        with open(path, "w", encoding="utf-8") as f:
            json.dump(scenario, f, ensure_ascii=False)
        serve = self.serve(path)
        stalled = socket.socket()
        stalled.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
        stalled.connect(("127.0.0.1", serve.port))
        stalled.sendall(("GET /v1/events HTTP/1.1\r\nHost: %s\r\n\r\n" % serve.host).encode())
        reading = EventStream(serve)
        try:
            # Over 12 s the stalled one fills its buffers (and is cut off once
            # they are full); the other keeps getting cards, and reads answer.
            got = []
            for _ in range(12):
                time.sleep(1)
                got.append(len(reading.wait_for(0)))
                # A read may fall between two cards: answered either way, in time.
                self.assertIn(serve.request("POST", "/v1/read", body=b"", timeout=5)[0], (200, 404))
            self.assertGreaterEqual(got[-1], 8, got)
            self.assertGreaterEqual(got[-1] - got[5], 3, got)
        finally:
            reading.close()
            stalled.close()


if __name__ == "__main__":
    if WINE:
        # Under Wine: the main cases, the same client.
        suite = unittest.TestSuite()
        loader = unittest.defaultTestLoader
        suite.addTest(Endpoints("test_status_read_and_the_card_as_idcard_read_gives_it"))
        suite.addTest(Events("test_three_cards_reach_the_listener_and_detection_follows_the_listeners"))
        suite.addTest(Security("test_origin_must_be_on_the_list_whole"))
        suite.addTest(Security("test_an_incomplete_request_never_reads_the_card"))
        suite.addTest(Endpoints("test_a_port_not_its_own_ends_it_with_the_tools_sentence"))
        suite.addTest(ReaderHealth("test_a_reader_that_goes_away_is_told_and_found_back"))
        result = unittest.TextTestRunner(verbosity=2).run(suite)
        sys.exit(0 if result.wasSuccessful() else 1)
    unittest.main(verbosity=2)
