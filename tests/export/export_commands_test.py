"""orvik export and orvik tiles end to end: GDAL reads what they wrote and
the result is checked against the chart's own answers (orvik locate, orvik
bits).

    export_commands_test.py ORVIK MAKE_EXPORT_CHARTS SAMPLE_CHART
"""
import atexit
import json
import math
import os
import re
import shutil
import sqlite3
import subprocess
import sys
import tempfile
import unittest

import numpy
from osgeo import gdal, osr

gdal.UseExceptions()

ORVIK, MAKE_CHARTS, SAMPLE = sys.argv[1:4]
WORK = tempfile.mkdtemp(prefix="orvik-export-test-")
CHARTS = os.path.join(WORK, "charts")


def run(*words):
    """orvik's standard output; fails the test run on a non-zero status. The
    tests write their outputs again and again: --force replaces them."""
    if "-o" in words:
        words = (*words, "--force")
    done = subprocess.run([ORVIK, "--quiet", *words], capture_output=True, text=True)
    if done.returncode != 0:
        raise AssertionError(f"orvik {' '.join(words)}: {done.returncode}\n{done.stdout}{done.stderr}")
    return done.stdout


def chart(name):
    return os.path.join(CHARTS, name + ".CAP")


def references(path):
    """(x, y, lat, lon) of every REF record in the chart's header."""
    with open(path, "rb") as f:
        header = f.read().split(b"\x1a", 1)[0].decode("latin-1")
    out = []
    for m in re.finditer(r"REF/\d+,([-\d.]+),([-\d.]+),([-\d.]+),([-\d.]+)", header):
        out.append(tuple(float(v) for v in m.groups()))
    return out


def locate(path, lat, lon):
    r = json.loads(run("locate", path, repr(lat), repr(lon), "--json"))
    return r["x"], r["y"]


def error_factor(path):
    return json.loads(run("info", "--json", "--full", path))["error_factor"]


def bits(path, x, y, w, h):
    """R,G,B of the chart's pixels as the host gets them, rows x columns x 3."""
    out = os.path.join(WORK, "bits.bgr")
    run("bits", path, "--rect", f"{x},{y},{w},{h}", "--raw", "-o", out)
    bgr = numpy.fromfile(out, dtype=numpy.uint8).reshape(h, w, 3)
    return bgr[:, :, ::-1]


def raster_rgb(ds):
    """The GeoTIFF's pixels as R,G,B, through its colour table if it has one."""
    if ds.RasterCount == 3:
        return numpy.dstack([ds.GetRasterBand(b + 1).ReadAsArray() for b in range(3)])
    band = ds.GetRasterBand(1)
    table = band.GetColorTable()
    lut = numpy.zeros((256, 3), dtype=numpy.uint8)
    for i in range(table.GetCount()):
        lut[i] = table.GetColorEntry(i)[:3]
    return lut[band.ReadAsArray()]


def raster_position(ds, lat, lon):
    """Raster (pixel-is-area) coordinates of a WGS 84 position."""
    wgs84 = osr.SpatialReference()
    wgs84.ImportFromEPSG(4326)
    wgs84.SetAxisMappingStrategy(osr.OAMS_TRADITIONAL_GIS_ORDER)
    if ds.GetGCPCount():
        t = gdal.Transformer(ds, None, ["METHOD=GCP_TPS"])
        # The transformer's destination is the GCPs' own CRS (WGS 84).
        ok, p = t.TransformPoint(1, lon, lat, 0)
        assert ok
        return p[0], p[1]
    srs = osr.SpatialReference(wkt=ds.GetProjection())
    srs.SetAxisMappingStrategy(osr.OAMS_TRADITIONAL_GIS_ORDER)
    x, y, _ = osr.CoordinateTransformation(wgs84, srs).TransformPoint(lon, lat)
    inverse = gdal.InvGeoTransform(ds.GetGeoTransform())
    return gdal.ApplyGeoTransform(inverse, x, y)


# name, how it is georeferenced, GDAL's projection method
GEOTIFF_TABLE = [
    ("mercator-datum", "projected", "Mercator_1SP"),
    ("dtm-shift", "projected", "Mercator_1SP"),
    ("region3", "projected", "Mercator_1SP"),
    ("cross180", "projected", "Mercator_1SP"),
    ("transverse", "projected", "Transverse_Mercator"),
    ("rotated", "projected", "Mercator_1SP"),
    ("polynomials", "gcps", None),
]


class LocateTest(unittest.TestCase):
    def test_chart_pixels_convert_exactly_both_ways(self):
        # Chart pixels are fractional, whole numbers at pixel centres: a
        # reference point's pixel gives its own position (on WGS 84, to the
        # single precision the chart holds its points in, a tenth of these
        # charts' 12 m pixels; half a pixel off was 6 m), and every pixel
        # comes back from its position.
        for name in ("mercator-datum", "dtm-shift", "transverse", "rotated", "cross180", "polynomials"):
            path = chart(name)
            exact = name in ("transverse", "rotated", "cross180")
            points = references(path)[:4] + [(12.25, 7.75, None, None), (-0.5, 499.5, None, None)]
            for x, y, lat, lon in points:
                with self.subTest(chart=name, pixel=(x, y)):
                    p = json.loads(run("locate", path, "--pixel", f"{x},{y}", "--json"))
                    self.assertEqual((p["x"], p["y"]), (x, y))
                    if exact and lat is not None:
                        north = (p["lat"] - lat) * 111320
                        east = math.remainder(p["lon"] - lon, 360) * 111320 * math.cos(math.radians(lat))
                        self.assertLess(math.hypot(north, east), 1.2)
                    back = locate(path, p["lat"], p["lon"])
                    # Across 180 degrees the chart's conversion of a
                    # longitude given west of the meridian comes back 0.03
                    # pixel away (its own precision there, not the tools').
                    slack = 0.05 if name == "cross180" else 1e-6
                    self.assertAlmostEqual(back[0], x, delta=slack)
                    self.assertAlmostEqual(back[1], y, delta=slack)


class CheckBeforeWritingTest(unittest.TestCase):
    def test_a_file_more_than_a_pixel_off_is_written_only_with_force(self):
        # The bent chart's ground control points cannot follow its
        # polynomials out to its far reference point.
        path = chart("bent")
        tif = os.path.join(WORK, "bent.tif")
        with open(tif, "wb") as f:
            f.write(b"an old file")
        done = subprocess.run([ORVIK, "--quiet", "export", path, "-o", tif + ".new"], capture_output=True, text=True)
        self.assertEqual(done.returncode, 1, done.stderr)
        self.assertRegex(done.stderr, r"^orvik: the written georeference would be \d+\.\d chart pixels from the "
                                      r"chart's own at a reference point: nothing written \(--force writes it anyway\)\n$")
        self.assertRegex(done.stdout, r"Largest difference .* reference points: \d{3,}\.\d+ m")
        self.assertFalse(os.path.exists(tif + ".new"))
        self.assertEqual([n for n in os.listdir(WORK) if ".orvik-" in n], [])
        # Without --force an old file under the name stays as it was.
        done = subprocess.run([ORVIK, "--quiet", "export", path, "-o", tif], capture_output=True, text=True)
        self.assertEqual(done.returncode, 2, done.stderr)
        with open(tif, "rb") as f:
            self.assertEqual(f.read(), b"an old file")
        done = subprocess.run([ORVIK, "--quiet", "export", path, "-o", tif, "--force"], capture_output=True, text=True)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(gdal.Open(tif).GetGCPCount(), 17 * 17)
        # The sound charts pass the same check and are written.
        run("export", chart("polynomials"), "-o", tif)


class GeoTiffTest(unittest.TestCase):
    def test_each_chart_reads_back_with_its_crs_position_and_pixels(self):
        for name, kind, method in GEOTIFF_TABLE:
            with self.subTest(chart=name):
                path = chart(name)
                tif = os.path.join(WORK, name + ".tif")
                report = run("export", path, "-o", tif)
                self.assertIn("Bounds (left,bottom,right,top):", report)
                difference = float(re.search(r"reference points: ([\d.]+) m", report).group(1))
                # The datum shift the chart applies changes across the chart;
                # the file takes each of its grid points with the shift of a
                # view there, as drawing does (it took the centre's for all,
                # 0.11 m off at the corners of the European 1950 chart). A
                # north-up chart is written north-up: the turn its fit leaves
                # (the shift's change, single precision) is given up, at most
                # a twentieth of a pixel (0.6 m); 0.06 m here.
                north_up = kind == "projected" and name != "rotated"
                self.assertLess(difference, 0.1 if north_up else 0.001)

                ds = gdal.Open(tif)
                self.assertEqual(ds.GetMetadata("IMAGE_STRUCTURE").get("COMPRESSION"), "DEFLATE")
                self.assertEqual(ds.GetRasterBand(1).GetBlockSize(), [256, 256])
                self.assertEqual(ds.GetMetadataItem("AREA_OR_POINT"), "Area")
                if kind == "projected":
                    srs = osr.SpatialReference(wkt=ds.GetProjection())
                    self.assertTrue(srs.IsProjected())
                    self.assertEqual(srs.GetAttrValue("PROJECTION"), method)
                    self.assertEqual(srs.GetAttrValue("GEOGCS|DATUM"), "WGS_1984")
                    self.assertEqual(ds.GetGCPCount(), 0)
                    # The turned chart's columns run 20 degrees off east;
                    # the others' only by what their own fit leaves.
                    gt = ds.GetGeoTransform()
                    angle = math.degrees(math.atan2(gt[4], gt[1]))
                    self.assertAlmostEqual(angle, -20.0 if name == "rotated" else 0.0, delta=0.01)
                    if name != "rotated":
                        # North-up: written as pixel scale and tie point, with
                        # no turn of the fit's noise, so GDAL cuts it by a
                        # window of the plane ("geotransform is rotated"
                        # otherwise).
                        self.assertEqual((gt[2], gt[4]), (0.0, 0.0))
                        window = [gt[0] + 10 * gt[1], gt[3] + 10 * gt[5], gt[0] + 60 * gt[1], gt[3] + 40 * gt[5]]
                        cut = gdal.Translate("/vsimem/window.tif", ds, projWin=window)
                        self.assertEqual((cut.RasterXSize, cut.RasterYSize), (50, 30))
                        cut = None
                        gdal.Unlink("/vsimem/window.tif")
                    if method == "Transverse_Mercator":
                        self.assertAlmostEqual(srs.GetProjParm(osr.SRS_PP_SCALE_FACTOR), 1.0)
                        self.assertAlmostEqual(srs.GetProjParm(osr.SRS_PP_CENTRAL_MERIDIAN), 9.0)
                    else:
                        self.assertAlmostEqual(srs.GetProjParm(osr.SRS_PP_SCALE_FACTOR), 0.9996)
                else:
                    self.assertEqual(ds.GetGCPCount(), 17 * 17)
                    gcp_srs = osr.SpatialReference(wkt=ds.GetGCPProjection())
                    self.assertTrue(gcp_srs.IsGeographic())

                # Each reference point's position lands where the chart
                # itself puts it: within half a pixel plus the chart's error.
                tolerance = 0.5 + error_factor(path) * max(ds.RasterXSize, ds.RasterYSize)
                worst = 0
                for x, y, lat, lon in references(path):
                    lx, ly = locate(path, lat, lon)
                    col, row = raster_position(ds, lat, lon)
                    # Raster space puts pixel centres at i + 0.5.
                    self.assertLess(abs(col - 0.5 - lx), tolerance, (name, x, y))
                    self.assertLess(abs(row - 0.5 - ly), tolerance, (name, x, y))
                    worst = max(worst, abs(col - 0.5 - lx), abs(row - 0.5 - ly))
                # The writer's charts are exact: a slip of half a pixel (area
                # against point) would show here.
                self.assertLess(worst, 0.05, name)

                expected = bits(path, 0, 0, ds.RasterXSize, ds.RasterYSize)
                numpy.testing.assert_array_equal(raster_rgb(ds), expected)

    def test_rgb_and_night_scheme(self):
        rgb = os.path.join(WORK, "sample-rgb.tif")
        run("export", SAMPLE, "-o", rgb, "--rgb")
        ds = gdal.Open(rgb)
        self.assertEqual(ds.RasterCount, 3)
        self.assertEqual(ds.GetRasterBand(1).GetColorInterpretation(), gdal.GCI_RedBand)
        expected = bits(SAMPLE, 0, 0, ds.RasterXSize, ds.RasterYSize)
        numpy.testing.assert_array_equal(raster_rgb(ds), expected)

        day = os.path.join(WORK, "sample-day.tif")
        night = os.path.join(WORK, "sample-night.tif")
        run("export", SAMPLE, "-o", day)
        run("export", SAMPLE, "-o", night, "--scheme", "night")
        day_pixels = raster_rgb(gdal.Open(day))
        night_pixels = raster_rgb(gdal.Open(night))
        numpy.testing.assert_array_equal(day_pixels, expected)
        # The night palette is darker everywhere the day one is light.
        self.assertLess(night_pixels.mean(), day_pixels.mean() / 2)


def web_mercator_pixel(lat, lon, zoom):
    size = 256 * 2 ** zoom
    x = (lon + 180) / 360 * size
    phi = math.radians(lat)
    y = (1 - math.log(math.tan(math.pi / 4 + phi / 2)) / math.pi) / 2 * size
    return x, y


def tile_pixel(db, zoom, wx, wy):
    """R,G,B,A of world pixel (wx, wy) at zoom, or None when its tile is absent."""
    tx, ty = int(wx // 256), int(wy // 256)
    row = db.execute("SELECT tile_data FROM tiles WHERE zoom_level = ? AND tile_column = ? AND tile_row = ?",
                     (zoom, tx, 2 ** zoom - 1 - ty)).fetchone()
    if row is None:
        return None
    name = f"/vsimem/tile-{zoom}-{tx}-{ty}"
    gdal.FileFromMemBuffer(name, bytes(row[0]))
    ds = gdal.Open(name)
    px, py = int(wx - tx * 256), int(wy - ty * 256)
    values = [int(ds.GetRasterBand(b + 1).ReadAsArray(px, py, 1, 1)[0, 0]) for b in range(ds.RasterCount)]
    ds = None
    gdal.Unlink(name)
    return tuple(values[:3]) + ((values[3],) if len(values) == 4 else (255,))


class MbtilesTest(unittest.TestCase):
    def check_schema_and_metadata(self, db, min_zoom, max_zoom, fmt):
        tables = {r[0]: r[1] for r in db.execute("SELECT name, sql FROM sqlite_master WHERE type = 'table'")}
        self.assertEqual(set(tables), {"metadata", "tiles", "orvik_charts"})
        columns = [r[1] for r in db.execute("PRAGMA table_info(tiles)")]
        self.assertEqual(columns, ["zoom_level", "tile_column", "tile_row", "tile_data"])
        meta = dict(db.execute("SELECT name, value FROM metadata"))
        for key in ("name", "format", "bounds", "center", "minzoom", "maxzoom", "type"):
            self.assertIn(key, meta)
        self.assertEqual(meta["format"], fmt)
        self.assertEqual(meta["type"], "overlay")
        self.assertEqual((int(meta["minzoom"]), int(meta["maxzoom"])), (min_zoom, max_zoom))
        left, bottom, right, top = (float(v) for v in meta["bounds"].split(","))
        self.assertLess(left, right)
        self.assertLess(bottom, top)
        self.assertGreaterEqual(bottom, -85.0511)
        self.assertLessEqual(top, 85.0511)
        centre_lon, centre_lat, centre_zoom = (float(v) for v in meta["center"].split(","))
        self.assertTrue(left <= centre_lon <= right and bottom <= centre_lat <= top)
        self.assertTrue(min_zoom <= centre_zoom <= max_zoom)
        zooms = [r[0] for r in db.execute("SELECT DISTINCT zoom_level FROM tiles ORDER BY 1")]
        self.assertEqual(zooms, list(range(min_zoom, max_zoom + 1)))
        return meta, (left, bottom, right, top)

    def test_each_chart_has_its_colours_at_its_reference_points(self):
        for name, fmt in [("mercator-datum", "png"), ("dtm-shift", "png"), ("cross180", "png"), ("transverse", "webp"),
                          ("polynomials", "png"), ("region3", "webp"), ("rotated", "png")]:
            with self.subTest(chart=name):
                path = chart(name)
                out = os.path.join(WORK, name + ".mbtiles")
                report = run("tiles", path, "-o", out, "--format", fmt)
                zooms = re.search(r"Zoom (\d+) to (\d+)", report)
                min_zoom, max_zoom = int(zooms.group(1)), int(zooms.group(2))
                self.assertEqual(max_zoom - min_zoom, 4)
                difference = float(re.search(r"reference points: ([\d.]+) m", report).group(1))
                # The chart's own Transverse Mercator forward works in single
                # precision (0.4 m steps at 60 degrees); the others are exact.
                self.assertLess(difference, 0.5 if name == "transverse" else 0.2 if name == "mercator-datum" else 0.01)

                gdal_ds = gdal.Open(out)
                self.assertEqual(gdal_ds.GetDriver().ShortName, "MBTiles")
                gdal_ds = None
                db = sqlite3.connect(out)
                meta, box = self.check_schema_and_metadata(db, min_zoom, max_zoom, fmt)
                if fmt == "webp":
                    blob = db.execute("SELECT tile_data FROM tiles LIMIT 1").fetchone()[0]
                    self.assertEqual((blob[:4], blob[8:12]), (b"RIFF", b"WEBP"))
                refs = references(path)
                if name == "cross180":
                    self.assertEqual((box[0], box[2]), (-180.0, 180.0))
                    # Tiles on both sides of the meridian.
                    columns = [r[0] for r in db.execute(
                        "SELECT DISTINCT tile_column FROM tiles WHERE zoom_level = ?", (max_zoom,))]
                    self.assertIn(0, columns)
                    self.assertIn(2 ** max_zoom - 1, columns)
                else:
                    # Every reference pixel's position (as the chart puts it
                    # in WGS 84) lies within the bounds.
                    for x, y, _, _ in refs:
                        p = json.loads(run("locate", path, "--pixel", f"{int(x)},{int(y)}", "--json"))
                        self.assertTrue(box[0] <= p["lon"] <= box[2] and box[1] <= p["lat"] <= box[3], (name, x, y))
                # The tile pixel at each reference point's position shows a
                # colour of the chart within a pixel of where the chart puts it.
                for x, y, lat, lon in refs:
                    lx, ly = locate(path, lat, lon)
                    ix, iy = int(math.floor(lx + 0.5)), int(math.floor(ly + 0.5))
                    near = bits(path, ix - 1, iy - 1, 3, 3).reshape(-1, 3)
                    wx, wy = web_mercator_pixel(lat, lon, max_zoom)
                    value = tile_pixel(db, max_zoom, wx, wy)
                    if value is None or value[3] == 0:
                        # Only at or beyond the raster's edge (the coverage
                        # polygon runs through the corner pixels' centres; the
                        # datum shift moves positions by several pixels).
                        self.assertTrue(ix <= 0 or ix >= 699 or iy <= 0 or iy >= 499, (name, x, y, value))
                        continue
                    self.assertIn(list(value[:3]), near.tolist(), (name, x, y))
                db.close()

    def test_the_larger_scale_chart_draws_over_the_smaller(self):
        out = os.path.join(WORK, "two.mbtiles")
        # Given in either order, the 1:20000 chart wins.
        for order in ([chart("overview"), chart("detail")], [chart("detail"), chart("overview")]):
            report = run("tiles", *order, "-o", out, "--zoom", "12-15")
            # Each chart up to its own native zoom, the finer one to the highest.
            tops = {}
            for name, top in re.findall(r"(\w+)\.CAP: bounds[^\n]*\n  tiled at zooms 12 to (\d+)", report):
                tops[name] = int(top)
            self.assertEqual(tops["detail"], 15, report)
            self.assertLess(tops["overview"], 15, report)
            db = sqlite3.connect(out)
            red = bits(chart("detail"), 200, 150, 1, 1).reshape(3).tolist()
            blue = bits(chart("overview"), 300, 200, 1, 1).reshape(3).tolist()
            self.assertNotEqual(red, blue)
            for zoom in (12, tops["overview"], tops["overview"] + 1, 15):
                with self.subTest(zoom=zoom):
                    # Inside both charts: the detail's colour.
                    wx, wy = web_mercator_pixel(50.21, 5.33, zoom)
                    self.assertEqual(list(tile_pixel(db, zoom, wx, wy)), red + [255])
                    # Inside the overview only: its colour up to its own
                    # native zoom, nothing beyond.
                    wx, wy = web_mercator_pixel(50.19, 5.26, zoom)
                    value = tile_pixel(db, zoom, wx, wy)
                    if zoom <= tops["overview"]:
                        self.assertEqual(list(value), blue + [255])
                    else:
                        self.assertTrue(value is None or value[3] == 0, value)
            # Far outside both: no tile at all.
            wx, wy = web_mercator_pixel(50.4, 5.8, 15)
            self.assertIsNone(tile_pixel(db, 15, wx, wy))
            rows = db.execute("SELECT tile_column, tile_row FROM tiles WHERE zoom_level = 15").fetchall()
            # TMS rows: at 50 degrees north the rows count from the south edge.
            ty = int(web_mercator_pixel(50.2, 5.3, 15)[1] // 256)
            self.assertIn(2 ** 15 - 1 - ty, [r[1] for r in rows])
            db.close()

    def test_wrong_options_exit_with_2_and_write_nothing(self):
        out = os.path.join(WORK, "refused.mbtiles")
        for words in (["--zoom", "3"], ["--zoom", "5-2"], ["--zoom", "0-25"], ["--zoom", "a-b"],
                      ["--format", "gif"], ["--scheme", "noon"]):
            with self.subTest(words=words):
                done = subprocess.run([ORVIK, "--quiet", "tiles", SAMPLE, "-o", out, *words], capture_output=True,
                                      text=True)
                self.assertEqual(done.returncode, 2, done.stderr)
                self.assertFalse(os.path.exists(out))
        done = subprocess.run([ORVIK, "--quiet", "export", SAMPLE, "-o", out, "--scheme", "noon"],
                              capture_output=True, text=True)
        self.assertEqual(done.returncode, 2)

    def test_progress_bar_only_on_a_terminal(self):
        import pty
        out = os.path.join(WORK, "progress.mbtiles")
        # Piped: no progress line.
        done = subprocess.run([ORVIK, "--quiet", "tiles", SAMPLE, "-o", out, "--force"], capture_output=True, text=True)
        self.assertNotIn("\r", done.stderr)
        # On a terminal: the progress line, which ends with every tile.
        pid, fd = pty.fork()
        if pid == 0:
            os.execv(ORVIK, [ORVIK, "--quiet", "tiles", SAMPLE, "-o", out, "--force"])
        text = b""
        while True:
            try:
                chunk = os.read(fd, 4096)
            except OSError:
                break
            if not chunk:
                break
            text += chunk
        _, status = os.waitpid(pid, 0)
        self.assertEqual(os.waitstatus_to_exitcode(status), 0)
        self.assertIn(b" tiles/s", text)
        # Every tile looked at counts, written or left out as empty.
        self.assertRegex(text, rb"\r(\d+)/\1  ")

    def test_coarser_zooms_average_the_chart(self):
        out = os.path.join(WORK, "sample.mbtiles")
        report = run("tiles", SAMPLE, "-o", out)
        zooms = re.search(r"Zoom (\d+) to (\d+)", report)
        min_zoom = int(zooms.group(1))
        db = sqlite3.connect(out)
        # A colour that no palette entry has can only come from averaging.
        palette = {tuple(c) for c in bits(SAMPLE, 0, 0, 1600, 1200).reshape(-1, 3).tolist()}
        name = "/vsimem/coarse"
        seen_mixed = False
        for (blob,) in db.execute("SELECT tile_data FROM tiles WHERE zoom_level = ?", (min_zoom,)):
            gdal.FileFromMemBuffer(name, bytes(blob))
            ds = gdal.Open(name)
            pixels = numpy.dstack([ds.GetRasterBand(b + 1).ReadAsArray() for b in range(3)]).reshape(-1, 3)
            alpha = ds.GetRasterBand(4).ReadAsArray().reshape(-1) if ds.RasterCount == 4 else None
            for i, p in enumerate(pixels.tolist()):
                if (alpha is None or alpha[i]) and tuple(p) not in palette:
                    seen_mixed = True
                    break
            ds = None
            gdal.Unlink(name)
        self.assertTrue(seen_mixed)
        db.close()


if __name__ == "__main__":
    atexit.register(shutil.rmtree, WORK, True)
    os.makedirs(CHARTS)
    subprocess.run([MAKE_CHARTS, CHARTS], check=True)
    unittest.main(argv=[sys.argv[0], "-v"])
