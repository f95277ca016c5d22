"""Helpers of the orvik serve tests: a server on a free loopback port, HTTP
requests as a client sends them, and the tiles orvik tiles writes."""
import http.client
import os
import re
import signal
import socket
import sqlite3
import subprocess
import time


class Server:
    """orvik serve FOLDER... on 127.0.0.1 and a port the system chose."""

    def __init__(self, orvik, folders, *options, connect_to=None, env=None):
        self.process = subprocess.Popen([orvik, "serve", *folders, "--port", "0", *options],
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, env=env)
        self.output = []
        deadline = time.monotonic() + 30
        self.port = None
        while time.monotonic() < deadline:
            line = self.process.stdout.readline()
            if not line:
                break
            self.output.append(line)
            m = re.search(r"http://([\d.]+):(\d+)/", line)
            if m and self.port is None:
                self.host, self.port = m.group(1), int(m.group(2))
            if "Ctrl-C" in line:
                break
        if self.port is None:
            self.process.kill()
            raise AssertionError("orvik serve did not start: " + "".join(self.output) + self.process.stderr.read())
        if connect_to:
            self.host = connect_to
        self.base = f"http://{self.host}:{self.port}"
        self.errors = ""

    def pid(self):
        return self.process.pid

    def rss_kib(self):
        with open(f"/proc/{self.process.pid}/status") as f:
            return int(re.search(r"VmRSS:\s+(\d+)", f.read()).group(1))

    def signal(self, number):
        self.process.send_signal(number)

    def stop(self):
        """SIGTERM; the exit status."""
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
        try:
            return self.process.wait(timeout=20)
        finally:
            self.errors = self.process.stderr.read()
            self.process.stdout.close()
            self.process.stderr.close()

    def get(self, path, headers=None, method="GET", connection=None):
        """(status, headers dict with lower-case names, body)."""
        own = connection is None
        c = connection or http.client.HTTPConnection(self.host, self.port, timeout=30)
        try:
            c.request(method, path, headers=headers or {})
            r = c.getresponse()
            body = r.read()
            return r.status, {k.lower(): v for k, v in r.getheaders()}, body
        finally:
            if own:
                c.close()

    def raw(self, data, timeout=10):
        """The status of the answer to bytes sent as they are; 0 when the
        server closed without an answer."""
        with socket.create_connection((self.host, self.port), timeout=timeout) as s:
            try:
                s.sendall(data)
            except OSError:
                pass
            answer = b""
            try:
                while b"\r\n" not in answer:
                    part = s.recv(4096)
                    if not part:
                        break
                    answer += part
            except OSError:
                pass
        m = re.match(rb"HTTP/1\.[01] (\d{3})", answer)
        return int(m.group(1)) if m else 0


def tile_path(scheme, z, x, y, fmt="png"):
    return f"/tiles/{scheme}/{z}/{x}/{y}.{fmt}"


def mbtiles_tiles(path):
    """{(z, x, y): bytes} with y counted from the north."""
    db = sqlite3.connect(path)
    try:
        return {(z, x, (1 << z) - 1 - row): bytes(data)
                for z, x, row, data in db.execute("SELECT zoom_level, tile_column, tile_row, tile_data FROM tiles")}
    finally:
        db.close()


def orvik_tiles(orvik, charts, out, *options):
    subprocess.run([orvik, "--quiet", "tiles", *sorted(charts), "-o", out, *options], check=True,
                   stdout=subprocess.DEVNULL)
    return mbtiles_tiles(out)


def chart_files(folder):
    return sorted(os.path.join(folder, f) for f in os.listdir(folder) if f.lower().endswith(".cap"))
