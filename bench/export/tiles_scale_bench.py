"""orvik tiles at catalogue scale, side by side with another build and with
gdal2tiles, every run pinned to the same CPUs with taskset: wall time, peak
memory (ru_maxrss of the child) and tiles a second.

    tiles_scale_bench.py ORVIK [--before ORVIK] [--cpus 0-3] [--gdal2tiles]
                         [--chart CAP ...] [--folder N] [--catalogue N]
                         [--zoom MIN-MAX] [--threads 1,2,4] [--repeat N] [--work DIR]

--folder N and --catalogue N write N charts of 2000 x 1500 (folder) or
1000 x 800 (catalogue) pixels side by side with the tests' chart writer
(tests/export/hostile_charts.py), each at a place of its own. --repeat N
runs each thread count N times, this build and --before in turn, and
prints the medians: single runs on a shared machine spread by 20% and more.
"""
import argparse
import os
import statistics
import sqlite3
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "export"))
import hostile_charts as hc  # noqa: E402


def charts_side_by_side(folder, count, w, h):
    os.makedirs(folder, exist_ok=True)
    lines = [hc.encode_line([2 + ((x // 37 + y // 23) % 2) if (x // 300 + y // 200) % 3 else 1 for x in range(w)], y, 2)
             for y in range(h)]
    side = int(count ** 0.5 + 0.999)
    span = w * 2.7 / 111320 / 0.64  # about 2.7 m pixels at 50 degrees
    out = []
    for i in range(count):
        path = os.path.join(folder, f"chart-{i:04d}.CAP")
        out.append(path)
        if os.path.exists(path):
            continue
        west = 5.0 + (i % side) * span * 1.02
        north = 50.5 - (i // side) * span * 0.64 * h / w * 1.02
        east, south = west + span, north - span * 0.64 * h / w
        refs = hc.corner_references(w, h, north, west, south, east)
        with open(path + ".part", "wb") as f:
            f.write(hc.chart_bytes(w, h, lines, refs, [(north, west), (north, east), (south, east), (south, west)],
                                   name=f"Chart {i}", scale=20000 + (i % 7) * 5000))
        os.rename(path + ".part", path)
    return out


def scale_of(chart):
    with open(chart, "rb") as f:
        head = f.read(4096).decode("latin-1")
    at = head.find("SC=")
    return int(head[at + 3:].split(",")[0]) if at >= 0 else 0


def run(argv, cpus, env=None):
    seconds, kib, status = hc.measured_run(["taskset", "-c", cpus, *argv], env=env, limit=3600)
    return seconds, kib, status


def tile_count(mbtiles):
    try:
        db = sqlite3.connect(mbtiles)
        n = db.execute("SELECT count(*) FROM tiles").fetchone()[0]
        db.close()
        return n
    except sqlite3.Error:
        return 0


def main():
    p = argparse.ArgumentParser()
    p.add_argument("orvik")
    p.add_argument("--before")
    p.add_argument("--cpus", default="0-3")
    p.add_argument("--gdal2tiles", action="store_true")
    p.add_argument("--chart", action="append", default=[])
    p.add_argument("--folder", type=int, default=0)
    p.add_argument("--catalogue", type=int, default=0)
    p.add_argument("--zoom")
    p.add_argument("--threads", default="1,2,4")
    p.add_argument("--memory")
    p.add_argument("--repeat", type=int, default=1)
    p.add_argument("--work", default=os.path.join(tempfile.gettempdir(), "orvik-tiles-scale-bench"))
    a = p.parse_args()
    os.makedirs(a.work, exist_ok=True)
    sets = [(os.path.basename(c), [c]) for c in a.chart]
    if a.folder:
        sets.append((f"{a.folder} charts of 2000 x 1500", charts_side_by_side(os.path.join(a.work, f"folder-{a.folder}"),
                                                                           a.folder, 2000, 1500)))
    if a.catalogue:
        sets.append((f"{a.catalogue} charts of 1000 x 800",
                     charts_side_by_side(os.path.join(a.work, f"catalogue-{a.catalogue}"), a.catalogue, 1000, 800)))
    out = os.path.join(a.work, "out.mbtiles")
    programs = [("this", a.orvik)] + ([("before", a.before)] if a.before else [])
    for name, charts in sets:
        print(f"== {name}", flush=True)
        zoom = ["--zoom", a.zoom] if a.zoom else []
        memory = ["--memory", a.memory] if a.memory else []
        times = {}
        for threads, _ in [(int(t), r) for r in range(a.repeat) for t in a.threads.split(",")]:
            first = int(a.cpus.split("-")[0]) if "-" in a.cpus else int(a.cpus.split(",")[0])
            cpus = f"{first}-{first + threads - 1}"
            for label, program in programs:
                if os.path.exists(out):
                    os.remove(out)
                env = dict(os.environ, ORVIK_THREADS=str(threads))
                words = [program, "--quiet", "tiles", *charts, "-o", out, "--force", *zoom]
                if label == "this":
                    words += memory
                seconds, kib, status = run(words, cpus, env)
                n = tile_count(out)
                times.setdefault((label, threads), []).append(seconds)
                print(f"  orvik tiles {label:6s} {threads} threads (cpus {cpus}): {seconds:8.2f} s  peak {kib / 1024:7.0f} MiB"
                      f"  {n} tiles  {n / seconds if seconds else 0:8.0f} tiles/s  exit {status}", flush=True)
        if a.repeat > 1:
            for (label, threads), seconds in sorted(times.items()):
                print(f"  median of {len(seconds)}: orvik tiles {label:6s} {threads} threads: "
                      f"{statistics.median(seconds):8.2f} s (min {min(seconds):.2f}, max {max(seconds):.2f})", flush=True)
        if a.gdal2tiles:
            # gdal2tiles takes one R,G,B raster: the chart expanded first (not
            # timed); several charts (each its own Mercator) are each
            # expanded and warped to Web Mercator by a VRT and joined in one
            # mosaic VRT, the smaller scale numbers last (on top). Then 4
            # processes tile it at the same zooms.
            vrt = os.path.join(a.work, "expanded.vrt")
            if len(charts) == 1:
                subprocess.run(["gdal_translate", "-q", "-of", "VRT", "-expand", "rgb", charts[0], vrt], check=True)
            else:
                parts = []
                for i, c in enumerate(sorted(charts, key=scale_of, reverse=True)):
                    expanded, warped = os.path.join(a.work, f"part-{i}.vrt"), os.path.join(a.work, f"part-{i}-3857.vrt")
                    subprocess.run(["gdal_translate", "-q", "-of", "VRT", "-expand", "rgba", c, expanded], check=True)
                    subprocess.run(["gdalwarp", "-q", "-overwrite", "-of", "VRT", "-t_srs", "EPSG:3857", "-r", "near",
                                    expanded, warped], check=True)
                    parts.append(warped)
                subprocess.run(["gdalbuildvrt", "-q", "-overwrite", "-srcnodata", "0 0 0 0", vrt, *parts], check=True)
            target = os.path.join(a.work, "gdal2tiles")
            subprocess.run(["rm", "-rf", target])
            words = ["gdal2tiles.py", "-q", "--processes=4", "-r", "average", "-w", "none", "--xyz"]
            if a.zoom:
                words += ["-z", a.zoom]
            seconds, kib, status = run([*words, vrt, target], a.cpus)
            n = sum(len(f) for _, _, f in os.walk(target))
            print(f"  gdal2tiles 4 processes (cpus {a.cpus}): {seconds:8.2f} s  peak {kib / 1024:7.0f} MiB (largest process)"
                  f"  {n} files  exit {status}", flush=True)


if __name__ == "__main__":
    main()
