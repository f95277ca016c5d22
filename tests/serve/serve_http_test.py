"""orvik serve end to end with a real HTTP client: tiles equal orvik tiles,
entity tags and 304, a chart replaced, removed and added under the running
server, the JSON documents and the page, a table of bad requests, a bounded
load on loopback and a slow client.

    serve_http_test.py ORVIK MAKE_EXPORT_CHARTS SAMPLE_CHART
"""
import atexit
import http.client
import json
import os
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from serve_support import Server, chart_files, orvik_tiles, tile_path  # noqa: E402

ORVIK, MAKE_CHARTS, SAMPLE = sys.argv[1:4]
WORK = tempfile.mkdtemp(prefix="orvik-serve-test-")
MADE = os.path.join(WORK, "made")
ZOOMS = "11-15"
# Charts of one stretch of coast: two of one colour each that overlap at
# different scales, a chart on a datum of the table and a turned one.
NAMES = ["detail", "overview", "mercator-datum", "rotated"]


def folder_of(names, name):
    folder = os.path.join(WORK, name)
    os.makedirs(folder)
    for n in names:
        shutil.copy(os.path.join(MADE, n + ".CAP"), folder)
    return folder


def replace_file(source, target):
    """The new file written beside the old one and renamed over it, as a
    chart is updated."""
    temporary = target + ".new"
    shutil.copy(source, temporary)
    os.replace(temporary, target)


def wait_for_catalogue(server, old_etag, timeout=20):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        status, headers, body = server.get("/charts.geojson")
        if headers["etag"] != old_etag:
            return json.loads(body)
        time.sleep(0.1)
    raise AssertionError("the catalogue did not change")


class TilesTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = folder_of(NAMES, "tiles")
        cls.server = Server(ORVIK, [cls.folder], "--zoom", ZOOMS)

    @classmethod
    def tearDownClass(cls):
        assert cls.server.stop() == 0

    def test_every_tile_equals_orvik_tiles(self):
        charts = chart_files(self.folder)
        for scheme, fmt in [("day", "png"), ("night", "png"), ("dusk", "webp")]:
            with self.subTest(scheme=scheme, format=fmt):
                expected = orvik_tiles(ORVIK, charts, os.path.join(WORK, f"{scheme}.mbtiles"), "--zoom", ZOOMS,
                                       "--scheme", scheme, "--format", fmt)
                self.assertGreater(len(expected), 50)
                connection = http.client.HTTPConnection(self.server.host, self.server.port, timeout=30)
                for (z, x, y), data in sorted(expected.items()):
                    status, headers, body = self.server.get(tile_path(scheme, z, x, y, fmt), connection=connection)
                    self.assertEqual(status, 200, (z, x, y))
                    self.assertEqual(headers["content-type"], "image/" + fmt)
                    self.assertEqual(body, data, (z, x, y))
                # Tiles next to the written ones, which orvik tiles leaves
                # out: nothing there.
                empty = 0
                for (z, x, y) in expected:
                    for dx, dy in [(-1, 0), (1, 0), (0, -1), (0, 1)]:
                        if (z, x + dx, y + dy) in expected:
                            continue
                        status, _, body = self.server.get(tile_path(scheme, z, x + dx, y + dy, fmt),
                                                          connection=connection)
                        self.assertEqual((status, body), (204, b""), (z, x + dx, y + dy))
                        empty += 1
                self.assertGreater(empty, 10)
                connection.close()

    def test_charts_across_180_and_turned_on_their_own(self):
        # Across 180 degrees the tiles lie at both ends of a zoom's columns.
        for names in [["cross180"], ["transverse", "polynomials"]]:
            with self.subTest(charts=names):
                folder = folder_of(names, "-".join(names))
                server = Server(ORVIK, [folder], "--zoom", ZOOMS)
                try:
                    expected = orvik_tiles(ORVIK, chart_files(folder), os.path.join(WORK, names[0] + ".mbtiles"),
                                           "--zoom", ZOOMS)
                    self.assertGreater(len(expected), 10)
                    if names == ["cross180"]:
                        columns = {x for (z, x, y) in expected if z == 15}
                        self.assertTrue(0 in columns and (1 << 15) - 1 in columns, sorted(columns)[:3])
                    for (z, x, y), data in sorted(expected.items()):
                        self.assertEqual(server.get(tile_path("day", z, x, y))[2], data, (z, x, y))
                finally:
                    self.assertEqual(server.stop(), 0)

    def test_entity_tag_gives_304_and_head_no_body(self):
        expected = orvik_tiles(ORVIK, chart_files(self.folder), os.path.join(WORK, "etag.mbtiles"), "--zoom", ZOOMS)
        z, x, y = sorted(expected)[len(expected) // 2]
        path = tile_path("day", z, x, y)
        status, headers, body = self.server.get(path)
        self.assertEqual(status, 200)
        etag = headers["etag"]
        self.assertIn("max-age", headers["cache-control"])
        for value in [etag, "W/" + etag, '"other", ' + etag, "*"]:
            with self.subTest(if_none_match=value):
                status, headers, body = self.server.get(path, {"If-None-Match": value})
                self.assertEqual((status, body), (304, b""))
                self.assertEqual(headers["etag"], etag)
        status, _, body = self.server.get(path, {"If-None-Match": '"other"'})
        self.assertEqual((status, body), (200, expected[(z, x, y)]))
        # Requests follow each other on one connection.
        connection = http.client.HTTPConnection(self.server.host, self.server.port, timeout=30)
        for _ in range(3):
            status, headers, body = self.server.get(path, connection=connection)
            self.assertEqual(status, 200)
            self.assertNotEqual(headers.get("connection", "").lower(), "close")
        local = connection.sock.getsockname()
        self.server.get("/health", connection=connection)
        self.assertEqual(connection.sock.getsockname(), local)
        connection.close()
        status, headers, body = self.server.get(path, method="HEAD")
        self.assertEqual((status, body, headers["content-length"]), (200, b"", str(len(expected[(z, x, y)]))))
        # Another scheme, another tile.
        status, headers, _ = self.server.get(tile_path("night", z, x, y))
        self.assertNotEqual(headers["etag"], etag)

    def test_documents(self):
        status, headers, body = self.server.get("/tiles/day.json", {"Host": "tablet.local:8080"})
        self.assertEqual((status, headers["content-type"]), (200, "application/json"))
        tj = json.loads(body)
        self.assertEqual(tj["tilejson"], "3.0.0")
        self.assertEqual(tj["tiles"], ["http://tablet.local:8080/tiles/day/{z}/{x}/{y}.png"])
        self.assertEqual((tj["minzoom"], tj["maxzoom"]), (11, 15))
        west, south, east, north = tj["bounds"]
        self.assertTrue(5.0 < west < east < 5.7 and 50.0 < south < north < 50.4, tj["bounds"])
        self.assertIn("attribution", tj)

        status, headers, body = self.server.get("/charts.geojson")
        self.assertEqual((status, headers["content-type"]), (200, "application/geo+json"))
        features = json.loads(body)["features"]
        self.assertEqual(len(features), len(NAMES))
        scales = sorted(f["properties"]["scale"] for f in features)
        self.assertEqual(scales[0], 20000)
        for f in features:
            self.assertEqual(set(f["properties"]), {"id", "name", "number", "scale", "edition"})
            self.assertEqual(f["geometry"]["type"], "Polygon")
            ring = f["geometry"]["coordinates"][0]
            self.assertEqual(ring[0], ring[-1])
        self.assertNotIn(self.folder.encode(), body)
        status, again, _ = self.server.get("/charts.geojson", {"If-None-Match": headers["etag"]})
        self.assertEqual(status, 304)

        status, _, body = self.server.get("/health")
        health = json.loads(body)
        self.assertEqual((status, health["status"], health["charts"]), (200, "ok", len(NAMES)))

        status, headers, page = self.server.get("/")
        self.assertEqual((status, headers["content-type"]), (200, "text/html; charset=utf-8"))
        self.assertIn(b"/assets/leaflet.js", page)
        self.assertIn("default-src 'self'", headers["content-security-policy"])
        for asset in ["leaflet.js", "leaflet.css", "map.js", "map.css"]:
            status, _, body = self.server.get("/assets/" + asset)
            self.assertEqual(status, 200, asset)
            self.assertGreater(len(body), 100)
        with open("/usr/share/javascript/leaflet/leaflet.js", "rb") as f:
            self.assertEqual(self.server.get("/assets/leaflet.js")[2], f.read())

    def test_bad_requests_get_4xx_and_the_server_goes_on(self):
        long_path = "/tiles/day/15/" + "1" * 5000 + ".png"
        table = [
            # request bytes, the statuses taken as right
            (b"GET /../../etc/passwd HTTP/1.1\r\nHost: x\r\n\r\n", {400}),
            (b"GET /tiles/day/15/../../../etc/passwd HTTP/1.1\r\nHost: x\r\n\r\n", {400}),
            (b"GET /tiles/day/15/%2e%2e/1.png HTTP/1.1\r\nHost: x\r\n\r\n", {400}),
            (b"GET /tiles%2Fday%2F15%2F1%2F1.png HTTP/1.1\r\nHost: x\r\n\r\n", {400}),
            (b"GET /tiles/day/15/1%00/1.png HTTP/1.1\r\nHost: x\r\n\r\n", {400}),
            (b"GET //charts.geojson HTTP/1.1\r\nHost: x\r\n\r\n", {400}),
            (b"GET /assets/../charts.geojson HTTP/1.1\r\nHost: x\r\n\r\n", {400}),
            (b"GET /assets/images/../../x HTTP/1.1\r\nHost: x\r\n\r\n", {400}),
            (b"GET /assets/leaflet-src.js HTTP/1.1\r\nHost: x\r\n\r\n", {404}),
            (b"GET /tiles/day/99/0/0.png HTTP/1.1\r\nHost: x\r\n\r\n", {400}),
            (b"GET /tiles/day/25/0/0.png HTTP/1.1\r\nHost: x\r\n\r\n", {400}),
            (b"GET /tiles/day/-1/0/0.png HTTP/1.1\r\nHost: x\r\n\r\n", {400}),
            (b"GET /tiles/day/99999999999999999999/0/0.png HTTP/1.1\r\nHost: x\r\n\r\n", {400}),
            (b"GET /tiles/day/03/0/0.png HTTP/1.1\r\nHost: x\r\n\r\n", {400}),
            (b"GET /tiles/day/3/8/0.png HTTP/1.1\r\nHost: x\r\n\r\n", {400}),
            (b"GET /tiles/day/3/0/8.png HTTP/1.1\r\nHost: x\r\n\r\n", {400}),
            (b"GET /tiles/day/15/-1/0.png HTTP/1.1\r\nHost: x\r\n\r\n", {400}),
            (b"GET /tiles/day/2/0/0.png HTTP/1.1\r\nHost: x\r\n\r\n", {404}),
            (b"GET /tiles/noon/12/0/0.png HTTP/1.1\r\nHost: x\r\n\r\n", {404}),
            (b"GET /tiles/day/12/0/0.jpg HTTP/1.1\r\nHost: x\r\n\r\n", {404}),
            (b"GET /tiles/day/12/0/0 HTTP/1.1\r\nHost: x\r\n\r\n", {404}),
            (b"GET /etc/passwd HTTP/1.1\r\nHost: x\r\n\r\n", {404}),
            (("GET " + long_path + " HTTP/1.1\r\nHost: x\r\n\r\n").encode(), {400, 414}),
            (b"GET /health HTTP/1.1\r\nHost: x\r\nX-Long: " + b"a" * 40000 + b"\r\n\r\n", {400, 413, 414, 431}),
            (b"GET /health HTTP/1.1\r\nHost: x\r\n" + b"X-Many: a\r\n" * 3000 + b"\r\n", {400, 413, 414, 431}),
            (b"GET /health HTTP/1.1\r\n\r\n", {400}),
            (b"GET /tiles/day/12/2111/1377.png HTTP/1.1\r\nHost: x\r\nIf-None-Match: abc\r\n\r\n", {400}),
            (b'GET /tiles/day.json HTTP/1.1\r\nHost: evil"<script>\r\n\r\n', {400}),
            (b"POST /health HTTP/1.1\r\nHost: x\r\nContent-Length: 5\r\n\r\nhello", {405}),
            (b"GET /health HTTP/1.1\r\nHost: x\r\nContent-Length: 5\r\n\r\nhello", {413}),
            (b"PUT /charts.geojson HTTP/1.1\r\nHost: x\r\nContent-Length: 2\r\n\r\n{}", {405}),
            (b"DELETE /charts.geojson HTTP/1.1\r\nHost: x\r\n\r\n", {405}),
            (b"OPTIONS * HTTP/1.1\r\nHost: x\r\n\r\n", {400, 405}),
            (b"FROB / HTTP/1.1\r\nHost: x\r\n\r\n", {405}),
            (b"GET / HTTP/9.9\r\nHost: x\r\n\r\n", {400, 505}),
            (b"\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03" + b"\x00" * 64, {0, 400}),
        ]
        for request, statuses in table:
            with self.subTest(request=request[:80]):
                self.assertIn(self.server.raw(request), statuses)
                self.assertEqual(self.server.get("/health")[0], 200)
        self.assertIsNone(self.server.process.poll())


class ChangesTest(unittest.TestCase):
    """Charts replaced, removed and added while the server runs."""

    def test_replaced_removed_and_added_charts(self):
        folder = folder_of(["detail", "overview"], "changes")
        server = Server(ORVIK, [folder], "--zoom", ZOOMS, "--rescan", "0")
        try:
            detail = os.path.join(folder, "detail.CAP")
            before = orvik_tiles(ORVIK, chart_files(folder), os.path.join(WORK, "before.mbtiles"), "--zoom", ZOOMS)
            # Every tile drawn once, so that the charts are fully open and
            # the tiles cached when the file changes.
            etags = {}
            for (z, x, y), data in before.items():
                status, headers, body = server.get(tile_path("day", z, x, y))
                self.assertEqual((status, body), (200, data))
                etags[(z, x, y)] = headers["etag"]
            _, headers, _ = server.get("/charts.geojson")

            # The detail chart replaced by another chart of the same place.
            replace_file(os.path.join(MADE, "mercator-datum.CAP"), detail)
            server.signal(signal.SIGHUP)
            catalogue = wait_for_catalogue(server, headers["etag"])
            self.assertEqual(len(catalogue["features"]), 2)
            after = orvik_tiles(ORVIK, chart_files(folder), os.path.join(WORK, "after.mbtiles"), "--zoom", ZOOMS)
            changed = 0
            for (z, x, y), data in after.items():
                status, headers, body = server.get(tile_path("day", z, x, y), {"If-None-Match": etags.get((z, x, y), '"x"')})
                if status == 304:
                    # Only a tile that the replaced chart does not meet keeps its tag.
                    self.assertEqual(before.get((z, x, y)), data)
                    continue
                self.assertEqual((status, body), (200, data), (z, x, y))
                changed += before.get((z, x, y)) != data
            self.assertGreater(changed, 10)

            # Removed: its tiles are gone, the other chart's stay.
            _, headers, _ = server.get("/charts.geojson")
            os.remove(detail)
            server.signal(signal.SIGHUP)
            catalogue = wait_for_catalogue(server, headers["etag"])
            self.assertEqual([f["properties"]["scale"] for f in catalogue["features"]], [80000])
            alone = orvik_tiles(ORVIK, chart_files(folder), os.path.join(WORK, "alone.mbtiles"), "--zoom", ZOOMS)
            for key in set(after) | set(alone):
                status, _, body = server.get(tile_path("day", *key))
                self.assertEqual((status, body), (200, alone[key]) if key in alone else (204, b""), key)

            # Added: seen on the next rescan.
            _, headers, _ = server.get("/charts.geojson")
            shutil.copy(os.path.join(MADE, "detail.CAP"), folder)
            server.signal(signal.SIGHUP)
            catalogue = wait_for_catalogue(server, headers["etag"])
            self.assertEqual(len(catalogue["features"]), 2)
            for key, data in before.items():
                self.assertEqual(server.get(tile_path("day", *key))[2], data, key)
        finally:
            self.assertEqual(server.stop(), 0)

    def test_a_chart_that_does_not_open_is_named_and_left_out(self):
        folder = folder_of(["overview"], "broken")
        with open(os.path.join(folder, "broken.CAP"), "wb") as f:
            f.write(b"not a chart\n")
        server = Server(ORVIK, [folder], "--zoom", ZOOMS)
        try:
            self.assertEqual(len(json.loads(server.get("/charts.geojson")[2])["features"]), 1)
        finally:
            self.assertEqual(server.stop(), 0)
        self.assertIn("broken.CAP", server.errors)


class LoadTest(unittest.TestCase):
    def test_load_from_64_connections_without_error_or_growth(self):
        folder = folder_of(NAMES, "load")
        cache_mb = 2
        env = dict(os.environ)
        if "ASAN_OPTIONS" in env:
            # Under AddressSanitizer freed memory waits in a quarantine of
            # 256 MiB before it is used again: that is not the server's growth.
            env["ASAN_OPTIONS"] += ":quarantine_size_mb=0:thread_local_quarantine_size_kb=0"
        server = Server(ORVIK, [folder], "--zoom", ZOOMS, "--cache", str(cache_mb), env=env)
        try:
            tiles = sorted(orvik_tiles(ORVIK, chart_files(folder), os.path.join(WORK, "load.mbtiles"), "--zoom", ZOOMS))
            # Written tiles and their empty neighbours, in both formats: more
            # than the small cache holds, so that tiles are drawn again.
            paths = [tile_path("day", z, x, y, f) for (z, x, y) in tiles for f in ("png", "webp")]
            paths += [tile_path("night", z, x + 1, y) for (z, x, y) in tiles]
            paths += ["/health", "/charts.geojson", "/tiles/day.json"]
            errors = []
            counts = [0] * 64

            def client(n, requests):
                c = http.client.HTTPConnection(server.host, server.port, timeout=30)
                try:
                    for i in range(requests):
                        path = paths[(n * 7919 + i * 104729) % len(paths)]
                        c.request("GET", path)
                        r = c.getresponse()
                        r.read()
                        if r.status not in (200, 204):
                            errors.append((path, r.status))
                        counts[n] += 1
                except Exception as e:  # noqa: BLE001
                    errors.append(repr(e))
                finally:
                    c.close()

            def run(total):
                threads = [threading.Thread(target=client, args=(n, total // 64)) for n in range(64)]
                for t in threads:
                    t.start()
                for t in threads:
                    t.join()

            run(64 * 40)  # warm: charts open, reductions built, cache full
            warm = server.rss_kib()
            started = time.monotonic()
            run(20000)
            seconds = time.monotonic() - started
            grown = server.rss_kib() - warm
            self.assertEqual(errors, [])
            self.assertGreaterEqual(sum(counts), 20000 - 64 + 64 * 40)
            # Memory beyond the warm state stays within the cache's bound
            # and the allocator's slack.
            self.assertLess(grown, (cache_mb + 24) * 1024, f"grew by {grown} KiB")
            health = json.loads(server.get("/health")[2])
            self.assertLessEqual(health["cache_bytes"], cache_mb << 20)
            print(f"load: 20000 requests in {seconds:.1f} s, resident memory {warm} KiB, grew by {grown} KiB")
        finally:
            self.assertEqual(server.stop(), 0)

    def test_slow_clients_do_not_stop_others(self):
        folder = folder_of(["overview"], "slow")
        server = Server(ORVIK, [folder], "--zoom", ZOOMS)
        slow = []
        try:
            # Forty connections that send half a request and then a header
            # line now and then, as a slow or hostile client does.
            for _ in range(40):
                s = socket.create_connection(("127.0.0.1", server.port), timeout=10)
                s.sendall(b"GET /health HTTP/1.1\r\nHost: x\r\n")
                slow.append(s)
            worst = 0
            for i in range(60):
                started = time.monotonic()
                self.assertEqual(server.get("/health")[0], 200)
                worst = max(worst, time.monotonic() - started)
                if i % 10 == 0:
                    for s in slow:
                        s.sendall(b"X-Slow: 1\r\n")
                time.sleep(0.02)
            self.assertLess(worst, 1.0)
            # A connection that sends nothing at all is closed by the server.
            quiet = socket.create_connection(("127.0.0.1", server.port), timeout=40)
            started = time.monotonic()
            self.assertEqual(quiet.recv(1), b"")
            self.assertLess(time.monotonic() - started, 30)
            quiet.close()
        finally:
            for s in slow:
                s.close()
            self.assertEqual(server.stop(), 0)


class CommandLineTest(unittest.TestCase):
    def test_mistakes_exit_with_2(self):
        for words in [["serve"], ["serve", MADE, "--port", "70000"], ["serve", MADE, "--bind", "boat.local"],
                      ["serve", MADE, "--zoom", "12"], ["serve", MADE, "--scheme", "noon"],
                      ["serve", MADE, "--cache", "0"], ["serve", MADE, "--frob"]]:
            with self.subTest(words=words):
                done = subprocess.run([ORVIK, *words], capture_output=True, text=True, timeout=30)
                self.assertEqual(done.returncode, 2, done.stderr)
                self.assertEqual(len(done.stderr.strip().splitlines()), 1, done.stderr)

    def test_a_missing_folder_is_named(self):
        missing = os.path.join(WORK, "no-such-folder")
        done = subprocess.run([ORVIK, "serve", missing], capture_output=True, text=True, timeout=30)
        self.assertEqual(done.returncode, 1)
        self.assertIn("no-such-folder", done.stderr)

    def test_binds_loopback_unless_asked_and_says_so(self):
        folder = folder_of(["overview"], "bind")
        # bind, where it is reached, where not, whether it says it is open
        # to the network (0.0.0.0 is reached here through loopback only)
        table = [(None, "127.0.0.1", "127.0.0.2", False), ("127.0.0.2", "127.0.0.2", "127.0.0.1", False),
                 ("0.0.0.0", "127.0.0.1", None, True)]
        for bind, reached, refused, open_to_network in table:
            with self.subTest(bind=bind):
                server = Server(ORVIK, [folder], *(["--bind", bind] if bind else []), connect_to=reached)
                try:
                    text = "".join(server.output)
                    if bind != "0.0.0.0":
                        self.assertIn(f"http://{reached}:{server.port}/", text)
                    self.assertEqual("Open to the network" in text, open_to_network)
                    self.assertEqual(server.get("/health")[0], 200)
                    if refused:
                        with self.assertRaises(ConnectionRefusedError):
                            socket.create_connection((refused, server.port), timeout=5).close()
                finally:
                    self.assertEqual(server.stop(), 0)


if __name__ == "__main__":
    atexit.register(shutil.rmtree, WORK, True)
    os.makedirs(MADE)
    subprocess.run([MAKE_CHARTS, MADE], check=True)
    unittest.main(argv=[sys.argv[0], "-v"])
