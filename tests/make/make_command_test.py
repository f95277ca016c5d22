"""orvik make end to end: charts made from GeoTIFFs, a gdalwarp UTM image,
a scan with control points and a photograph-like image, checked through the
plug-in (orvik export of the new chart gives its placement as the plug-in
computes it) and through GDAL's own BSB reader; and the bad inputs.

    make_command_test.py ORVIK MAKE_EXPORT_CHARTS PEAK_RSS [--sanitized]
"""
import math
import os
import re
import resource
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

import numpy
from osgeo import gdal, osr

gdal.UseExceptions()

ORVIK, MAKE_CHARTS, PEAK_RSS = sys.argv[1:4]
SANITIZED = "--sanitized" in sys.argv[4:]
WORK = tempfile.mkdtemp(prefix="orvik-make-test-")
CHARTS = os.path.join(WORK, "charts")


def run(*words, check=True, preexec=None):
    done = subprocess.run([ORVIK, *words], capture_output=True, text=True, preexec_fn=preexec)
    if check and done.returncode != 0:
        raise AssertionError(f"orvik {' '.join(words)}: {done.returncode}\n{done.stdout}{done.stderr}")
    return done


def path(name):
    return os.path.join(WORK, name)


def export(chart, name, rgb=False):
    out = path(name)
    run("--quiet", "export", chart, "-o", out, *(["--rgb"] if rgb else []))
    return out


def make(source, name, *options, check=True):
    out = path(name)
    done = run("make", source, "-o", out, "--force", *options, check=check)
    return out, done


def proof_pixels(stdout):
    m = re.search(r"Proof through the plug-in: (\d+) chart pixels; .* ([\d.]+) m, ([\d.]+) chart pixels", stdout)
    assert m, stdout
    return float(m.group(3))


def check_clean(chart):
    """orvik check finds no error and no warning in a made chart."""
    done = run("check", chart, check=False)
    assert done.returncode == 0 and " 0 errors, 0 warnings" in done.stdout, done.stdout + done.stderr


def rgb_of(ds):
    """R,G,B of every pixel, through the colour table where there is one."""
    if ds.RasterCount >= 3:
        return numpy.dstack([ds.GetRasterBand(b + 1).ReadAsArray() for b in range(3)])
    band = ds.GetRasterBand(1)
    table = band.GetColorTable()
    lut = numpy.zeros((256, 3), dtype=numpy.uint8)
    for i in range(table.GetCount()):
        lut[i] = table.GetColorEntry(i)[:3]
    return lut[band.ReadAsArray()]


def transformer(ds):
    return gdal.Transformer(ds, None, ["DST_SRS=EPSG:4326"])


def placement(chart, source):
    """For every pixel of the chart: where the plug-in puts it (through the
    export of the chart, whose georeference is the plug-in's own conversion)
    in pixels of the source image, and the source pixel's centre that shows
    the same ground; returns (source pixel coordinates of each chart pixel's
    position, rows x cols x 2)."""
    placed = gdal.Open(export(chart, os.path.basename(chart) + ".placed.tif"))
    src = gdal.Open(source)
    h, w = placed.RasterYSize, placed.RasterXSize
    cols, rows = numpy.meshgrid(numpy.arange(w) + 0.5, numpy.arange(h) + 0.5)
    points = numpy.column_stack([cols.ravel(), rows.ravel()])
    geo = numpy.array(transformer(placed).TransformPoints(0, points)[0])[:, :2]
    back = numpy.array(transformer(src).TransformPoints(1, geo)[0])[:, :2]
    return back.reshape(h, w, 2), placed


def header(chart):
    with open(chart, "rb") as f:
        return f.read().split(b"\x1a", 1)[0].decode("latin-1")


def palette(chart, tag):
    return {int(m.group(1)): tuple(int(v) for v in m.groups()[1:])
            for m in re.finditer(tag + r"/(\d+),(\d+),(\d+),(\d+)", header(chart))}


def lab(rgb):
    c = numpy.asarray(rgb, dtype=float) / 255
    lin = numpy.where(c <= 0.04045, c / 12.92, ((c + 0.055) / 1.055) ** 2.4)
    m = numpy.array([[0.4124, 0.3576, 0.1805], [0.2126, 0.7152, 0.0722], [0.0193, 0.1192, 0.9505]])
    xyz = lin @ m.T / numpy.array([0.95047, 1.0, 1.08883])
    d = 6 / 29
    f = numpy.where(xyz > d ** 3, numpy.cbrt(xyz), xyz / (3 * d * d) + 4 / 29)
    return numpy.stack([116 * f[..., 1] - 16, 500 * (f[..., 0] - f[..., 1]), 200 * (f[..., 1] - f[..., 2])], -1)


def photo(name, width, height, srs=3395, lat=43.0, lon=7.0, pixel=4.0, seed=1):
    """A photograph-like RGB GeoTIFF: smooth colour fields, noise and a few
    dark lines, north-up in World Mercator."""
    rng = numpy.random.default_rng(seed)
    y, x = numpy.mgrid[0:height, 0:width].astype(float)
    r = 120 + 80 * numpy.sin(x / 37.0) * numpy.cos(y / 53.0)
    g = 140 + 60 * numpy.sin((x + y) / 71.0)
    b = 160 + 70 * numpy.cos(x / 23.0 - y / 41.0)
    image = numpy.stack([r, g, b], -1) + rng.normal(0, 6, (height, width, 3))
    image[::40, :, :] = 30
    image[:, ::55, :] = 20
    image = numpy.clip(image, 0, 255).astype(numpy.uint8)
    out = path(name)
    ds = gdal.GetDriverByName("GTiff").Create(out, width, height, 3, gdal.GDT_Byte, ["TILED=YES"])
    s = osr.SpatialReference()
    s.ImportFromEPSG(srs)
    ds.SetProjection(s.ExportToWkt())
    ct = osr.CoordinateTransformation(_wgs84(), s)
    e, n, _ = ct.TransformPoint(lon, lat)
    ds.SetGeoTransform([e - width / 2 * pixel, pixel, 0, n + height / 2 * pixel, 0, -pixel])
    for band in range(3):
        ds.GetRasterBand(band + 1).WriteArray(image[:, :, band])
    ds = None
    return out, image


def _wgs84():
    s = osr.SpatialReference()
    s.ImportFromEPSG(4326)
    s.SetAxisMappingStrategy(osr.OAMS_TRADITIONAL_GIS_ORDER)
    return s


def leftovers(folder):
    """Temporary files the maker left behind."""
    return [f for f in os.listdir(folder) if f.startswith(".") and ".CAP." in f]


class RoundTrips(unittest.TestCase):
    """Writer-made charts exported and made again."""

    def check_identity(self, name, rgb=False):
        tif = export(os.path.join(CHARTS, name + ".CAP"), f"{name}{'-rgb' if rgb else ''}.tif", rgb)
        chart, done = make(tif, f"{name}{'-rgb' if rgb else ''}.CAP")
        self.assertIn("the image's own grid", done.stdout)
        self.assertLess(proof_pixels(done.stdout), 0.5)
        back, placed = placement(chart, tif)
        h, w = back.shape[:2]
        cols, rows = numpy.meshgrid(numpy.arange(w) + 0.5, numpy.arange(h) + 0.5)
        off = numpy.hypot(back[..., 0] - cols, back[..., 1] - rows)
        # Every pixel where the original puts it, far within half a pixel.
        self.assertLess(off.max(), 0.05, name)
        # Every colour, read by GDAL's BSB reader, is the original's.
        made = gdal.Open(chart)
        self.assertEqual((made.RasterXSize, made.RasterYSize), (w, h))
        self.assertTrue(numpy.array_equal(rgb_of(made), rgb_of(gdal.Open(tif))), name)
        check_clean(chart)
        return done

    def test_palette_exports_come_back_pixel_for_pixel(self):
        for name in ("mercator-datum", "cross180", "north", "transverse"):
            with self.subTest(name):
                done = self.check_identity(name)
                self.assertIn("the image's palette kept", done.stdout)

    def test_rgb_export_keeps_every_colour(self):
        done = self.check_identity("mercator-datum", rgb=True)
        self.assertIn("every colour of the image kept", done.stdout)

    def test_projections_chosen(self):
        cases = [("cross180", "MERCATOR"), ("north", "MERCATOR"), ("transverse", "TRANSVERSE MERCATOR")]
        for name, projection in cases:
            chart = path(name + ".CAP")
            if not os.path.exists(chart):
                self.check_identity(name)
            self.assertIn(f"PR={projection}", header(chart))
            self.assertIn("GD=WGS 84", header(chart))

    def warped_colours_match(self, chart, source, margin):
        """Each chart pixel shows the source pixel its position falls in,
        wherever that position is more than margin from a source pixel's
        edge (there either neighbour is right to within the margin)."""
        back, placed = placement(chart, source)
        made = rgb_of(gdal.Open(chart))
        src = gdal.Open(source)
        src_rgb = rgb_of(src)
        alpha = src.GetRasterBand(src.RasterCount).ReadAsArray() if src.RasterCount in (2, 4) else None
        fx, fy = back[..., 0], back[..., 1]
        inside = (fx >= 0) & (fy >= 0) & (fx < src.RasterXSize) & (fy < src.RasterYSize)
        ix = numpy.clip(numpy.floor(fx).astype(int), 0, src.RasterXSize - 1)
        iy = numpy.clip(numpy.floor(fy).astype(int), 0, src.RasterYSize - 1)
        if alpha is not None:
            inside &= alpha[iy, ix] > 0
        clear = inside & (numpy.abs(fx - ix - 0.5) < 0.5 - margin) & (numpy.abs(fy - iy - 0.5) < 0.5 - margin)
        same = numpy.all(made == src_rgb[iy, ix], axis=-1)
        self.assertGreater(clear.sum(), 0.5 * inside.sum())
        self.assertEqual(int((clear & ~same).sum()), 0)

    def test_utm_image_from_gdalwarp(self):
        tif = export(os.path.join(CHARTS, "mercator-datum.CAP"), "utm-source.tif")
        utm = path("utm.tif")
        subprocess.run(["gdalwarp", "-q", "-overwrite", "-t_srs", "EPSG:32631", "-r", "near", "-dstalpha", tif, utm],
                       check=True)
        # Kept in its own grid, in Transverse Mercator on the zone's meridian.
        chart, done = make(utm, "utm.CAP")
        self.assertIn("TRANSVERSE MERCATOR (central meridian 3.0000), the image's own grid", done.stdout)
        self.assertLess(proof_pixels(done.stdout), 0.5)
        self.warped_colours_match(chart, utm, 0.0)
        # Warped into Mercator.
        chart, done = make(utm, "utm-mercator.CAP", "--projection", "mercator")
        self.assertIn("resampled (nearest neighbour)", done.stdout)
        self.assertLess(proof_pixels(done.stdout), 0.5)
        self.warped_colours_match(chart, utm, 0.1)
        check_clean(chart)
        # The coverage follows the turned footprint, not the raster's corners.
        self.assertGreater(len(re.findall(r"PLY/", header(chart))), 4)

    def test_polar_stereographic_image_becomes_transverse_mercator(self):
        tif = export(os.path.join(CHARTS, "north.CAP"), "north-source.tif")
        polar = path("polar.tif")
        subprocess.run(["gdalwarp", "-q", "-overwrite", "-t_srs", "EPSG:3995", "-r", "near", "-dstalpha", tif, polar],
                       check=True)
        chart, done = make(polar, "polar.CAP")
        self.assertIn("TRANSVERSE MERCATOR", done.stdout)
        self.assertLess(proof_pixels(done.stdout), 0.5)
        self.warped_colours_match(chart, polar, 0.1)


class ControlPoints(unittest.TestCase):
    """A plain PNG placed by --gcp."""

    @classmethod
    def setUpClass(cls):
        cls.tif = export(os.path.join(CHARTS, "mercator-datum.CAP"), "scan-source.tif")
        cls.png = path("scan.png")
        gdal.Translate(cls.png, cls.tif, format="PNG", rgbExpand="rgb")
        for leftover in (cls.png + ".aux.xml", path("scan.wld"), path("scan.pgw")):
            if os.path.exists(leftover):
                os.remove(leftover)
        ds = gdal.Open(cls.tif)
        tr = transformer(ds)
        w, h = ds.RasterXSize, ds.RasterYSize
        cls.points = []
        for px, py in ((10, 12), (w - 20, 15), (w - 11, h - 9), (25, h - 30)):
            lon, lat, _ = tr.TransformPoint(0, px + 0.5, py + 0.5)[1]
            cls.points.append((px, py, lat, lon))

    def gcps(self, points):
        out = []
        for p in points:
            out += ["--gcp", ",".join(repr(v) for v in p)]
        return out

    def test_four_points_place_the_scan(self):
        chart, done = make(self.png, "scan.CAP", *self.gcps(self.points))
        self.assertEqual(len(re.findall(r"Control point \d", done.stdout)), 4)
        residuals = [float(v) for v in re.findall(r": ([\d.]+) m, [\d.]+ image pixels", done.stdout)]
        self.assertEqual(len(residuals), 4)
        self.assertLess(max(residuals), 1.0)
        self.assertLess(proof_pixels(done.stdout), 0.5)
        back, _ = placement(chart, self.tif)
        h, w = back.shape[:2]
        cols, rows = numpy.meshgrid(numpy.arange(w) + 0.5, numpy.arange(h) + 0.5)
        self.assertLess(numpy.hypot(back[..., 0] - cols, back[..., 1] - rows).max(), 0.1)
        check_clean(chart)

    def test_far_off_point_refused_then_forced(self):
        px, py, lat, lon = self.points[2]
        bad = self.points[:2] + [(px, py, lat + 0.01, lon)] + self.points[3:]  # about 1.1 km north
        out = path("scan-bad.CAP")
        done = run("make", self.png, "-o", out, *self.gcps(bad), check=False)
        self.assertEqual(done.returncode, 2)
        self.assertIn("beyond the bound", done.stdout)
        self.assertEqual(len(done.stderr.strip().splitlines()), 1)
        self.assertFalse(os.path.exists(out))
        done = run("make", self.png, "-o", out, "--force", *self.gcps(bad))
        self.assertIn("beyond the bound", done.stdout)
        self.assertTrue(os.path.exists(out))


class WorldFile(unittest.TestCase):

    def test_png_with_a_world_file_needs_and_takes_srs(self):
        tif = export(os.path.join(CHARTS, "mercator-datum.CAP"), "world-source.tif")
        png = path("world.png")
        gdal.Translate(png, tif, format="PNG", creationOptions=["WORLDFILE=YES"])
        for leftover in (png + ".aux.xml",):
            if os.path.exists(leftover):
                os.remove(leftover)
        self.assertTrue(os.path.exists(path("world.wld")))
        out = path("world.CAP")
        done = run("make", png, "-o", out, check=False)
        self.assertEqual(done.returncode, 2)
        self.assertIn("give --srs", done.stderr)
        wkt = path("world.wkt")
        with open(wkt, "w") as f:
            f.write(gdal.Open(tif).GetProjection())
        chart, done = make(png, "world.CAP", "--srs", wkt)
        self.assertIn("the image's own grid", done.stdout)
        self.assertLess(proof_pixels(done.stdout), 0.5)
        back, _ = placement(chart, tif)
        h, w = back.shape[:2]
        cols, rows = numpy.meshgrid(numpy.arange(w) + 0.5, numpy.arange(h) + 0.5)
        self.assertLess(numpy.hypot(back[..., 0] - cols, back[..., 1] - rows).max(), 0.05)


class Photograph(unittest.TestCase):

    def test_quantised_colours_and_palettes(self):
        source, image = photo("photo.tif", 320, 240)
        chart, done = make(source, "photo.CAP", "--colours", "64")
        self.assertIn("the image's own grid", done.stdout)
        m = re.search(r"mean CIE 1976 colour difference ([\d.]+), largest ([\d.]+)", done.stdout)
        self.assertIsNotNone(m, done.stdout)
        reported = float(m.group(1))
        made = rgb_of(gdal.Open(chart))
        measured = numpy.linalg.norm(lab(made) - lab(image), axis=-1).mean()
        # The figure printed is the one a reader of the two images measures,
        # and it is small for 64 colours on this image.
        self.assertAlmostEqual(reported, measured, delta=0.05)
        self.assertLess(measured, 7.0)
        day, dusk, night = palette(chart, "RGB"), palette(chart, "DSK"), palette(chart, "NGT")
        # 64 colours and index 0, paper white, for pixels without data.
        self.assertLessEqual(len(day), 65)
        self.assertEqual(day[0], (255, 255, 255))
        self.assertEqual(set(day), set(night))
        for i in day:
            ld, lk, ln = lab(day[i])[0], lab(dusk[i])[0], lab(night[i])[0]
            self.assertLess(ln, lk)
            self.assertLess(lk, ld)
        # Different day colours stay different at night.
        self.assertEqual(len(set(night.values())), len(set(day.values())))
        self.assertEqual(palette(chart, "DAY"), day)
        check_clean(chart)

    @unittest.skipIf(SANITIZED, "AddressSanitizer's quarantine keeps freed memory: the peak follows all that was allocated")
    def test_peak_memory_does_not_grow_with_the_image(self):
        # Same width, four times the rows: a whole-image maker would need
        # 3 x 2400 x 3000 bytes (21.6 MB) more.
        peaks = []
        for height in (600, 3000):
            source, _ = photo(f"tall-{height}.tif", 2400, height, seed=height)
            done = subprocess.run([PEAK_RSS, ORVIK, "make", source, "-o", path(f"tall-{height}.CAP"), "--force"],
                                  capture_output=True, text=True)
            peak, status = done.stdout.split()
            self.assertEqual(status, "0", done.stderr)
            peaks.append(int(peak))
        self.assertLess(peaks[1] - peaks[0], 8 * 1024, peaks)


class BadInputs(unittest.TestCase):

    def refused(self, words, output):
        done = run("make", *words, "-o", output, check=False)
        self.assertEqual(done.returncode, 2, done.stdout + done.stderr)
        self.assertEqual(len(done.stderr.strip().splitlines()), 1, done.stderr)
        self.assertTrue(done.stderr.startswith("orvik: "))
        self.assertFalse(os.path.exists(output))
        folder = os.path.dirname(output)
        self.assertEqual(leftovers(folder) if os.path.isdir(folder) else [], [])
        return done

    def test_inputs_that_cannot_make_a_chart(self):
        plain = path("plain.png")
        gdal.GetDriverByName("PNG").CreateCopy(plain, gdal.GetDriverByName("MEM").Create("", 20, 20, 3))
        huge = path("huge.vrt")
        with open(huge, "w") as f:
            f.write('<VRTDataset rasterXSize="1000000" rasterYSize="1000000"><SRS>EPSG:3395</SRS>'
                    '<GeoTransform>0,1,0,0,0,-1</GeoTransform>'
                    '<VRTRasterBand dataType="Byte" band="1"/></VRTDataset>')
        empty = path("empty.vrt")
        with open(empty, "w") as f:
            f.write('<VRTDataset rasterXSize="0" rasterYSize="0"><VRTRasterBand dataType="Byte" band="1"/>'
                    '</VRTDataset>')
        cases = [
            ([plain], "no coordinate reference system"),
            ([huge], "larger than a chart can be"),
            ([empty], ""),
            ([path("missing.tif")], "no such file"),
            ([plain, "--gcp", "1,1,50,5", "--gcp", "2,2,51,6"], "at least three"),
            ([plain, "--colours", "200"], "1 to 127"),
            ([plain, "--projection", "lambert"], "--projection"),
            ([plain, "--edition", "2026-02-30"], "--edition"),
        ]
        for words, text in cases:
            with self.subTest(words[0], text=text):
                done = self.refused(words, path("bad.CAP"))
                self.assertIn(text, done.stderr)

    def test_outputs_that_are_refused(self):
        source, _ = photo("small.tif", 40, 30)
        existing = path("existing.CAP")
        with open(existing, "wb") as f:
            f.write(b"keep me")
        done = run("make", source, "-o", existing, check=False)
        self.assertEqual(done.returncode, 2)
        self.assertIn("--force", done.stderr)
        with open(existing, "rb") as f:
            self.assertEqual(f.read(), b"keep me")
        with open(source, "rb") as f:
            before = f.read()
        done = run("make", source, "-o", source, "--force", check=False)
        self.assertEqual(done.returncode, 2)
        self.assertIn("the output is the input", done.stderr)
        with open(source, "rb") as f:
            self.assertEqual(f.read(), before)
        done = run("make", source, "-o", WORK, "--force", check=False)
        self.assertEqual(done.returncode, 2)
        self.assertIn("folder", done.stderr)
        self.refused([source], path("no-such-folder/x.CAP"))

    def test_unwritable_folder_as_another_user(self):
        if os.getuid() != 0:
            self.skipTest("needs root to become another user")
        folder = tempfile.mkdtemp(prefix="orvik-make-ro-")
        os.chmod(folder, 0o555)
        source, _ = photo("small-ro.tif", 40, 30)
        os.chmod(WORK, 0o755)
        os.chmod(source, 0o644)

        def nobody():
            os.setgid(65534)
            os.setuid(65534)
        probe = subprocess.run([ORVIK, "--version"], capture_output=True, preexec_fn=nobody)
        if probe.returncode != 0:
            self.skipTest("the build is not reachable for another user")
        out = os.path.join(folder, "x.CAP")
        done = run("make", source, "-o", out, check=False, preexec=nobody)
        self.assertEqual(done.returncode, 2, done.stderr)
        self.assertIn("not writable", done.stderr)
        self.assertEqual(os.listdir(folder), [])

    def test_full_disk_keeps_the_old_output(self):
        source, _ = photo("full.tif", 600, 400)
        out = path("full.CAP")
        with open(out, "wb") as f:
            f.write(b"old chart")

        def small_disk():
            signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
            resource.setrlimit(resource.RLIMIT_FSIZE, (60000, 60000))
        done = run("make", source, "-o", out, "--force", check=False, preexec=small_disk)
        self.assertEqual(done.returncode, 2, done.stdout + done.stderr)
        self.assertIn("could not be written", done.stderr)
        with open(out, "rb") as f:
            self.assertEqual(f.read(), b"old chart")
        self.assertEqual(leftovers(WORK), [])

    def test_signal_leaves_nothing(self):
        source, _ = photo("signal.tif", 3000, 2000, srs=3857)
        out = path("signal.CAP")
        process = subprocess.Popen([ORVIK, "make", source, "-o", out, "--force"], stdout=subprocess.PIPE,
                                   stderr=subprocess.PIPE, text=True)
        # Once its temporary file is there the job takes the signal itself
        # (a slow start, as under the sanitizers, would otherwise meet the
        # signal before the job does).
        for _ in range(1000):
            if any(f.startswith(".signal.CAP.") for f in os.listdir(WORK)) or process.poll() is not None:
                break
            time.sleep(0.01)
        time.sleep(0.1)
        process.send_signal(signal.SIGTERM)
        _, err = process.communicate()
        if process.returncode == 0:
            self.skipTest("the chart was finished before the signal")
        self.assertEqual(process.returncode, 143, err)
        self.assertIn("interrupted", err)
        self.assertFalse(os.path.exists(out))
        self.assertEqual(leftovers(WORK), [])


def setUpModule():
    os.makedirs(CHARTS)
    subprocess.run([MAKE_CHARTS, CHARTS], check=True)


def tearDownModule():
    shutil.rmtree(WORK, ignore_errors=True)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
