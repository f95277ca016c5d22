"""orvik export --cog read back by GDAL (layout, overviews, mask, the
validator), and orvik export and orvik tiles over folders and lists of
charts (--skip-bad, the summary, nothing written by default).

    cog_and_inputs_test.py ORVIK MAKE_EXPORT_CHARTS SAMPLE_CHART
"""
import atexit
import os
import re
import shutil
import sqlite3
import subprocess
import sys
import tempfile
import unittest

import numpy
from osgeo import gdal
from osgeo_utils.samples import validate_cloud_optimized_geotiff

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import hostile_charts as hc  # noqa: E402

gdal.UseExceptions()

ORVIK, MAKE_CHARTS, SAMPLE = sys.argv[1:4]
WORK = tempfile.mkdtemp(prefix="orvik-cog-test-")
CHARTS = os.path.join(WORK, "charts")


def orvik(*words, env=None):
    return subprocess.run([ORVIK, "--quiet", *words], capture_output=True, text=True, timeout=120, env=env)


def ok(*words, env=None):
    done = orvik(*words, env=env)
    if done.returncode != 0:
        raise AssertionError(f"orvik {' '.join(words)}: {done.returncode}\n{done.stdout}{done.stderr}")
    return done


def path(*names):
    return os.path.join(WORK, *names)


def rgb_of(band, table):
    """R,G,B of a band, through the colour table when there is one."""
    if table is None:
        return None
    lut = numpy.zeros((256, 3), dtype=numpy.uint8)
    for i in range(table.GetCount()):
        lut[i] = table.GetColorEntry(i)[:3]
    return lut[band.ReadAsArray()]


def levels_rgb(ds):
    """R,G,B of the image and of each overview, largest first."""
    first = ds.GetRasterBand(1)
    table = first.GetColorTable()
    out = []
    for k in range(-1, first.GetOverviewCount()):
        bands = [ds.GetRasterBand(b + 1) if k < 0 else ds.GetRasterBand(b + 1).GetOverview(k)
                 for b in range(ds.RasterCount)]
        if table is not None:
            out.append(rgb_of(bands[0], table))
        else:
            out.append(numpy.dstack([b.ReadAsArray() for b in bands]))
    return out


def box_average(rgb, level):
    """The chart's box average of 2^level blocks: sums divided by the pixels
    the block holds (a block the chart ends in holds fewer), truncated."""
    n = 1 << level
    h, w = rgb.shape[:2]
    hh, ww = -(-h // n), -(-w // n)
    padded = numpy.zeros((hh * n, ww * n, 3), dtype=numpy.uint64)
    padded[:h, :w] = rgb
    counts = numpy.zeros((hh * n, ww * n), dtype=numpy.uint64)
    counts[:h, :w] = 1
    sums = padded.reshape(hh, n, ww, n, 3).sum(axis=(1, 3))
    count = counts.reshape(hh, n, ww, n).sum(axis=(1, 3))
    return (sums // count[:, :, None]).astype(numpy.uint8), padded, counts


def validator_errors(name):
    return validate_cloud_optimized_geotiff.validate(name, full_check=True)[0]


class CloudOptimizedTest(unittest.TestCase):
    # chart, options, overview sizes expected
    TABLE = [
        ("sample", SAMPLE, [], [(800, 600), (400, 300), (200, 150)]),
        ("sample rgb", SAMPLE, ["--rgb"], [(800, 600), (400, 300), (200, 150)]),
        ("transverse rgb", "transverse", ["--rgb"], [(350, 250), (175, 125)]),
        ("rotated", "rotated", [], [(350, 250), (175, 125)]),
    ]

    def chart(self, name):
        return name if os.path.isabs(name) else os.path.join(CHARTS, name + ".CAP")

    def test_gdal_reads_the_layout_overviews_and_pixels(self):
        for label, name, words, overviews in self.TABLE:
            with self.subTest(label):
                chart = self.chart(name)
                cog, plain = path("c.tif"), path("p.tif")
                ok("export", chart, "-o", cog, "--cog", "--force", *words)
                ok("export", chart, "-o", plain, "--force", *words)
                info = gdal.Info(cog, format="json")
                self.assertEqual(info["metadata"]["IMAGE_STRUCTURE"].get("LAYOUT"), "COG")
                self.assertEqual(info["metadata"]["IMAGE_STRUCTURE"].get("COMPRESSION"), "DEFLATE")
                self.assertEqual(validator_errors(cog), [])
                ds, ref = gdal.Open(cog), gdal.Open(plain)
                band = ds.GetRasterBand(1)
                self.assertEqual(band.GetBlockSize(), [256, 256])
                self.assertEqual([(band.GetOverview(k).XSize, band.GetOverview(k).YSize)
                                  for k in range(band.GetOverviewCount())], overviews)
                for k in range(band.GetOverviewCount()):
                    self.assertEqual(band.GetOverview(k).GetBlockSize(), [256, 256])
                # The same georeference and the same chart pixels as the
                # plain export.
                self.assertEqual(ds.GetGeoTransform(), ref.GetGeoTransform())
                self.assertEqual(ds.GetProjection(), ref.GetProjection())
                levels = levels_rgb(ds)
                chart_rgb = levels_rgb(ref)[0]
                numpy.testing.assert_array_equal(levels[0], chart_rgb)
                for k, overview in enumerate(levels[1:], 1):
                    expected, padded, counts = box_average(chart_rgb, k)
                    if "--rgb" in words:
                        numpy.testing.assert_array_equal(overview, expected, err_msg=f"overview {k}")
                        continue
                    # A palette holds no mixed colours: the average where it
                    # is a palette colour, else the entry nearest to it; no
                    # colour of the block itself is nearer.
                    palette = numpy.unique(chart_rgb.reshape(-1, 3), axis=0).astype(int)
                    in_palette = (expected.reshape(-1, 1, 3).astype(int) == palette[None]).all(axis=2).any(axis=1)
                    got = overview.reshape(-1, 3).astype(int)
                    want = expected.reshape(-1, 3).astype(int)
                    numpy.testing.assert_array_equal(got[in_palette], want[in_palette])
                    self.assertGreater(in_palette.sum(), 0.5 * len(in_palette))
                    distance = ((got - want) ** 2).sum(axis=1)
                    nearest_any = ((palette[None] - want[:, None]) ** 2).sum(axis=2).min(axis=1)
                    self.assertTrue((distance >= nearest_any).all())
                    self.assertTrue((got[:, None] == palette[None]).all(axis=2).any(axis=1).all())

    def test_unreadable_lines_are_masked_in_the_image_and_its_overviews(self):
        width, height, bad_from = 600, 200, 150
        lines = [hc.encode_line([2 if (y // 10) % 2 == 0 else 3] * width, y, 2) for y in range(height)]
        refs = hc.corner_references(width, height, 50.01, 5.0, 50.0, 5.02)
        box = [(50.01, 5.0), (50.01, 5.02), (50.0, 5.02), (50.0, 5.0)]
        data = hc.chart_bytes(width, height, lines, refs, box)
        start = data.index(b"\x1a\x00") + 3
        offsets, at = [], start
        for line in lines:
            offsets.append(at)
            at += len(line)
        past = [o if i < bad_from else len(data) + 10 * (i - bad_from + 1) for i, o in enumerate(offsets)]
        chart = path("damaged.CAP")
        with open(chart, "wb") as f:
            f.write(hc.chart_bytes(width, height, lines, refs, box, index=past))
        out = path("damaged.tif")
        done = orvik("export", chart, "-o", out, "--cog")
        self.assertEqual(done.returncode, 1, done.stderr)
        self.assertIn("nothing written", done.stderr)
        self.assertFalse(os.path.exists(out))
        done = ok("export", chart, "-o", out, "--cog", "--allow-damaged")
        # The last line before the bad index runs into them: the report
        # names the rows that do not decode.
        first_bad = int(re.search(r"lines (\d+)-199\)", done.stderr).group(1))
        self.assertIn(first_bad, (bad_from - 1, bad_from))
        self.assertEqual(validator_errors(out), [])
        ds = gdal.Open(out)
        band = ds.GetRasterBand(1)
        self.assertEqual(band.GetMaskFlags(), gdal.GMF_PER_DATASET)
        mask = band.GetMaskBand().ReadAsArray()
        self.assertTrue((mask[:first_bad] == 255).all())
        self.assertTrue((mask[first_bad:] == 0).all())
        self.assertEqual(band.GetMaskBand().GetOverviewCount(), band.GetOverviewCount())
        for k in range(band.GetOverviewCount()):
            m = band.GetMaskBand().GetOverview(k).ReadAsArray()
            n = 2 << k
            rows_with_data = first_bad // n  # a block holding a bad row has no data
            self.assertTrue((m[:rows_with_data] == 255).all(), k)
            self.assertTrue((m[rows_with_data:] == 0).all(), k)


def outputs(folder):
    return sorted(os.listdir(folder)) if os.path.isdir(folder) else []


class FoldersTest(unittest.TestCase):
    """A folder with a sub-folder of good charts, a file under a chart's name
    that is none, and a chart the export refuses (more than a pixel off)."""

    @classmethod
    def setUpClass(cls):
        cls.folder = path("catalogue")
        os.makedirs(os.path.join(cls.folder, "sub"))
        for name in ("detail", "overview", "bent"):
            shutil.copy(os.path.join(CHARTS, name + ".CAP"), os.path.join(cls.folder, "sub"))
        shutil.copy(SAMPLE, os.path.join(cls.folder, "sample.CAP"))
        with open(os.path.join(cls.folder, "sub", "broken.cap"), "wb") as f:
            f.write(b"not a chart at all")

    def test_export_stops_before_writing_anything_unless_skip_bad(self):
        out = path("exported") + "/"
        done = orvik("export", self.folder, "-o", out)
        self.assertEqual(done.returncode, 1, done.stderr)
        self.assertIn("broken.cap", done.stderr)
        self.assertIn("bent.CAP: the written georeference would be", done.stderr)
        self.assertIn("nothing written", done.stderr)
        self.assertRegex(done.stderr, r"Summary: 5 charts, 0 written, 2 failed, \d+\.\d s\n$")
        self.assertEqual(outputs(out), [])

        done = orvik("export", self.folder, "-o", out, "--skip-bad", "--cog")
        self.assertEqual(done.returncode, 1, done.stderr)
        self.assertRegex(done.stderr, r"broken\.cap.*\(skipped\)")
        self.assertRegex(done.stderr, r"bent\.CAP: the written georeference would be .*\(skipped\)")
        self.assertRegex(done.stderr, r"Summary: 5 charts, 3 written, 2 failed, \d+\.\d s\n$")
        self.assertEqual(outputs(out), ["detail.tif", "overview.tif", "sample.tif"])
        for name in outputs(out):
            self.assertEqual(validator_errors(os.path.join(out, name)), [])
        # The outputs are there now: without --force the whole run is
        # refused before anything is replaced.
        before = {n: os.path.getmtime(os.path.join(out, n)) for n in outputs(out)}
        done = orvik("export", os.path.join(self.folder, "sample.CAP"), os.path.join(self.folder, "sub", "detail.CAP"),
                     "-o", out)
        self.assertEqual(done.returncode, 2, done.stderr)
        self.assertIn("exists (--force replaces it)", done.stderr)
        self.assertEqual({n: os.path.getmtime(os.path.join(out, n)) for n in outputs(out)}, before)
        self.assertFalse([n for n in outputs(out) if ".orvik-" in n])

    def test_several_charts_need_a_folder_and_distinct_names(self):
        sample = os.path.join(self.folder, "sample.CAP")
        detail = os.path.join(self.folder, "sub", "detail.CAP")
        done = orvik("export", sample, detail, "-o", path("one.tif"))
        self.assertEqual(done.returncode, 2, done.stderr)
        self.assertFalse(os.path.exists(path("one.tif")))
        twin = path("twin")
        os.makedirs(twin, exist_ok=True)
        shutil.copy(detail, os.path.join(twin, "sample.CAP"))
        done = orvik("export", sample, os.path.join(twin, "sample.CAP"), "-o", path("twins") + "/")
        self.assertEqual(done.returncode, 2, done.stderr)
        self.assertIn("would both be written as", done.stderr)
        self.assertEqual(outputs(path("twins")), [])
        out = path("pair") + "/"
        done = ok("export", sample, detail, "-o", out, "--rgb")
        self.assertEqual(outputs(out), ["detail.tif", "sample.tif"])
        self.assertRegex(done.stderr, r"Summary: 2 charts, 2 written, 0 failed")
        self.assertEqual(gdal.Open(os.path.join(out, "detail.tif")).RasterCount, 3)

    def test_tiles_of_a_folder_in_one_set_with_skip_bad(self):
        out = path("catalogue.mbtiles")
        done = orvik("tiles", self.folder, "-o", out, "--zoom", "11-12")
        self.assertEqual(done.returncode, 1, done.stderr)
        self.assertIn("broken.cap", done.stderr)
        self.assertIn("nothing written", done.stderr)
        self.assertFalse(os.path.exists(out))
        done = orvik("tiles", self.folder, "-o", out, "--zoom", "11-12", "--skip-bad")
        self.assertEqual(done.returncode, 1, done.stderr)
        self.assertRegex(done.stderr, r"broken\.cap.*\(skipped\)")
        summary = re.search(r"Summary: 5 charts, 1 failed, (\d+) tiles at zooms 11 to 12, \d+\.\d s\n$", done.stderr)
        self.assertIsNotNone(summary, done.stderr)
        db = sqlite3.connect(out)
        tiles = db.execute("SELECT COUNT(*) FROM tiles").fetchone()[0]
        self.assertEqual(tiles, int(summary.group(1)))
        # Every chart that opened is in the one set, the broken file not
        # (the charts table has one row a chart; the metadata name gives
        # each name once).
        paths = [os.path.basename(p) for (p,) in db.execute("SELECT path FROM orvik_charts")]
        self.assertEqual(len(paths), 4, paths)
        self.assertNotIn("broken.cap", paths)
        names = dict(db.execute("SELECT name, value FROM metadata"))["name"]
        self.assertEqual(set(names.split(", ")), set(n for (n,) in db.execute("SELECT name FROM orvik_charts")))
        db.close()

    def test_tiles_skip_a_chart_they_would_place_off_and_bound_the_rest(self):
        # At zoom 4 the tiles' grid (a node every 16 tile pixels, some 150 km)
        # cannot follow the bent chart's polynomials to a tile pixel; the
        # detail chart it can. (At zoom 8 the grid is 4 chart pixels off,
        # a fifteenth of a tile pixel there: drawn in place.)
        bent = os.path.join(self.folder, "sub", "bent.CAP")
        detail = os.path.join(self.folder, "sub", "detail.CAP")
        out = path("placed.mbtiles")
        done = orvik("tiles", bent, detail, "-o", out, "--zoom", "4-4")
        self.assertEqual(done.returncode, 1, done.stderr)
        self.assertIn("the tiles would be", done.stderr)
        self.assertFalse(os.path.exists(out))
        done = orvik("tiles", bent, detail, "-o", out, "--zoom", "4-4", "--skip-bad")
        self.assertEqual(done.returncode, 1, done.stderr)
        self.assertRegex(done.stderr, r"bent\.CAP: the tiles would be .*\(skipped\)")
        self.assertRegex(done.stderr, r"Summary: 2 charts, 1 failed, 1 tiles at zooms 4 to 4")
        db = sqlite3.connect(out)
        metadata = dict(db.execute("SELECT name, value FROM metadata"))
        db.close()
        west, south, east, north = (float(v) for v in metadata["bounds"].split(","))
        # The detail chart's box alone (the bent chart reaches 5.2622 E).
        self.assertGreater(west, 5.3)
        self.assertLess(east, 5.35)


if __name__ == "__main__":
    atexit.register(shutil.rmtree, WORK, True)
    os.makedirs(CHARTS)
    subprocess.run([MAKE_CHARTS, CHARTS], check=True, stdout=subprocess.DEVNULL)
    unittest.main(argv=[sys.argv[0], "-v"])
