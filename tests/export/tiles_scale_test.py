"""orvik tiles over sets larger than its memory bound: peak memory of the
command in a child of its own (ru_maxrss), the same tiles on 1 and 4
threads and under a bound that lets reductions go, --zoom 0-0 on a small
chart, and --memory's mistakes. The charts are written here byte by byte
(hostile_charts.py), side by side so that each has tiles of its own.

    tiles_scale_test.py ORVIK [--sanitized]
"""
import os
import shutil
import sqlite3
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import hostile_charts as hc  # noqa: E402

ORVIK = sys.argv[1]
SANITIZED = "--sanitized" in sys.argv[2:]
WORK = tempfile.mkdtemp(prefix="orvik-tiles-scale-test-")
# Eight charts of 3000 x 2400 pixels (58 million together), each 0.06 degrees
# a side (about 2.8 m pixels, native zoom 16), in a row of their own places.
COUNT, W, H = 8, 3000, 2400


def path(name):
    return os.path.join(WORK, name)


def pattern(y):
    # Stripes and blocks, so that every reduction level has edges to average.
    return [2 + ((x // 37 + y // 23) % 2) for x in range(W)]


def write_charts():
    charts = []
    lines = [hc.encode_line(pattern(y), y, 2) for y in range(H)]
    for i in range(COUNT):
        west, north = 5.0 + 0.07 * i, 50.06
        east, south = west + 0.06, north - 0.06 * H / W * 0.64
        refs = hc.corner_references(W, H, north, west, south, east)
        name = path(f"chart-{i}.CAP")
        with open(name, "wb") as f:
            f.write(hc.chart_bytes(W, H, lines, refs, [(north, west), (north, east), (south, east), (south, west)],
                                   name=f"Chart {i}", scale=20000 + 1000 * i))
        charts.append(name)
    return charts


def tiles_of(mbtiles):
    db = sqlite3.connect(mbtiles)
    out = {(z, x, y): bytes(d) for z, x, y, d in db.execute("SELECT zoom_level, tile_column, tile_row, tile_data FROM tiles")}
    db.close()
    return out


def tiles(words, env_extra=None):
    env = dict(os.environ, **(env_extra or {}))
    env.pop("ORVIK_LINE_CACHE_MB", None)
    return hc.measured_run([ORVIK, "--quiet", "tiles", *words], env=env, limit=240)


class MemoryBound(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.charts = write_charts()

    def test_peak_memory_follows_the_bound_not_the_charts(self):
        # What the program takes for one small chart, as the base.
        small = path("small.CAP")
        with open(small, "wb") as f:
            f.write(hc.plain_chart())
        _, base, status = tiles([small, "-o", path("small.mbtiles"), "--force", "--zoom", "12-16"])
        self.assertEqual(status, 0)
        # The charts' reductions and line caches together were some 2 bytes
        # a chart pixel (110 MiB here) before the bound; 48 MiB now.
        _, kib, status = tiles([*self.charts, "-o", path("bound.mbtiles"), "--force", "--memory", "48M",
                                "--zoom", "12-16"], {"ORVIK_THREADS": "2"})
        self.assertEqual(status, 0)
        if SANITIZED:
            return  # AddressSanitizer keeps freed memory: the peak follows all that was allocated
        # The bound and 40 MiB for the rest (the open charts' indices, the
        # tiles in flight: up to three batches of encoded tiles).
        self.assertLess(kib - base, (48 + 40) * 1024, (kib, base))
        # With room, the same set takes more than that bound.
        _, roomy, status = tiles([*self.charts, "-o", path("roomy.mbtiles"), "--force", "--memory", "4G",
                                  "--zoom", "12-16"], {"ORVIK_THREADS": "2"})
        self.assertEqual(status, 0)
        self.assertGreater(roomy - base, (48 + 40) * 1024, (roomy, base))
        print(f"peak above the base: {(kib - base) // 1024} MiB bounded, {(roomy - base) // 1024} MiB with room",
              file=sys.stderr)

    def test_the_same_tiles_on_one_and_four_threads_and_under_a_small_bound(self):
        words = [*self.charts, "--force", "--zoom", "11-15"]
        runs = {}
        for name, extra, env in (("one", [], {"ORVIK_THREADS": "1"}), ("four", [], {"ORVIK_THREADS": "4"}),
                                 ("small", ["--memory", "16M"], {"ORVIK_THREADS": "4"})):
            _, _, status = tiles([*words, "-o", path(name + ".mbtiles"), *extra], env)
            self.assertEqual(status, 0, name)
            runs[name] = tiles_of(path(name + ".mbtiles"))
        self.assertGreater(len(runs["one"]), 100)
        self.assertEqual(runs["one"].keys(), runs["four"].keys())
        self.assertTrue(runs["one"] == runs["four"])
        self.assertTrue(runs["one"] == runs["small"])


class Options(unittest.TestCase):
    def test_zoom_0_is_checked_in_its_own_pixels(self):
        # A 300 x 200 chart at zoom 0: the check once measured 60 chart
        # pixels there (the grid's interpolation over 2,500 km) and refused.
        chart = path("plain.CAP")
        with open(chart, "wb") as f:
            f.write(hc.plain_chart())
        out = path("zoom0.mbtiles")
        done = subprocess.run([ORVIK, "--quiet", "tiles", chart, "-o", out, "--zoom", "0-0"], capture_output=True, text=True)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertNotIn("nothing written", done.stderr)
        self.assertTrue(os.path.exists(out))

    def test_memory_mistakes_exit_with_2(self):
        chart = path("plain.CAP")
        with open(chart, "wb") as f:
            f.write(hc.plain_chart())
        for value in ("", "-1G", "15M", "2T", "1X", "abc", "1025G"):
            with self.subTest(value=value):
                done = subprocess.run([ORVIK, "--quiet", "tiles", chart, "-o", path("m.mbtiles"), "--force", "--memory",
                                       value], capture_output=True, text=True)
                self.assertEqual(done.returncode, 2, done.stderr)
        for value in ("16M", "512m", "1G", "2GiB", "65536K", "100"):
            with self.subTest(value=value):
                done = subprocess.run([ORVIK, "--quiet", "tiles", chart, "-o", path("m.mbtiles"), "--force", "--memory",
                                       value, "--zoom", "14-14"], capture_output=True, text=True)
                self.assertEqual(done.returncode, 0, done.stderr)


if __name__ == "__main__":
    try:
        unittest.main(argv=sys.argv[:1], verbosity=2)
    finally:
        shutil.rmtree(WORK, ignore_errors=True)
