"""Small hostile charts written byte by byte: a header of the records given,
the run-length coded lines and the line index, so that a test can make a
chart the writer would refuse (longitudes near 1e20, lines past the end of
the file, a coverage ring that winds twice round the world, a claimed size
far beyond what the file holds).
"""
import os
import resource
import struct
import subprocess
import time


def _groups(value, count):
    out = bytearray()
    for i in range(count - 1, -1, -1):
        byte = (value >> (7 * i)) & 0x7F
        if i > 0:
            byte |= 0x80
        out.append(byte)
    return bytes(out)


def encode_line(indices, y, depth):
    """One scan line: its number y + 1, then runs, then 0x00."""
    number = y + 1
    groups = 1
    while number >> (7 * groups):
        groups += 1
    out = bytearray(_groups(number, groups))
    lead_bits = 7 - depth
    i = 0
    while i < len(indices):
        j = i
        while j < len(indices) and indices[j] == indices[i]:
            j += 1
        out += encode_run(indices[i], j - i, depth)
        i = j
    out.append(0)
    del lead_bits
    return bytes(out)


def encode_run(index, count, depth):
    length = count - 1
    lead_bits = 7 - depth
    length_bytes = 0
    while (length >> (7 * length_bytes)) >= (1 << lead_bits):
        length_bytes += 1
    if length_bytes == 0 and index == 0 and length == 0:
        length_bytes = 1
    first = (index << lead_bits) | (length >> (7 * length_bytes))
    if length_bytes:
        first |= 0x80
    return bytes([first]) + _groups(length, length_bytes)


def one_run_line(index, width, y, depth=2):
    """A line of one colour, a few bytes whatever the width."""
    number = y + 1
    groups = 1
    while number >> (7 * groups):
        groups += 1
    return _groups(number, groups) + encode_run(index, width, depth) + b"\x00"


def corner_references(width, height, north, west, south, east):
    """REF records at the four corners and the centre of a north-up chart
    (latitude linear in rows: the charts are small enough for that)."""
    points = []
    for x, y in [(0, 0), (width - 1, 0), (width - 1, height - 1), (0, height - 1), (width // 2, height // 2)]:
        lat = north + (south - north) * y / max(height - 1, 1)
        lon = west + (east - west) * x / max(width - 1, 1)
        points.append((x, y, lat, lon))
    return points


def chart_bytes(width, height, lines, references, coverage, name="Hostile", projection="MERCATOR",
                parameter=None, scale=20000, extra_records=(), depth=2, index=None):
    """A whole chart. lines: the coded lines (bytes each) in order; index:
    the line offsets to write instead of the real ones (a damaged index)."""
    if parameter is None:
        parameter = sum(p[2] for p in references) / len(references)
    records = [
        "VER/3.0",
        f"BSB/NA={name},NU=H 1,RA={width},{height},DU=254",
        f"KNP/SC={scale},GD=WGS 84,PR={projection},PP={parameter!r},PI=UNKNOWN,SP=UNKNOWN,SK=0.0,TA=90.0,"
        "UN=METERS,SD=UNKNOWN,DX=10.0,DY=10.0",
        "CED/SE=1,RE=01,ED=01/01/2020",
        "RGB/1,255,255,255",
        "RGB/2,0,0,200",
        "RGB/3,200,0,0",
        "DAY/1,255,255,255",
        "DAY/2,0,0,200",
        "DAY/3,200,0,0",
    ]
    for n, (x, y, lat, lon) in enumerate(references, 1):
        records.append(f"REF/{n},{x},{y},{lat!r},{lon!r}")
    for n, (lat, lon) in enumerate(coverage, 1):
        records.append(f"PLY/{n},{lat!r},{lon!r}")
    records.append("DTM/0.0,0.0")
    records.extend(extra_records)
    header = ("\r\n".join(records) + "\r\n").encode("latin-1") + b"\x1a\x00" + bytes([depth])
    body = bytearray(header)
    offsets = []
    for line in lines:
        offsets.append(len(body))
        body += line
    index_at = len(body)
    if index is not None:
        offsets = list(index)
    for o in offsets:
        body += struct.pack(">I", o & 0xFFFFFFFF)
    body += struct.pack(">I", index_at)
    return bytes(body)


def plain_chart(width=300, height=200, north=50.01, west=5.0, south=50.0, east=5.015, colour_rows=None,
                **kwargs):
    """A small Mercator chart: rows of index 2 and 3 in stripes of 10, or
    colour_rows(y) -> list of indices."""
    depth = kwargs.pop("depth", 2)
    lines = []
    for y in range(height):
        indices = colour_rows(y) if colour_rows else [2 if (y // 10) % 2 == 0 else 3] * width
        lines.append(encode_line(indices, y, depth))
    refs = kwargs.pop("references", None) or corner_references(width, height, north, west, south, east)
    coverage = kwargs.pop("coverage", None) or [(north, west), (north, east), (south, east), (south, west)]
    return chart_bytes(width, height, lines, refs, coverage, depth=depth, **kwargs)


def measured_run(argv, env=None, limit=None):
    """(seconds, peak KiB, exit status or "stopped") of one program run in a
    child of its own: ru_maxrss of the child alone, whatever the caller took
    before. A run still going after limit seconds is stopped."""
    read, write = os.pipe()
    start = time.monotonic()
    pid = os.fork()
    if pid == 0:
        os.close(read)
        child = subprocess.Popen(argv, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            status = child.wait(timeout=limit)
        except subprocess.TimeoutExpired:
            child.kill()
            child.wait()
            status = "stopped"
        os.write(write, f"{status} {resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss}".encode())
        os._exit(0)
    os.close(write)
    os.waitpid(pid, 0)
    status, kib = os.read(read, 100).decode().split()
    os.close(read)
    return time.monotonic() - start, int(kib), int(status) if status != "stopped" else status
