"""orvik serve timed in one run beside orvik tiles writing the same tiles
and beside a pre-drawn MBTiles file served by MapServer's mapcache under
Apache (Debian's apache2 and libapache2-mod-mapcache), the floor of a tile
set drawn beforehand. Loopback only; wrk (Debian) makes the load.

    serve_bench.py ORVIK ORVIK_BENCH_CHART [--size WxH] [--seconds S]

Cold tile: the first request of a tile at the chart's native zoom, once
with the chart not yet open, then for tiles not yet drawn with the chart
open (median and 99th percentile of 200, one at a time). Drawing rate:
every tile of the native zoom asked for once by 64 connections. Cached
tile: wrk, 4 threads, 64 connections, one tile, for S seconds.
"""
import http.client
import os
import re
import shutil
import signal
import sqlite3
import statistics
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "serve"))
from serve_support import Server, mbtiles_tiles, tile_path  # noqa: E402

ORVIK, BENCH_CHART = sys.argv[1:3]
SIZE = "10000x8000"
SECONDS = 10
args = sys.argv[3:]
while args:
    if args[0] == "--size":
        SIZE = args[1]
    elif args[0] == "--seconds":
        SECONDS = int(args[1])
    args = args[2:]

WORK = tempfile.mkdtemp(prefix="orvik-serve-bench-")
os.chmod(WORK, 0o755)


def wrk(url, allow_socket_errors=False):
    """(requests per second, 99th percentile latency in ms, socket errors)
    from wrk."""
    out = subprocess.run(["wrk", "-t4", "-c64", f"-d{SECONDS}s", "--latency", url], capture_output=True,
                         text=True).stdout
    rps = float(re.search(r"Requests/sec:\s+([\d.]+)", out).group(1))
    m = re.search(r"99%\s+([\d.]+)(us|ms|s)\b", out)
    p99 = float(m.group(1)) * {"us": 0.001, "ms": 1, "s": 1000}[m.group(2)]
    errors = re.search(r"Non-2xx or 3xx responses: (\d+)", out)
    socket = re.search(r"Socket errors: connect (\d+), read (\d+), write (\d+), timeout (\d+)", out)
    socket_errors = sum(int(g) for g in socket.groups()) if socket else 0
    if errors or (socket_errors and not allow_socket_errors):
        raise AssertionError("wrk saw errors:\n" + out)
    return rps, p99, socket_errors


def timed_get(host, port, path):
    c = http.client.HTTPConnection(host, port, timeout=120)
    started = time.perf_counter()
    c.request("GET", path)
    r = c.getresponse()
    body = r.read()
    seconds = time.perf_counter() - started
    c.close()
    return r.status, body, seconds


def mapcache(mbtiles, port):
    """Apache with mod_mapcache serving the MBTiles file read-only."""
    conf = os.path.join(WORK, "apache")
    os.makedirs(conf)
    # mapcache makes the tables of its own layout when they are missing (it
    # reads "tiles" whatever the layout): a copy gets them empty beforehand,
    # so that a read-only tile set is enough.
    copy = os.path.join(conf, "tiles.mbtiles")
    shutil.copy(mbtiles, copy)
    db = sqlite3.connect(copy)
    db.executescript("CREATE TABLE images (tile_data blob, tile_id text);"
                     "CREATE TABLE map (zoom_level integer, tile_column integer, tile_row integer, tile_id text,"
                     " grid_id text);")
    db.close()
    os.chmod(copy, 0o644)
    mbtiles = copy
    xml = os.path.join(conf, "mapcache.xml")
    with open(xml, "w") as f:
        f.write(f"""<?xml version="1.0" encoding="UTF-8"?>
<mapcache>
  <cache name="mb" type="mbtiles"><dbfile>{mbtiles}</dbfile></cache>
  <tileset name="charts"><cache>mb</cache><grid>GoogleMapsCompatible</grid><format>PNG</format></tileset>
  <service type="gmaps" enabled="true"/>
  <errors>report</errors>
  <lock_dir>{conf}</lock_dir>
</mapcache>
""")
    modules = "/usr/lib/apache2/modules"
    httpd = os.path.join(conf, "httpd.conf")
    with open(httpd, "w") as f:
        f.write(f"""ServerName localhost
Listen 127.0.0.1:{port}
PidFile {conf}/httpd.pid
ErrorLog {conf}/error.log
LoadModule mpm_event_module {modules}/mod_mpm_event.so
LoadModule authz_core_module {modules}/mod_authz_core.so
LoadModule mapcache_module {modules}/mod_mapcache.so
User nobody
Group nogroup
StartServers 4
ServerLimit 16
ThreadsPerChild 64
MaxRequestWorkers 1024
KeepAlive On
MaxKeepAliveRequests 0
MapCacheAlias /mapcache "{xml}"
<Location /mapcache>
  Require all granted
</Location>
""")
    process = subprocess.Popen(["apache2", "-f", httpd, "-DFOREGROUND"], stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
    for _ in range(100):
        try:
            http.client.HTTPConnection("127.0.0.1", port, timeout=1).request("GET", "/")
            break
        except OSError:
            time.sleep(0.1)
    return process


def main():
    chart = subprocess.run([BENCH_CHART, SIZE], capture_output=True, text=True, check=True).stdout.strip()
    folder = os.path.join(WORK, "charts")
    os.makedirs(folder)
    os.symlink(chart, os.path.join(folder, "bench.CAP"))
    threads = os.cpu_count()
    print(f"Chart {os.path.basename(chart)}, {threads} hardware threads, wrk -t4 -c64 -d{SECONDS}s")

    # The native zoom, as orvik tiles chooses it; then orvik tiles writing
    # exactly that zoom.
    # One tile at zoom 0, written whatever its check says (it is only for the
    # zooms orvik tiles prints).
    out = subprocess.run([ORVIK, "tiles", chart, "--zoom", "0-0", "--force", "-o", os.path.join(WORK, "probe.mbtiles")],
                         capture_output=True, text=True, check=True).stdout
    native = int(re.search(r"for these charts: \d+ to (\d+)", out).group(1))
    mbtiles = os.path.join(WORK, "native.mbtiles")
    started = time.perf_counter()
    subprocess.run([ORVIK, "--quiet", "tiles", chart, "--zoom", f"{native}-{native}", "-o", mbtiles], check=True,
                   stdout=subprocess.DEVNULL)
    tiles_seconds = time.perf_counter() - started
    tiles = mbtiles_tiles(mbtiles)
    os.chmod(mbtiles, 0o644)
    keys = sorted(tiles)
    print(f"orvik tiles --zoom {native}-{native}: {len(tiles)} tiles in {tiles_seconds:.2f} s "
          f"({len(tiles) / tiles_seconds:.0f} tiles/s, chart opened and read included)")

    server = Server(ORVIK, [folder], "--zoom", f"{native}-{native}", "--cache", "512")
    try:
        middle = keys[len(keys) // 2]
        status, body, first = timed_get(server.host, server.port, tile_path("day", *middle))
        assert status == 200 and body == tiles[middle]
        print(f"orvik serve, first tile (chart opened fully, then drawn): {first * 1000:.1f} ms")
        cold = []
        for key in keys[::max(1, len(keys) // 200)][:200]:
            if key == middle:
                continue
            status, body, seconds = timed_get(server.host, server.port, tile_path("day", *key))
            assert status == 200 and body == tiles[key]
            cold.append(seconds * 1000)
        cold.sort()
        print(f"orvik serve, cold tile with the chart open: median {statistics.median(cold):.2f} ms, "
              f"99th percentile {cold[int(len(cold) * 0.99) - 1]:.2f} ms ({len(cold)} tiles, one at a time)")
        # Every tile not yet drawn, from 64 connections.
        left = [k for k in keys if k not in set(keys[::max(1, len(keys) // 200)][:200]) and k != middle]
        next_index = [0]
        lock = threading.Lock()

        def client():
            c = http.client.HTTPConnection(server.host, server.port, timeout=120)
            while True:
                with lock:
                    if next_index[0] >= len(left):
                        break
                    key = left[next_index[0]]
                    next_index[0] += 1
                c.request("GET", tile_path("day", *key))
                r = c.getresponse()
                assert r.status == 200 and r.read() == tiles[key]
            c.close()

        started = time.perf_counter()
        pool = [threading.Thread(target=client) for _ in range(64)]
        for t in pool:
            t.start()
        for t in pool:
            t.join()
        drawing = time.perf_counter() - started
        print(f"orvik serve, {len(left)} tiles drawn on request from 64 connections: {drawing:.2f} s "
              f"({len(left) / drawing:.0f} tiles/s)")
        rss = server.rss_kib()
        rps, p99, _ = wrk(server.base + tile_path("day", *middle))
        print(f"orvik serve, one cached tile: {rps:.0f} requests/s, 99th percentile {p99:.2f} ms "
              f"(resident memory {rss // 1024} MiB after drawing the zoom)")
    finally:
        server.stop()

    port = 18000 + os.getpid() % 1000
    apache = mapcache(mbtiles, port)
    try:
        z, x, y = middle
        url = f"http://127.0.0.1:{port}/mapcache/gmaps/charts@GoogleMapsCompatible/{z}/{x}/{y}.png"
        status, body, _ = timed_get("127.0.0.1", port, url[len(f"http://127.0.0.1:{port}"):])
        assert status == 200 and body == tiles[middle], (status, body[:200])
        rps, p99, socket_errors = wrk(url, allow_socket_errors=True)
        print(f"mapcache (Apache) on the MBTiles file, the same tile: {rps:.0f} requests/s, 99th percentile {p99:.2f} ms"
              + (f" ({socket_errors} socket errors)" if socket_errors else ""))
    finally:
        apache.send_signal(signal.SIGTERM)
        apache.wait(timeout=30)


if __name__ == "__main__":
    try:
        main()
    finally:
        shutil.rmtree(WORK, True)
