#!/usr/bin/env python3
"""Stitches a few tiles of an MBTiles file into one picture, with a thin
gap between tiles so that their edges show (the README's picture):

    /usr/bin/python3 tools/tiles_picture.py TILES.mbtiles ZOOM COLUMNS ROWS OUT.png

Takes COLUMNS x ROWS tiles of ZOOM around the middle of the tiles present.
Needs GDAL's Python bindings and numpy (Debian python3-gdal).
"""
import sqlite3
import sys

import numpy
from osgeo import gdal

gdal.UseExceptions()
path, zoom, columns, rows, out = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4]), sys.argv[5]
db = sqlite3.connect(path)
present = db.execute("SELECT tile_column, tile_row FROM tiles WHERE zoom_level = ?", (zoom,)).fetchall()
if not present:
    sys.exit(f"no tiles at zoom {zoom}")
xs = sorted(x for x, _ in present)
ys = sorted((2 ** zoom - 1 - r) for _, r in present)
x0 = xs[len(xs) // 2] - columns // 2
y0 = ys[len(ys) // 2] - rows // 2
gap = 3
picture = numpy.full((rows * (256 + gap) - gap, columns * (256 + gap) - gap, 3), 96, dtype=numpy.uint8)
for j in range(rows):
    for i in range(columns):
        row = db.execute("SELECT tile_data FROM tiles WHERE zoom_level = ? AND tile_column = ? AND tile_row = ?",
                         (zoom, x0 + i, 2 ** zoom - 1 - (y0 + j))).fetchone()
        top, left = j * (256 + gap), i * (256 + gap)
        if row is None:
            continue
        gdal.FileFromMemBuffer("/vsimem/tile", bytes(row[0]))
        ds = gdal.Open("/vsimem/tile")
        rgb = numpy.dstack([ds.GetRasterBand(b + 1).ReadAsArray() for b in range(3)])
        if ds.RasterCount == 4:
            # Transparent pixels (outside every chart) on a light grey.
            alpha = ds.GetRasterBand(4).ReadAsArray()[:, :, None] / 255.0
            rgb = (rgb * alpha + 220 * (1 - alpha)).astype(numpy.uint8)
        picture[top:top + 256, left:left + 256] = rgb
        ds = None
        gdal.Unlink("/vsimem/tile")
driver = gdal.GetDriverByName("MEM")
mem = driver.Create("", picture.shape[1], picture.shape[0], 3, gdal.GDT_Byte)
for b in range(3):
    mem.GetRasterBand(b + 1).WriteArray(picture[:, :, b])
gdal.GetDriverByName("PNG").CreateCopy(out, mem)
