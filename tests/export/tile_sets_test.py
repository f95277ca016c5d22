"""orvik tiles --update, --shard and --merge end to end: tile sets changed
in place by chart editions (also when the process is killed between two
charts), parts of a pyramid made apart and joined, and their metadata.

    tile_sets_test.py ORVIK MAKE_EXPORT_CHARTS
"""
import atexit
import math
import os
import shutil
import signal
import sqlite3
import subprocess
import sys
import tempfile
import time
import unittest

ORVIK, MAKE_CHARTS = sys.argv[1:3]
WORK = tempfile.mkdtemp(prefix="orvik-tile-sets-test-")
CHARTS = os.path.join(WORK, "charts")
ZOOMS = "11-14"


def chart(name):
    return os.path.join(CHARTS, name + ".CAP")


def run(*words, status=0):
    done = subprocess.run([ORVIK, "--quiet", *words], capture_output=True, text=True)
    if done.returncode != status:
        raise AssertionError(f"orvik {' '.join(words)}: {done.returncode}\n{done.stdout}{done.stderr}")
    return done.stdout + done.stderr


def tiles(path):
    """Every tile as {(zoom, column, row): bytes}."""
    db = sqlite3.connect(path)
    out = {(z, x, y): bytes(b) for z, x, y, b in db.execute("SELECT zoom_level, tile_column, tile_row, tile_data FROM tiles")}
    db.close()
    return out


def charts_table(path):
    db = sqlite3.connect(path)
    out = sorted(db.execute("SELECT number, edition, scale FROM orvik_charts"))
    db.close()
    return out


def metadata(path):
    db = sqlite3.connect(path)
    out = dict(db.execute("SELECT name, value FROM metadata"))
    db.close()
    return out


def file_bytes(path):
    with open(path, "rb") as f:
        return f.read()


def fresh(name, *charts):
    out = os.path.join(WORK, name + ".mbtiles")
    run("tiles", *[chart(c) for c in charts], "-o", out, "--zoom", ZOOMS, "--force")
    return out


def setUpModule():
    os.makedirs(CHARTS)
    subprocess.run([MAKE_CHARTS, CHARTS], check=True)
    atexit.register(shutil.rmtree, WORK, ignore_errors=True)


class UpdateTest(unittest.TestCase):
    def test_a_newer_edition_replaces_an_older_or_equal_one_is_skipped(self):
        base = fresh("base", "overview-numbered", "detail")
        expected = fresh("expected", "overview-numbered", "detail-2025", "harbour")
        target = os.path.join(WORK, "updated.mbtiles")
        shutil.copy(base, target)
        report = run("tiles", "--update", target, chart("detail-2021"), chart("detail"), chart("detail-2025"),
                     chart("harbour"))
        self.assertIn("4711 of edition 2021-01-10 is not newer than edition 2024-03-01: skipped", report)
        self.assertIn("4711 of edition 2024-03-01 is not newer", report)
        self.assertIn("edition 2025-09-15 replaces 2024-03-01", report)
        self.assertIn("4712 added (edition 2022-05-05)", report)
        # Each tile as a run over the three charts draws it: the shared
        # tiles drawn again from the overview as well, the old edition's
        # pixels gone.
        self.assertEqual(tiles(target), tiles(expected))
        self.assertNotEqual(tiles(target), tiles(base))
        self.assertEqual(charts_table(target),
                         [("4700", "2023-06-01", 80000), ("4711", "2025-09-15", 20000), ("4712", "2022-05-05", 25000)])
        m, first = metadata(target), metadata(base)
        self.assertEqual(first["version"], "1")
        self.assertEqual(m["version"], "3")  # one revision a chart applied
        self.assertEqual(m["attribution"], "Charts of the test office; Harbour board")
        self.assertEqual(m["bounds"], metadata(expected)["bounds"])
        self.assertEqual((m["minzoom"], m["maxzoom"], m["format"], m["scheme"]), ("11", "14", "png", "day"))
        # An older edition alone changes nothing, not even the revision.
        before = file_bytes(target)
        run("tiles", "--update", target, chart("detail"))
        self.assertEqual(file_bytes(target), before)

    def test_an_older_edition_given_after_a_newer_one_is_skipped(self):
        target = os.path.join(WORK, "order.mbtiles")
        shutil.copy(fresh("order-base", "detail-2021"), target)
        report = run("tiles", "--update", target, chart("detail-2025"), chart("detail"))
        self.assertIn("edition 2025-09-15 replaces 2021-01-10", report)
        self.assertIn("4711 of edition 2024-03-01 is not newer than edition 2025-09-15: skipped", report)
        self.assertEqual(tiles(target), tiles(fresh("order-expected", "detail-2025")))
        self.assertEqual(charts_table(target), [("4711", "2025-09-15", 20000)])
        self.assertEqual(metadata(target)["version"], "2")
        self.assertIn("usage", run("tiles", "--update", target, status=2))

    def test_charts_of_one_number_are_all_drawn_and_kept(self):
        out = os.path.join(WORK, "twins.mbtiles")
        run("tiles", chart("detail"), chart("overview-numbered"), chart("detail-2025"), "-o", out, "--zoom", ZOOMS,
            "--force")
        rows = charts_table(out)
        self.assertEqual(len(rows), 3)
        self.assertIn(("4711", "2024-03-01", 20000), rows)
        self.assertTrue(any(r[0].startswith("4711 (") and r[0].endswith("detail-2025.CAP)") for r in rows), rows)
        # An update draws the shared tiles from every row, as the run did.
        target = os.path.join(WORK, "twins-updated.mbtiles")
        shutil.copy(out, target)
        run("tiles", "--update", target, chart("harbour"))
        self.assertEqual(tiles(target), tiles(fresh("twins-expected", "detail", "overview-numbered", "detail-2025",
                                                    "harbour")))

    def test_centre_lies_on_a_tile_that_exists(self):
        # Two charts far apart: the middle of their bounds has no tile.
        for name, charts in (("one", ["detail"]), ("apart", ["detail", "cross180"])):
            with self.subTest(name=name):
                out = os.path.join(WORK, name + ".mbtiles")
                run("tiles", *[chart(c) for c in charts], "-o", out, "--zoom", "4-6", "--force")
                lon, lat, zoom = (float(v) for v in metadata(out)["center"].split(","))
                self.assertEqual(zoom, 4)
                n = 2 ** 4
                x = int((lon + 180) / 360 * n)
                y = int((1 - math.asinh(math.tan(math.radians(lat))) / math.pi) / 2 * n)
                self.assertIn((4, x, n - 1 - y), tiles(out))

    def test_interrupted_between_charts_leaves_the_file_before_or_after_each_chart(self):
        base = fresh("kill-base", "overview-numbered", "detail")
        states = [(tiles(base), charts_table(base))]
        for charts in (["overview-numbered", "detail-2025"], ["overview-numbered", "detail-2025", "harbour"]):
            done = fresh("kill-" + str(len(charts)), *charts)
            states.append((tiles(done), charts_table(done)))
        target = os.path.join(WORK, "killed.mbtiles")
        seen = set()
        # Killed as the first chart is reported done (while the second is
        # being written), and killed at once: each time one whole state.
        journal_seen = False
        for when, sig in (("first", signal.SIGKILL), ("first", signal.SIGTERM), ("first", signal.SIGINT),
                          ("journal", signal.SIGKILL), ("journal", signal.SIGTERM), ("start", signal.SIGKILL)):
            with self.subTest(when=when, sig=sig):
                shutil.copy(base, target)
                child = subprocess.Popen([ORVIK, "--quiet", "tiles", "--update", target, chart("detail-2025"),
                                          chart("harbour")], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
                if when != "start":
                    child.stdout.readline()
                if when == "journal":
                    # Inside the second chart's transaction: its journal is
                    # there from its first change on.
                    for _ in range(5000):
                        if os.path.exists(target + "-journal") or child.poll() is not None:
                            break
                        time.sleep(0.001)
                child.send_signal(sig)
                child.wait()
                child.stdout.close()
                journal_seen = journal_seen or os.path.exists(target + "-journal")
                now = (tiles(target), charts_table(target))
                self.assertIn(now, states, "a mixed file")
                seen.add(states.index(now))
                # The file still takes the rest of the update.
                run("tiles", "--update", target, chart("detail-2025"), chart("harbour"))
                self.assertEqual((tiles(target), charts_table(target)), states[2])
        self.assertTrue(seen & {1, 2}, "no kill fell after the first chart")
        self.assertTrue(journal_seen, "no kill fell inside a transaction")
        if os.environ.get("ORVIK_TEST_SHOW_STATES"):
            print("states seen:", sorted(seen), journal_seen, file=sys.stderr)

    def test_refusals_change_nothing(self):
        base = fresh("refuse-base", "detail")
        target = os.path.join(WORK, "refuse.mbtiles")
        shutil.copy(base, target)
        before = file_bytes(target)
        plain = os.path.join(WORK, "plain.mbtiles")
        db = sqlite3.connect(plain)
        db.executescript("CREATE TABLE metadata (name TEXT, value TEXT); CREATE TABLE tiles (zoom_level INTEGER, "
                         "tile_column INTEGER, tile_row INTEGER, tile_data BLOB);")
        db.close()
        moved = os.path.join(WORK, "moved.CAP")
        shutil.copy(chart("overview-numbered"), moved)
        with_moved = os.path.join(WORK, "with-moved.mbtiles")
        run("tiles", moved, "-o", with_moved, "--zoom", ZOOMS, "--force")
        os.remove(moved)
        # A chart of the file replaced on disk by another edition since.
        swapped = os.path.join(WORK, "swapped.CAP")
        shutil.copy(chart("detail"), swapped)
        with_swapped = os.path.join(WORK, "with-swapped.mbtiles")
        run("tiles", swapped, "-o", with_swapped, "--zoom", ZOOMS, "--force")
        shutil.copy(chart("detail-2025"), swapped)
        swapped_before = file_bytes(with_swapped)
        # A file whose zooms reach 24: the tiles to draw again pass the
        # bound of a fresh run.
        deep = os.path.join(WORK, "deep.mbtiles")
        shutil.copy(base, deep)
        db = sqlite3.connect(deep)
        db.execute("UPDATE metadata SET value = '24' WHERE name = 'maxzoom'")
        db.commit()
        db.close()
        deep_before = file_bytes(deep)
        for words, status, text in (
                (["--update", with_swapped, chart("harbour")], 1, "of edition 2024-03-01 from there, the file there now "
                                                               "is chart 4711 of edition 2025-09-15"),
                (["--update", target, chart("harbour"), "--zoom", "3-4"], 2, "--update keeps"),
                (["--update", target, chart("harbour"), "--shard", "1/2"], 2, "--update keeps"),
                (["--update", plain, chart("harbour")], 1, "no charts table"),
                (["--update", os.path.join(WORK, "absent.mbtiles"), chart("harbour")], 1, "absent.mbtiles"),
                # A chart beside the new one is missing: its shared tiles
                # could not be drawn again.
                (["--update", with_moved, chart("detail")], 1, "nothing changed"),
                (["--update", deep, chart("harbour")], 1, "tiles to draw again are more than 1000000: nothing changed")):
            with self.subTest(words=words):
                self.assertIn(text, run("tiles", *words, status=status))
        self.assertEqual(file_bytes(target), before)
        self.assertEqual(file_bytes(with_swapped), swapped_before)
        self.assertEqual(file_bytes(deep), deep_before)
        self.assertEqual(charts_table(with_moved), [("4700", "2023-06-01", 80000)])


class ShardTest(unittest.TestCase):
    CHARTS = ("overview-numbered", "detail", "harbour")

    def test_parts_merged_give_the_same_tiles_and_metadata(self):
        # Three charts side by side; two far apart, one across 180 degrees
        # (the centre on a tile of one part).
        for charts, zooms, counts in ((self.CHARTS, ZOOMS, (1, 2, 3)), (("detail", "cross180"), "4-7", (2, 3))):
            whole = os.path.join(WORK, "whole.mbtiles")
            run("tiles", *[chart(c) for c in charts], "-o", whole, "--zoom", zooms, "--force")
            self.check_parts(charts, zooms, counts, whole)

    def check_parts(self, charts, zooms, counts, whole):
        for n in counts:
            with self.subTest(charts=charts, n=n):
                parts = []
                for k in range(1, n + 1):
                    part = os.path.join(WORK, f"part-{k}-of-{n}.mbtiles")
                    run("tiles", *[chart(c) for c in charts], "-o", part, "--zoom", zooms, "--force",
                        "--shard", f"{k}/{n}")
                    parts.append(part)
                # Disjoint parts: no tile in two of them.
                keys = [set(tiles(p)) for p in parts]
                self.assertEqual(sum(len(k) for k in keys), len(set().union(*keys)))
                if n > 1:
                    self.assertTrue(all(keys), "an empty part")
                merged = os.path.join(WORK, f"merged-{n}.mbtiles")
                run("tiles", "--merge", *parts, "-o", merged, "--force")
                self.assertEqual(tiles(merged), tiles(whole))
                self.assertEqual(charts_table(merged), charts_table(whole))
                self.assertEqual(metadata(merged), metadata(whole))

    def test_refusals(self):
        png = fresh("merge-png", "detail")
        webp = os.path.join(WORK, "merge-webp.mbtiles")
        run("tiles", chart("detail"), "-o", webp, "--zoom", ZOOMS, "--format", "webp", "--force")
        newer = fresh("merge-newer", "detail-2025")
        out = os.path.join(WORK, "refused-merge.mbtiles")
        for words, status, text in (
                ([chart("detail"), "--shard", "0/2"], 2, "--shard takes K/N"),
                ([chart("detail"), "--shard", "3/2"], 2, "--shard takes K/N"),
                ([chart("detail"), "--shard", "1/0"], 2, "--shard takes K/N"),
                ([chart("detail"), "--shard", "a/b"], 2, "--shard takes K/N"),
                ([chart("detail"), "--shard", "1/2/3"], 2, "--shard takes K/N"),
                (["--merge", png, webp], 1, "differ in their format"),
                (["--merge", png, newer], 1, "nothing merged"),
                (["--merge", png, png + ".absent"], 1, "absent")):
            with self.subTest(words=words):
                self.assertIn(text, run("tiles", *words, "-o", out, status=status))
                self.assertFalse(os.path.exists(out))
        # The same file twice: the same bytes at each place are no conflict.
        run("tiles", "--merge", png, png, "-o", out)
        self.assertEqual(tiles(out), tiles(png))


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
