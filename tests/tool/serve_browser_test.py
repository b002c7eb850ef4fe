"""idcard serve from a real browser (Debian's chromium, headless): a page
on an allowed loopback origin reads a card with fetch and gets the three
cards of the three-card scenario through EventSource; the same page from an
origin not on the list gets nothing and the reader is not called. Keeps a
screenshot of the demo page with a card on it.

    python3 serve_browser_test.py BIN_DIR SCREENSHOT_PNG
"""
import http.server
import json
import os
import sys
import tempfile
import threading
import time
import unittest

import serve_support
from headless_chromium import Chromium
from serve_support import Serve, delayed_three_cards, scenario_path, wait_until

serve_support.BIN = sys.argv[1]
SCREENSHOT = sys.argv[2]
del sys.argv[1:]

HERE = os.path.dirname(os.path.abspath(__file__))
PAGE = os.path.join(HERE, "serve_browser_page.html")
HOSTILE_PAGE = os.path.join(HERE, "serve_browser_hostile_page.html")


class PageServer:
    """The front-desk page, served from a loopback port of its own."""

    def __init__(self, page=PAGE):
        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                with open(page, "rb") as f:
                    body = f.read()
                self.send_response(200)
                self.send_header("Content-Type", "text/html; charset=utf-8")
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)

            def log_message(self, *args):
                pass

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.origin = "http://127.0.0.1:%d" % self.server.server_port
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    def url(self, bridge, **query):
        extra = "".join("&%s=%s" % item for item in query.items())
        return "%s/desk.html?bridge=http://127.0.0.1:%d%s" % (self.origin, bridge.port, extra)

    def close(self):
        self.server.shutdown()
        self.server.server_close()


class Browser(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.chromium = Chromium()

    @classmethod
    def tearDownClass(cls):
        cls.chromium.close()

    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.allowed, self.other = PageServer(), PageServer()
        self.serves = []

    def tearDown(self):
        self.chromium.navigate("about:blank")
        for serve in self.serves:
            self.assertEqual(0, serve.stop(), serve.stderr()[-2000:])
            serve.err.close()
        self.allowed.close()
        self.other.close()
        self.dir.cleanup()

    def serve(self, scenario, *args):
        serve = Serve(self.dir.name, scenario, *args)
        self.serves.append(serve)
        return serve

    def test_an_allowed_page_reads_and_listens(self):
        path, scenario = delayed_three_cards(self.dir.name, 1500, card_ms=2000)
        serve = self.serve(path, "--allow-origin", self.allowed.origin)
        self.chromium.navigate(self.allowed.url(serve))
        result = self.chromium.wait_for("window.result && window.result.cards.length >= 3 && "
                                        "window.result.read && window.result", timeout=40)
        self.assertTrue(result, self.chromium.evaluate("JSON.stringify(window.result)"))
        names = [card["name"] for card in scenario["cards"]]
        self.assertEqual(names, [card["name"] for card in result["cards"]])
        self.assertEqual([1, 2, 3], [card["type"] for card in result["cards"]])
        self.assertTrue(all(card["photo"] for card in result["cards"]))
        self.assertEqual({"status": 200, "name": names[0], "error": None}, result["read"])
        self.assertIn("POST /v1/read 200 origin " + self.allowed.origin, serve.stderr())

    def test_a_page_of_another_origin_gets_nothing(self):
        serve = self.serve(scenario_path("resident-card.json"), "--allow-origin", self.allowed.origin)
        before = serve.log_size()
        self.chromium.navigate(self.other.url(serve, read="now"))
        result = self.chromium.wait_for("window.result && window.result.readError && "
                                        "window.result.streamErrors > 0 && window.result")
        self.assertTrue(result)
        self.assertEqual([], result["cards"])
        self.assertIsNone(result["read"])
        self.assertEqual(before, serve.log_size(), "the reader was called")
        err = serve.stderr()
        self.assertIn("POST /v1/read 403 origin " + self.other.origin, err)
        self.assertIn("GET /v1/events 403 origin " + self.other.origin, err)

    def test_another_pages_images_and_scripts_take_no_slot_and_read_nothing(self):
        # Fetch Metadata tells them apart: an <img> or <script> of a page on
        # another loopback port comes "same-site", without an Origin.
        hostile = PageServer(HOSTILE_PAGE)
        try:
            path, _ = delayed_three_cards(self.dir.name, 4000, card_ms=2000)
            serve = self.serve(path, "--allow-origin", self.allowed.origin)
            before = serve.log_size()
            self.chromium.navigate(hostile.url(serve))
            self.assertTrue(self.chromium.wait_for("window.done", timeout=30))
            status = serve.request("GET", "/v1/status")[2]
            self.assertEqual((0, False), (status["listeners"], status["detecting"]))
            self.assertEqual(before, serve.log_size(), "the reader was called")
            err = serve.stderr()
            self.assertEqual(20, err.count("GET /v1/events 403 origin -"), err[-2000:])
            self.assertNotIn("/v1/read 200", err)
            # The allowed page still gets its cards and its read.
            self.chromium.navigate(self.allowed.url(serve))
            result = self.chromium.wait_for("window.result && window.result.cards.length >= 1 && "
                                            "window.result.read && window.result", timeout=40)
            self.assertTrue(result, self.chromium.evaluate("JSON.stringify(window.result)"))
            self.assertEqual(200, result["read"]["status"])
        finally:
            hostile.close()

    def test_demo_page_shows_a_card_lying_on_the_reader(self):
        serve = self.serve(scenario_path("resident-card.json"))
        self.chromium.navigate("http://127.0.0.1:%d/" % serve.port)
        shown = self.chromium.wait_for("document.querySelector('#card dl') && "
                                       "document.querySelector('#card img') && "
                                       "document.querySelector('#card img').complete && "
                                       "document.querySelector('#card').innerText")
        with open(scenario_path("resident-card.json"), encoding="utf-8") as f:
            card = json.load(f)["cards"][0]
        self.assertIn(card["idNum"], shown or "")
        self.assertIn(card["name"], shown or "")
        self.assertFalse(self.chromium.evaluate("document.getElementById('simulated').hidden"))

    def test_demo_page_shows_the_three_cards_however_late_it_opens(self):
        with open(scenario_path("three-cards.json"), encoding="utf-8") as f:
            scenario = json.load(f)
        serve = self.serve(scenario_path("three-cards.json"))
        time.sleep(3)  # the page opens late
        self.chromium.navigate("http://127.0.0.1:%d/" % serve.port)
        count = "document.querySelectorAll('#card article').length"
        self.assertTrue(self.chromium.wait_for("%s >= 3 && Array.from(document.querySelectorAll('#card img'))"
                                               ".every((i) => i.complete)" % count, timeout=30))
        time.sleep(1)  # nothing more comes: each card once
        self.assertEqual(3, self.chromium.evaluate(count))
        shown = self.chromium.evaluate("document.querySelector('#card').innerText")
        for card in scenario["cards"]:
            self.assertIn(card["name"], shown)
        # Dates as dates, and what the desk does not need folded away.
        born = scenario["cards"][0]["birthdate"]
        self.assertIn("%s-%s-%s" % (born[:4], born[4:6], born[6:]), shown)
        self.assertNotIn("SAM id", shown)
        self.assertNotIn("Birth year", shown)
        os.makedirs(os.path.dirname(SCREENSHOT), exist_ok=True)
        self.chromium.screenshot(SCREENSHOT)
        with open(SCREENSHOT, "rb") as f:
            self.assertEqual(b"\x89PNG", f.read(4))


if __name__ == "__main__":
    unittest.main(verbosity=2)
