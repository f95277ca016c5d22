"""The README's pictures of orvik make: a made-up satellite image of a coast
(UTM, R,G,B with line work), the chart made from it, drawn in day, dusk and
night.

    /usr/bin/python3 tools/make_pictures.py build/orvik docs
"""
import os
import subprocess
import sys
import tempfile

import numpy
from osgeo import gdal, osr

gdal.UseExceptions()


def smooth_noise(rng, h, w, scales):
    out = numpy.zeros((h, w))
    for scale, weight in scales:
        coarse = rng.normal(0, 1, (h // scale + 2, w // scale + 2))
        ys = numpy.linspace(0, coarse.shape[0] - 1.001, h)
        xs = numpy.linspace(0, coarse.shape[1] - 1.001, w)
        y0, x0 = ys.astype(int), xs.astype(int)
        fy, fx = (ys - y0)[:, None], (xs - x0)[None, :]
        c = coarse
        out += weight * ((1 - fy) * ((1 - fx) * c[y0][:, x0] + fx * c[y0][:, x0 + 1]) +
                         fy * ((1 - fx) * c[y0 + 1][:, x0] + fx * c[y0 + 1][:, x0 + 1]))
    return out


def coast(w, h):
    rng = numpy.random.default_rng(11)
    y, x = numpy.mgrid[0:h, 0:w].astype(float)
    height = (x / w - 0.45) * 3 + 0.6 * smooth_noise(rng, h, w, [(120, 1.0), (40, 0.5), (12, 0.2)])
    sea = height < 0
    depth = numpy.clip(-height, 0, 1.5) / 1.5
    land = numpy.clip(height, 0, 2) / 2
    r = numpy.where(sea, 20 + 40 * (1 - depth), 90 + 60 * land)
    g = numpy.where(sea, 70 + 90 * (1 - depth), 120 + 40 * land - 30 * land * land)
    b = numpy.where(sea, 110 + 80 * (1 - depth), 60 + 30 * land)
    shore = sea & (height > -0.06)
    r, g, b = (numpy.where(shore, 225, c) for c in (r, g, b))
    image = numpy.stack([r, g, b], -1) + rng.normal(0, 3, (h, w, 3))
    # Line work: a road along the coast and a pier.
    road = (~sea) & (numpy.abs(height - 0.35) < 0.012)
    image[road] = (40, 40, 40)
    image[(numpy.abs(y - h * 0.55) < 1.5) & (x > w * 0.3) & (x < w * 0.5)] = (230, 230, 230)
    return numpy.clip(image, 0, 255).astype(numpy.uint8)


def main():
    orvik, docs = sys.argv[1:3]
    work = tempfile.mkdtemp(prefix="orvik-make-pictures-")
    w, h = 640, 480
    image = coast(w, h)
    source = os.path.join(work, "coast.tif")
    ds = gdal.GetDriverByName("GTiff").Create(source, w, h, 3, gdal.GDT_Byte)
    srs = osr.SpatialReference()
    srs.ImportFromEPSG(32632)
    ds.SetProjection(srs.ExportToWkt())
    # 8 m pixels, turned by 5 degrees in the UTM grid.
    a = numpy.radians(5)
    ds.SetGeoTransform([590000, 8 * numpy.cos(a), 8 * numpy.sin(a), 6540000, 8 * numpy.sin(a), -8 * numpy.cos(a)])
    for band in range(3):
        ds.GetRasterBand(band + 1).WriteArray(image[:, :, band])
    ds = None
    gdal.Translate(os.path.join(docs, "make-image.png"), source, format="PNG")
    chart = os.path.join(work, "coast.CAP")
    subprocess.run([orvik, "make", source, "-o", chart, "--name", "Coast", "--colours", "48",
                    "--projection", "mercator"], check=True)
    for scheme in ("day", "dusk", "night"):
        subprocess.run([orvik, "--quiet", "render", chart, "--size", "640x480", "--scheme", scheme,
                        "-o", os.path.join(docs, f"make-chart-{scheme}.png")], check=True)
    for leftover in os.listdir(docs):
        if leftover.startswith("make-") and leftover.endswith(".aux.xml"):
            os.remove(os.path.join(docs, leftover))


if __name__ == "__main__":
    main()
