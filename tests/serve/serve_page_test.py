"""The map page of orvik serve in headless Chromium, driven by selenium and
chromium-driver: the screenshot shows the tiles as the server draws them
(its pixels equal the same tiles stitched), the chart outlines and the
scale bar; a click on a chart names it; the pointer's position reads in
degrees and minutes; the night button switches the tiles.

    serve_page_test.py ORVIK MAKE_EXPORT_CHARTS
"""
import atexit
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

import numpy
from osgeo import gdal

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from serve_support import Server  # noqa: E402

gdal.UseExceptions()
ORVIK, MAKE_CHARTS = sys.argv[1:3]
WORK = tempfile.mkdtemp(prefix="orvik-serve-page-")


def decode_png(data, name):
    """rows x columns x 4 (R,G,B,A) of a PNG."""
    path = f"/vsimem/{name}.png"
    gdal.FileFromMemBuffer(path, data)
    try:
        ds = gdal.Open(path)
        bands = [ds.GetRasterBand(b + 1).ReadAsArray() for b in range(ds.RasterCount)]
        ds = None
    finally:
        gdal.Unlink(path)
    if len(bands) == 3:
        bands.append(numpy.full_like(bands[0], 255))
    return numpy.dstack(bands)


def start_browser():
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service

    options = webdriver.ChromeOptions()
    options.binary_location = shutil.which("chromium") or "/usr/bin/chromium"
    for flag in ["--headless=new", "--disable-gpu", "--disable-quic", "--no-first-run",
                 "--disable-background-networking", "--disable-component-update", "--disable-sync",
                 "--force-device-scale-factor=1", "--window-size=1000,760", "--hide-scrollbars",
                 "--user-data-dir=" + os.path.join(WORK, "profile")]:
        options.add_argument(flag)
    # Chromium starts as root only without its sandbox.
    if hasattr(os, "geteuid") and os.geteuid() == 0:
        options.add_argument("--no-sandbox")
    driver_path = shutil.which("chromedriver") or "/usr/bin/chromedriver"
    return webdriver.Chrome(service=Service(driver_path), options=options)


def wait_until(driver, script, timeout=30):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if driver.execute_script(script):
            return
        time.sleep(0.1)
    raise AssertionError("the page did not get there: " + script)


class PageTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        made = os.path.join(WORK, "made")
        os.makedirs(made)
        subprocess.run([MAKE_CHARTS, made], check=True)
        cls.folder = os.path.join(WORK, "charts")
        os.makedirs(cls.folder)
        for name in ["overview", "detail", "mercator-datum"]:
            shutil.copy(os.path.join(made, name + ".CAP"), cls.folder)
        cls.server = Server(ORVIK, [cls.folder], "--zoom", "11-15")
        cls.driver = start_browser()
        cls.driver.get(cls.server.base + "/")
        wait_until(cls.driver, "return window.orvikMap && orvikMap.ready && orvikMap.outlines !== null")

    @classmethod
    def tearDownClass(cls):
        cls.driver.quit()
        assert cls.server.stop() == 0

    def screenshot(self):
        return decode_png(self.driver.get_screenshot_as_png(), "screen")

    def test_a_screenshot_shows_the_tiles_as_served(self):
        d = self.driver
        d.execute_script("orvikMap.map.removeLayer(orvikMap.outlines);"
                         "document.querySelector('.leaflet-control-container').style.display = 'none';")
        time.sleep(1.0)  # the tiles' fade
        wait_until(d, "return orvikMap.ready")
        screen = self.screenshot()
        tiles = d.execute_script("""
            return Array.from(document.querySelectorAll('.leaflet-tile-loaded')).map(function (t) {
                var r = t.getBoundingClientRect();
                return [t.src, r.left, r.top, r.width, r.height];
            });""")
        self.assertGreater(len(tiles), 2)
        compared = equal = 0
        for src, left, top, width, height in tiles:
            self.assertEqual((width, height), (256, 256))
            self.assertEqual((left, top), (round(left), round(top)))
            path = re.sub(r"^https?://[^/]+", "", src)
            status, _, body = self.server.get(path)
            self.assertEqual(status, 200, path)
            tile = decode_png(body, "tile")
            # The part of the tile inside the window, where the tile is opaque.
            x0, y0 = int(left), int(top)
            xs, ys = max(0, -x0), max(0, -y0)
            xe, ye = min(256, screen.shape[1] - x0), min(256, screen.shape[0] - y0)
            if xe <= xs or ye <= ys:
                continue
            part = tile[ys:ye, xs:xe]
            shown = screen[y0 + ys:y0 + ye, x0 + xs:x0 + xe]
            opaque = part[:, :, 3] == 255
            compared += int(opaque.sum())
            equal += int((numpy.all(part[:, :, :3] == shown[:, :, :3], axis=2) & opaque).sum())
        self.assertGreater(compared, 50000)
        self.assertEqual(equal, compared)
        d.execute_script("orvikMap.outlines.addTo(orvikMap.map);"
                         "document.querySelector('.leaflet-control-container').style.display = '';")

    def test_outlines_scale_bar_and_position(self):
        d = self.driver
        screen = self.screenshot()
        outline = numpy.all(numpy.abs(screen[:, :, :3].astype(int) - [192, 24, 122]) < 40, axis=2)
        self.assertGreater(int(outline.sum()), 500)
        lines = [e.text for e in d.find_elements("css selector", ".leaflet-control-scale-line")]
        self.assertEqual(len(lines), 2)
        self.assertRegex(lines[0], r"^\d+ k?m$")
        self.assertRegex(lines[1], r"^[\d.]+ NM$")
        widths = d.execute_script("return Array.from(document.querySelectorAll('.leaflet-control-scale-line'))"
                                  ".map(function (e) { return e.getBoundingClientRect().width; });")
        self.assertTrue(all(20 < w <= 152 for w in widths), widths)

        from selenium.webdriver.common.action_chains import ActionChains
        map_element = d.find_element("id", "map")
        ActionChains(d).move_to_element_with_offset(map_element, 40, 30).perform()
        text = d.find_element("css selector", ".orvik-position").text
        self.assertRegex(text, r"^\d\d°\d\d\.\d{3}'[NS] \d{3}°\d\d\.\d{3}'[EW]$")
        size = map_element.size
        lat, lon = d.execute_script(
            "var p = orvikMap.map.containerPointToLatLng([arguments[0], arguments[1]]); return [p.lat, p.lng];",
            size["width"] / 2 + 40, size["height"] / 2 + 30)
        m = re.match(r"(\d+)°([\d.]+)'([NS]) (\d+)°([\d.]+)'([EW])", text)
        shown_lat = (int(m.group(1)) + float(m.group(2)) / 60) * (1 if m.group(3) == "N" else -1)
        shown_lon = (int(m.group(4)) + float(m.group(5)) / 60) * (1 if m.group(6) == "E" else -1)
        # Within a pixel or two of the pointer, as Leaflet rounds it.
        self.assertAlmostEqual(shown_lat, lat, delta=0.001)
        self.assertAlmostEqual(shown_lon, lon, delta=0.001)

    def test_a_click_on_a_chart_names_it(self):
        d = self.driver
        features = json.loads(self.server.get("/charts.geojson")[2])["features"]
        detail = min(features, key=lambda f: f["properties"]["scale"])
        ring = detail["geometry"]["coordinates"][0]
        lon = sum(p[0] for p in ring[:-1]) / (len(ring) - 1)
        lat = sum(p[1] for p in ring[:-1]) / (len(ring) - 1)
        x, y = d.execute_script(
            "var p = orvikMap.map.latLngToContainerPoint([arguments[0], arguments[1]]); return [p.x, p.y];", lat, lon)
        from selenium.webdriver.common.action_chains import ActionChains
        map_element = d.find_element("id", "map")
        size = map_element.size
        ActionChains(d).move_to_element_with_offset(map_element, x - size["width"] / 2, y - size["height"] / 2).click().perform()
        wait_until(d, "return document.querySelector('.orvik-chart-name') !== null", 10)
        popup = d.find_element("css selector", ".leaflet-popup-content").text
        self.assertTrue(popup.startswith(detail["properties"]["name"]), popup)
        self.assertIn("1:20000", popup)
        self.assertIn(detail["properties"]["edition"] or "\u2013", popup)

    def test_night_button_switches_the_tiles(self):
        d = self.driver
        buttons = {b.get_attribute("value"): b for b in d.find_elements("css selector", ".orvik-schemes button")}
        self.assertEqual(set(buttons), {"day", "dusk", "night"})
        buttons["night"].click()
        wait_until(d, "return orvikMap.ready && orvikMap.scheme === 'night'")
        sources = d.execute_script("return Array.from(document.querySelectorAll('.leaflet-tile-loaded'))"
                                   ".map(function (t) { return t.src; });")
        self.assertTrue(sources and all("/tiles/night/" in s for s in sources), sources)
        buttons["day"].click()
        wait_until(d, "return orvikMap.ready && orvikMap.scheme === 'day'")


if __name__ == "__main__":
    atexit.register(shutil.rmtree, WORK, True)
    if not shutil.which("chromium") or not shutil.which("chromedriver"):
        print("serve_page: chromium or chromedriver missing (tools/setup.sh installs them)")
        sys.exit(1)
    unittest.main(argv=[sys.argv[0], "-v"])
