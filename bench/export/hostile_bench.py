"""Hostile charts against two builds of orvik, side by side in one run:
time and peak memory of export, tiles and the scan reports on charts with
longitudes near 1e20 (or 1e6), on a small file that claims 1,000,000 x 1,000
pixels, and on an 8000 x 6000 chart with 4, 2,000 and 200,000 coverage
points. Each run is a child process (ru_maxrss of the child alone); a run
still going after the time limit is stopped and shown as such.

    hostile_bench.py ORVIK_BEFORE ORVIK_AFTER [--limit SECONDS] [--only TEXT]
"""
import math
import os
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "export"))
import hostile_charts as hc  # noqa: E402


def measure(orvik, words, limit):
    """(seconds, peak MiB, exit status or 'stopped') of one run."""
    seconds, kib, status = hc.measured_run([orvik, "--quiet", *words], limit=limit)
    return seconds, kib / 1024, status


def stripes(width, height):
    return [hc.one_run_line(2 if (y // 50) % 2 == 0 else 3, width, y) for y in range(height)]


def circle(n, north, west, south, east):
    lat0, lon0 = (north + south) / 2, (west + east) / 2
    a, b = (north - south) * 0.45, (east - west) * 0.45
    return [(lat0 + a * math.sin(2 * math.pi * k / n), lon0 + b * math.cos(2 * math.pi * k / n)) for k in range(n)]


def main():
    before, after = sys.argv[1:3]
    only = sys.argv[sys.argv.index("--only") + 1] if "--only" in sys.argv else None
    limit = float(sys.argv[sys.argv.index("--limit") + 1]) if "--limit" in sys.argv else 60
    work = tempfile.mkdtemp(prefix="orvik-hostile-bench-")
    charts = {}

    def write(name, data):
        path = os.path.join(work, name + ".CAP")
        with open(path, "wb") as f:
            f.write(data)
        charts[name] = path
        return path

    # Item 3: one coverage longitude far out (a 1 kB file but for the lines).
    w, h = 1000, 800
    north, west, south, east = 50.05, 5.0, 50.0, 5.1
    refs = hc.corner_references(w, h, north, west, south, east)
    box = [(north, west), (north, east), (south, east), (south, west)]
    for tag, lon in (("lon-1e6", 1e6), ("lon-1e20", 1e20)):
        write(tag, hc.chart_bytes(w, h, stripes(w, h), refs, [(north, lon)] + box[1:]))
    # Item 6: 1,000,000 x 1,000 pixels in 11 kB.
    W, H = 1000000, 1000
    write("claims-1e6x1000", hc.chart_bytes(W, H, stripes(W, H), hc.corner_references(W, H, 50.5, 5.0, 50.45, 6.0),
                                            [(50.5, 5.0), (50.5, 6.0), (50.45, 6.0), (50.45, 5.0)]))
    # Item 7: 8000 x 6000 with ever more coverage points.
    w, h = 8000, 6000
    north, west, south, east = 50.3, 5.0, 50.0, 5.6
    refs = hc.corner_references(w, h, north, west, south, east)
    for n in (4, 2000, 200000):
        polygon = box if n == 4 else circle(n, north, west, south, east)
        write(f"coverage-{n}", hc.chart_bytes(w, h, stripes(w, h), refs, polygon if n > 4 else
                                              [(north, west), (north, east), (south, east), (south, west)]))
    scan = os.path.join(work, "scan")
    os.mkdir(scan)
    shutil.copy(charts["lon-1e20"], scan)

    out = lambda name: os.path.join(work, name)  # noqa: E731
    cases = [
        ("3", "tiles, longitude 1e6", ["tiles", charts["lon-1e6"], "-o", out("a.mbtiles"), "--force"]),
        ("3", "tiles, longitude 1e20", ["tiles", charts["lon-1e20"], "-o", out("a.mbtiles"), "--force"]),
        ("3", "export, longitude 1e20", ["export", charts["lon-1e20"], "-o", out("a.tif"), "--force"]),
        ("3", "info --geojson, longitude 1e20", ["info", "--geojson", charts["lon-1e20"]]),
        ("3", "scan of a folder holding it", ["info", "--json", scan]),
        ("6", "export, claims 1e6 x 1000", ["export", charts["claims-1e6x1000"], "-o", out("b.tif"), "--force"]),
        ("6", "tiles, claims 1e6 x 1000, default zooms",
         ["tiles", charts["claims-1e6x1000"], "-o", out("b.mbtiles"), "--force"]),
        ("6", "tiles, claims 1e6 x 1000, --zoom 18-18 (no reductions)",
         ["tiles", charts["claims-1e6x1000"], "-o", out("b.mbtiles"), "--force", "--zoom", "18-18"]),
        ("7", "tiles, 8000 x 6000, 4 points", ["tiles", charts["coverage-4"], "-o", out("c.mbtiles"), "--force"]),
        ("7", "tiles, 8000 x 6000, 2,000 points",
         ["tiles", charts["coverage-2000"], "-o", out("c.mbtiles"), "--force"]),
        ("7", "tiles, 8000 x 6000, 200,000 points",
         ["tiles", charts["coverage-200000"], "-o", out("c.mbtiles"), "--force"]),
    ]
    print(f"| item | case | before: s, MiB, exit | after: s, MiB, exit |")
    print("|---|---|---|---|")
    for item, what, words in cases:
        if only and only not in what:
            continue
        cells = []
        for orvik in (before, after):
            seconds, peak, status = measure(orvik, words, limit)
            cells.append(f"{seconds:.2f} s, {peak:.0f} MiB, {status}")
        print(f"| {item} | {what} | {cells[0]} | {cells[1]} |", flush=True)
    shutil.rmtree(work)


if __name__ == "__main__":
    main()
