"""Hostile charts against the commands: unreadable lines, longitudes near
1e20, extreme header values, a claimed size far beyond the file, a deep zoom
range, and folders that hold what a scan cannot look into. Each chart is
written here byte by byte (hostile_charts.py).

    hostile_charts_test.py ORVIK [--sanitized]
"""
import json
import os
import shutil
import sqlite3
import stat
import struct
import subprocess
import sys
import tempfile
import unittest

import numpy
from osgeo import gdal

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import hostile_charts as hc  # noqa: E402

gdal.UseExceptions()
ORVIK = sys.argv[1]
SANITIZED = "--sanitized" in sys.argv[2:]
WORK = tempfile.mkdtemp(prefix="orvik-hostile-test-")
W, H = 400, 200
NORTH, WEST, SOUTH, EAST = 50.01, 5.0, 50.0, 5.015
BOX = [(NORTH, WEST), (NORTH, EAST), (SOUTH, EAST), (SOUTH, WEST)]


def path(name):
    return os.path.join(WORK, name)


def orvik(*words, timeout=60, env=None, preexec=None, quiet=True):
    return subprocess.run([ORVIK, *(["--quiet"] if quiet else []), *words], capture_output=True, text=True,
                          timeout=timeout, env=env, preexec_fn=preexec)


def stripes(y):
    return [2 if (y // 10) % 2 == 0 else 3] * W


def write_chart(name, bad_from=None, coverage=None, references=None, **kwargs):
    """A 400 x 200 chart; with bad_from, the index puts lines bad_from and
    after past the end of the file (the open still passes its checks)."""
    lines = [hc.encode_line(stripes(y), y, 2) for y in range(H)]
    refs = references or hc.corner_references(W, H, NORTH, WEST, SOUTH, EAST)
    data = hc.chart_bytes(W, H, lines, refs, coverage or BOX, **kwargs)
    if bad_from is not None:
        start = data.index(b"\x1a\x00") + 3
        offsets, at = [], start
        for line in lines:
            offsets.append(at)
            at += len(line)
        past = [o if i < bad_from else len(data) + 10 * (i - bad_from + 1) for i, o in enumerate(offsets)]
        data = hc.chart_bytes(W, H, lines, refs, coverage or BOX, index=past, **kwargs)
    with open(path(name), "wb") as f:
        f.write(data)
    return path(name)


def old_output(name):
    with open(path(name), "wb") as f:
        f.write(b"the old output, kept byte for byte")
    return path(name)


def unchanged(test, name):
    with open(path(name), "rb") as f:
        test.assertEqual(f.read(), b"the old output, kept byte for byte")
    test.assertEqual([n for n in os.listdir(WORK) if ".orvik-" in n], [])


def tile_pixels(mbtiles):
    """{(z, x, row): RGBA array} of every tile."""
    out = {}
    db = sqlite3.connect(mbtiles)
    for z, x, row, data in db.execute("SELECT zoom_level, tile_column, tile_row, tile_data FROM tiles"):
        name = f"/vsimem/t-{z}-{x}-{row}.png"
        gdal.FileFromMemBuffer(name, bytes(data))
        ds = gdal.Open(name)
        bands = [ds.GetRasterBand(b + 1).ReadAsArray() for b in range(ds.RasterCount)]
        if len(bands) == 3:
            bands.append(numpy.full_like(bands[0], 255))
        out[(z, x, row)] = numpy.dstack(bands)
        ds = None
        gdal.Unlink(name)
    db.close()
    return out


class UnreadableLines(unittest.TestCase):
    def test_export_marks_them_without_data_and_names_them(self):
        chart = write_chart("damaged.CAP", bad_from=120)
        bits = path("bits.bgr")
        for words in ([], ["--rgb"]):
            with self.subTest(words=words):
                out = old_output("damaged.tif")
                done = orvik("export", chart, "-o", out, "--force", *words)
                self.assertEqual(done.returncode, 1, done.stderr)
                self.assertIn("do not decode (lines 119-199)", done.stderr)
                self.assertIn("--allow-damaged", done.stderr)
                self.assertEqual(len(done.stderr.strip().splitlines()), 1, done.stderr)
                unchanged(self, "damaged.tif")
                done = orvik("export", chart, "-o", out, "--force", "--allow-damaged", *words)
                self.assertEqual(done.returncode, 0, done.stderr)
                ds = gdal.Open(out)
                band = ds.GetRasterBand(1)
                self.assertEqual(band.GetMaskFlags(), gdal.GMF_PER_DATASET)
                mask = band.GetMaskBand().ReadAsArray()
                # Line 119's bytes run on past the end of the file too.
                self.assertTrue((mask[:119] == 255).all())
                self.assertTrue((mask[119:] == 0).all())
                # The readable rows are the chart's own.
                self.assertEqual(orvik("bits", chart, "--rect", f"0,0,{W},119", "--raw", "-o", bits,
                                       "--force").returncode, 0)
                expected = numpy.fromfile(bits, dtype=numpy.uint8).reshape(119, W, 3)[:, :, ::-1]
                if ds.RasterCount == 3:
                    got = numpy.dstack([ds.GetRasterBand(b + 1).ReadAsArray() for b in range(3)])
                else:
                    table = band.GetColorTable()
                    lut = numpy.array([table.GetColorEntry(i)[:3] for i in range(256)], dtype=numpy.uint8)
                    got = lut[band.ReadAsArray()]
                numpy.testing.assert_array_equal(got[:119], expected)
                ds = None

    def test_a_chart_with_no_readable_line_is_all_without_data(self):
        chart = write_chart("unreadable.CAP", bad_from=0)
        out = path("unreadable.tif")
        done = orvik("export", chart, "-o", out, "--force")
        self.assertEqual(done.returncode, 1, done.stderr)
        self.assertIn("200 of 200 lines do not decode (lines 0-199)", done.stderr)
        self.assertEqual(orvik("export", chart, "-o", out, "--force", "--allow-damaged").returncode, 0)
        ds = gdal.Open(out)
        self.assertTrue((ds.GetRasterBand(1).GetMaskBand().ReadAsArray() == 0).all())
        ds = None

    def test_tiles_leave_them_transparent_never_another_rows_colour(self):
        plain = write_chart("sound.CAP")
        chart = write_chart("damaged-tiles.CAP", bad_from=120)
        for name, source in (("sound.mbtiles", plain), ("damaged.mbtiles", chart)):
            words = ["tiles", source, "-o", path(name), "--force", "--zoom", "13-16"]
            if source == chart:
                out = old_output(name)
                done = orvik(*words)
                self.assertEqual(done.returncode, 1, done.stderr)
                self.assertIn("do not decode (lines 119-199)", done.stderr)
                unchanged(self, name)
                words.append("--allow-damaged")
            done = orvik(*words)
            self.assertEqual(done.returncode, 0, done.stderr)
        sound, damaged = tile_pixels(path("sound.mbtiles")), tile_pixels(path("damaged.mbtiles"))
        self.assertTrue(set(damaged) <= set(sound))
        transparent = 0
        for key, pixels in damaged.items():
            opaque = pixels[:, :, 3] == 255
            # Every drawn pixel is the sound chart's own there.
            numpy.testing.assert_array_equal(pixels[opaque], sound[key][opaque])
            transparent += int(((sound[key][:, :, 3] == 255) & ~opaque).sum())
        self.assertGreater(transparent, 1000)


def geojson_longitudes(text):
    out = []

    def walk(v):
        if isinstance(v, list) and len(v) == 2 and all(isinstance(c, (int, float)) for c in v):
            out.append(v[0])
        elif isinstance(v, list):
            for e in v:
                walk(e)
    for feature in json.loads(text)["features"]:
        if feature["geometry"]:
            walk(feature["geometry"]["coordinates"])
    return out


class ExtremeValues(unittest.TestCase):
    def test_far_longitudes_finish_and_stay_within_a_turn(self):
        folder = path("far")
        os.makedirs(folder, exist_ok=True)
        for lon in (1e6, 1e20):
            with self.subTest(lon=lon):
                chart = write_chart(f"far/lon-{lon:g}.CAP", coverage=[(NORTH, lon)] + BOX[1:])
                # The old tools looped for ever here (1e20) or for half a minute (1e6).
                for words in (["export", chart, "-o", path("far.tif"), "--force"],
                              ["tiles", chart, "-o", path("far.mbtiles"), "--force"]):
                    done = orvik(*words, timeout=30)
                    self.assertEqual(done.returncode, 0, done.stderr)
                done = orvik("info", "--geojson", chart, timeout=30)
                self.assertEqual(done.returncode, 0, done.stderr)
                longitudes = geojson_longitudes(done.stdout)
                self.assertTrue(longitudes and all(-180 <= x <= 180 for x in longitudes), longitudes)
        done = orvik("info", "--json", folder, timeout=30)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(len(done.stdout.strip().splitlines()), 3)

    def test_values_beyond_what_a_chart_can_be_are_refused_or_said_in_one_line(self):
        # A reference pixel of 2^32 (with SC=1e-30 and Transverse Mercator,
        # or alone): the plug-in places the chart and says its accuracy is
        # poor, and so do the tools (but with --quiet); a reference
        # longitude of 1e20: the plug-in places nothing, the tools refuse.
        # One line either way, and no undefined behaviour (the sanitizers'
        # run).
        refs = hc.corner_references(W, H, NORTH, WEST, SOUTH, EAST)
        far_pixel = refs[:4] + [(4294967296, 100, 50.005, 5.0075)]
        far_ref = [(x, y, lat, lon + 1e20 if i == 0 else lon) for i, (x, y, lat, lon) in enumerate(refs)]
        cases = [
            ("tm-sc.CAP", dict(projection="TRANSVERSE MERCATOR", parameter=5.0, scale="1e-30",
                               references=far_pixel), 0, "accuracy is poor"),
            ("ref-pixel.CAP", dict(references=far_pixel), 0, "accuracy is poor"),
            ("ref-lon.CAP", dict(references=far_ref), 1, "orvik: "),
        ]
        for name, kwargs, status, line in cases:
            chart = write_chart(name, **kwargs)
            for words in (["export", chart, "-o", path("x.tif"), "--force"],
                          ["tiles", chart, "-o", path("x.mbtiles"), "--force", "--zoom", "14-16"]):
                with self.subTest(chart=name, command=words[0]):
                    done = orvik(*words, timeout=30, quiet=False)
                    self.assertEqual(done.returncode, status, done.stderr)
                    self.assertEqual(len(done.stderr.strip().splitlines()), 1, done.stderr)
                    self.assertIn(line, done.stderr)
                    if status == 0:
                        self.assertEqual(orvik(*words, timeout=30).stderr, "")
            # Its header still reads.
            self.assertEqual(orvik("info", "--json", chart, timeout=30).returncode, 0)


def peak_kib(words, env):
    """Peak resident memory of one orvik run, in a child of its own."""
    _, kib, status = hc.measured_run([ORVIK, "--quiet", *words], env=env)
    return kib, status


class ClaimedSize(unittest.TestCase):
    def test_band_memory_follows_the_budget_not_the_claimed_width(self):
        # 1,000,000 x 256 pixels in 2 kB: 256 rows of the claimed width were
        # 1 GB of band buffers to export, and a window of them 190 MiB to tile.
        width, height = 1000000, 256
        lines = [hc.one_run_line(2 if (y // 20) % 2 == 0 else 3, width, y) for y in range(height)]
        chart = path("claims.CAP")
        with open(chart, "wb") as f:
            f.write(hc.chart_bytes(width, height, lines, hc.corner_references(width, height, 50.5, 5.0, 50.49, 6.0),
                                   [(50.5, 5.0), (50.5, 6.0), (50.49, 6.0), (50.49, 5.0)]))
        env = dict(os.environ, ORVIK_LINE_CACHE_MB="16")
        # What the program takes for a small chart: the toolkit, the plug-in, libtiff.
        base, status = peak_kib(["export", write_chart("small.CAP"), "-o", path("small.tif"), "--force"], env)
        self.assertEqual(status, 0)
        runs = [
            (["export", chart, "-o", path("claims.tif"), "--force"], 64),
            (["tiles", chart, "-o", path("claims.mbtiles"), "--force", "--zoom", "17-17"], 64),
        ]
        for words, bound_mib in runs:
            with self.subTest(command=words[0]):
                kib, status = peak_kib(words, env)
                self.assertEqual(status, 0)
                if SANITIZED:
                    continue  # AddressSanitizer keeps freed memory: the peak follows all that was allocated
                # The line budget (16 MiB), the band or the batch's windows
                # (64 MiB) and 40 MiB for the rest.
                self.assertLess(kib - base, (16 + bound_mib + 40) * 1024, (kib, base))


class DeepZooms(unittest.TestCase):
    def test_a_tile_count_beyond_the_bound_is_printed_and_refused(self):
        # 400 x 200 pixels over 2 degrees of longitude: some 10^8 tiles at
        # zoom 24, which used to start without a word.
        done = orvik("tiles", write_chart("deep-wide.CAP", references=hc.corner_references(W, H, 51, 5, 50, 7)),
                     "-o", old_output("deep.mbtiles"), "--zoom", "0-24", timeout=30)
        self.assertEqual(done.returncode, 2, done.stderr)  # the existing output comes first
        out = path("deep-new.mbtiles")
        done = orvik("tiles", path("deep-wide.CAP"), "-o", out, "--zoom", "0-24", timeout=30)
        self.assertEqual(done.returncode, 1, done.stderr)
        count = int(done.stdout.split(" tiles to visit")[0].split("\n")[-1])
        self.assertGreater(count, 1000000)
        self.assertIn(f"{count} tiles are more than 1000000 (--force", done.stderr)
        self.assertFalse(os.path.exists(out))


class FolderScans(unittest.TestCase):
    def test_what_a_scan_cannot_look_into_is_named_and_fails(self):
        scan = path("scan")
        shutil.rmtree(scan, ignore_errors=True)
        os.makedirs(os.path.join(scan, "sub"))
        shutil.copy(write_chart("scan-chart.CAP"), os.path.join(scan, "sub", "a.CAP"))
        os.symlink("nowhere.CAP", os.path.join(scan, "dangling.CAP"))
        os.mkfifo(os.path.join(scan, "pipe.CAP"))
        os.symlink("loop2.CAP", os.path.join(scan, "loop1.CAP"))
        os.symlink("loop1.CAP", os.path.join(scan, "loop2.CAP"))
        os.symlink("..", os.path.join(scan, "sub", "up"))
        os.symlink("sub", os.path.join(scan, "again"))
        expected = {
            "dangling.CAP": "a symbolic link to nothing",
            "pipe.CAP": "not a regular file",
            "loop1.CAP": "a loop of symbolic links",
            "loop2.CAP": "a loop of symbolic links",
            os.path.join("sub", "up"): "a link back to a folder above it",
        }
        if os.getuid() == 0:
            os.mknod(os.path.join(scan, "device.CAP"), stat.S_IFCHR | 0o644, os.makedev(1, 3))
            expected["device.CAP"] = "not a regular file"
        done = orvik("info", "--json", scan, timeout=30)
        self.assertEqual(done.returncode, 1, done.stderr)
        entries = [json.loads(line) for line in done.stdout.splitlines()]
        summary = entries.pop()
        by_file = {os.path.relpath(e["file"], scan): e for e in entries}
        # The folder reached through a link too is listed once, by its own path.
        self.assertEqual(by_file.pop(os.path.join("sub", "a.CAP"))["status"], "ok")
        self.assertEqual(set(by_file), set(expected))
        for name, reason in expected.items():
            self.assertEqual(by_file[name]["status"], "failed")
            self.assertIn(reason, by_file[name]["reason"])
        self.assertEqual((summary["charts"], summary["failed"]), (len(expected) + 1, len(expected)))
        for fmt in ("--csv", "--geojson", None):
            done = orvik("info", *([fmt] if fmt else []), scan, timeout=30)
            self.assertEqual(done.returncode, 1, (fmt, done.stderr))
            self.assertIn("loop1.CAP", done.stdout)
        # The check names the same and fails.
        done = orvik("check", scan, timeout=60)
        self.assertEqual(done.returncode, 1, done.stderr)
        for name, reason in expected.items():
            self.assertIn(f"{os.path.join(scan, name)}: {reason}", done.stderr)
        # Given by name, a loop says it is one.
        done = orvik("info", os.path.join(scan, "loop1.CAP"))
        self.assertIn("a loop of symbolic links", done.stderr)

    def test_an_unreadable_folder_is_a_failure_as_another_user(self):
        if os.getuid() != 0:
            self.skipTest("needs root to become another user")

        def nobody():
            os.setgid(65534)
            os.setuid(65534)
        if subprocess.run([ORVIK, "--version"], capture_output=True, preexec_fn=nobody).returncode != 0:
            self.skipTest("the build is not reachable for another user")
        scan = tempfile.mkdtemp(prefix="orvik-scan-locked-")
        os.chmod(scan, 0o755)
        locked = os.path.join(scan, "locked")
        os.mkdir(locked)
        shutil.copy(write_chart("locked-chart.CAP"), os.path.join(locked, "b.CAP"))
        os.chmod(locked, 0)
        try:
            done = orvik("info", scan, preexec=nobody)
            self.assertEqual(done.returncode, 1, done.stderr)
            self.assertIn("failed  " + locked + "  the folder cannot be read: Permission denied", done.stdout)
            self.assertIn("1 chart: 0 opened, 1 failed", done.stdout)
            # As root the same folder holds a chart.
            self.assertEqual(orvik("info", scan).returncode, 0)
        finally:
            os.chmod(locked, 0o755)
            shutil.rmtree(scan)


if __name__ == "__main__":
    try:
        unittest.main(argv=sys.argv[:1], verbosity=2)
    finally:
        shutil.rmtree(WORK, ignore_errors=True)
