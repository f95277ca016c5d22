"""Names that would act on a terminal, a table or a spreadsheet, end to end:
a chart named with terminal escapes, a file name with a line break, one in
ISO-8859-1 and one that is a spreadsheet formula. Text output shows them
escaped, one line a chart; CSV neutralises formulas; JSON holds the exact
texts and the names' bytes, which --file-base64 takes back (fed from
jq -r); the viewer's status bar and title show them escaped.

    names_test.py ORVIK SAMPLE_CHART
"""
import csv
import io
import json
import os
import shutil
import subprocess
import sys
import tempfile

ORVIK, SAMPLE = (os.path.abspath(p) for p in sys.argv[1:3])
WORK = tempfile.mkdtemp(prefix="orvik-names-")
failures = []
ESCAPES = b"\x1b]0;pwned\x07\x1b[2J"    # sets a terminal's title, clears its screen
FORMULA = b'=HYPERLINK("")'              # a spreadsheet would run it


def fail(what):
    failures.append(what)


def renamed(name):
    """The sample chart with its name replaced by one of the same length
    (so that the line index still points at its lines)."""
    data = open(SAMPLE, "rb").read()
    old = b"NA=Skjervik Sound"
    assert old in data and len(name) == len(b"Skjervik Sound"), name
    return data.replace(old, b"NA=" + name, 1)


def orvik(*words, cwd=None):
    done = subprocess.run([ORVIK, *words], capture_output=True, cwd=cwd,
                          env=dict(os.environ, LANG="C.UTF-8", LC_ALL="", LANGUAGE=""))
    return done.returncode, done.stdout, done.stderr


def control_bytes(data):
    """Bytes below 0x20 (but the line feeds between lines) and DEL."""
    return sorted({b for b in data if (b < 0x20 and b != 0x0A) or b == 0x7F})


folder = os.path.join(WORK, "charts")
os.makedirs(folder)
files = {
    b"escapes.CAP": renamed(ESCAPES),
    b"formula.CAP": renamed(FORMULA),
    b"two\nlines.CAP": open(SAMPLE, "rb").read(),
    b"K\xf8benhavn.CAP": open(SAMPLE, "rb").read(),
    b'=HYPERLINK("http:x","y").CAP': open(SAMPLE, "rb").read(),
}
for name, data in files.items():
    with open(os.path.join(os.fsencode(folder), name), "wb") as f:
        f.write(data)
escapes_chart = os.path.join(folder, "escapes.CAP")

# One chart's attributes and its check: the name escaped, no control byte.
status, out, err = orvik("info", escapes_chart)
if status != 0 or control_bytes(out + err):
    fail(f"orvik info of the escape-named chart: status {status}, control bytes {control_bytes(out + err)}")
if b"Name:                 \\x1B]0;pwned\\x07\\x1B[2J\n" not in out:
    fail(f"the escape-named chart's name is not shown escaped: {out[:300]!r}")
status, out, err = orvik("check", folder)
if control_bytes(out + err) or b"/two\\nlines.CAP\n" not in out or b"/K\\xF8benhavn.CAP\n" not in out:
    fail(f"orvik check's names: control bytes {control_bytes(out + err)}: {out[:600]!r}")
status, out, err = orvik("check", "--json", folder)
checked = {json.loads(l).get("file_bytes") for l in out.decode().splitlines() if '"summary":"chart"' in l}
if len(checked - {None}) != len(files):
    fail(f"orvik check --json gives the bytes of {len(checked)} names for {len(files)} charts")

# A scan: one line a chart, nothing a terminal acts on.
status, out, err = orvik("info", folder)
lines = out.decode("utf-8").splitlines()
if control_bytes(out + err) or len(lines) != len(files) + 1:
    fail(f"the scan's text: {len(lines)} lines for {len(files)} charts, control bytes {control_bytes(out + err)}: {out!r}")
for shown in ("two\\nlines.CAP", "K\\xF8benhavn.CAP", "\\x1B]0;pwned\\x07\\x1B[2J"):
    if not any(shown in line for line in lines):
        fail(f"the scan does not show {shown}: {lines}")

# CSV: a formula stays text, in a name cell and in a file cell; python's
# csv reads one row a chart.
status, out, err = orvik("--quiet", "info", "--csv", ".", cwd=os.fsencode(folder))
rows = list(csv.DictReader(io.StringIO(out.decode("utf-8"))))
if len(rows) != len(files):
    fail(f"the CSV has {len(rows)} rows for {len(files)} charts")
names = {r["name"] for r in rows}
if "'" + FORMULA.decode() not in names or any(n.startswith("=") for n in names):
    fail(f"a name that is a formula is not neutralised: {names}")
status, out, err = orvik("--quiet", "info", "--csv", '=HYPERLINK("http:x","y").CAP', cwd=os.fsencode(folder))
cells = list(csv.reader(io.StringIO(out.decode("utf-8"))))
if len(cells) != 2 or cells[1][0] != "'=HYPERLINK(\"http:x\",\"y\").CAP":
    fail(f"a file name that is a formula is not neutralised: {cells}")
if any(c.startswith("'") for c in cells[1][9:13]):
    fail(f"the extent's numbers were neutralised: {cells[1]}")

# JSON: exact texts, and the names' bytes that --file-base64 takes back;
# jq -r gives them as a script would.
status, out, err = orvik("info", "--json", folder)
objects = [json.loads(line) for line in out.decode("utf-8").splitlines()]
by_bytes = {o.get("file_bytes"): o for o in objects if "file_bytes" in o}
if len(by_bytes) != len(files):
    fail(f"{len(by_bytes)} file_bytes for {len(files)} charts")
if ESCAPES.decode() not in {o.get("name") for o in objects}:
    fail("the JSON does not hold the escape-named chart's exact name")
if shutil.which("jq"):
    jq = subprocess.run(["jq", "-r", "select(.file_bytes) | .file_bytes"], input=out, capture_output=True)
    given = jq.stdout.decode().split()
else:
    print("NOTE: jq is missing (Debian package jq); the names' bytes come from Python's JSON reader")
    given = list(by_bytes)
opened = set()
for b64 in given:
    status, out2, err2 = orvik("info", "--json", "--file-base64", b64)
    if status != 0:
        fail(f"--file-base64 {b64} did not open: {err2!r}")
        continue
    back = json.loads(out2)
    opened.add(back["path_bytes"])
    if back["path_bytes"] != b64:
        fail(f"--file-base64 {b64} opened {back['path_bytes']}")
if len(opened) != len(files):
    fail(f"--file-base64 opened {len(opened)} of {len(files)} charts")

# A mistake's line names the file escaped too.
status, out, err = orvik("info", os.path.join(folder, "gone\x1b[2J.CAP"))
if status != 1 or control_bytes(err) or b"gone\\x1B[2J.CAP" not in err:
    fail(f"the failure line of a missing escape-named file: {status} {err!r}")

# The viewer: the chart's name in the status bar and the title, escaped.
if shutil.which("xvfb-run"):
    script = os.path.join(WORK, "state.txt")
    with open(script, "w") as f:
        f.write("state\nquit\n")
    done = subprocess.run(["xvfb-run", "-a", "-s", "-screen 0 1280x1024x24", ORVIK, "view", "--quiet", escapes_chart,
                           "--script", script], capture_output=True, env=dict(os.environ, NO_AT_BRIDGE="1"))
    state = [l for l in done.stdout.split(b"\n") if l.startswith(b"state:")]
    if not state or b"| \\x1B]0;pwned\\x07\\x1B[2J |" not in state[0] or control_bytes(done.stdout):
        fail(f"the viewer's status bar: {done.stdout!r} {done.stderr[-300:]!r}")
else:
    print("NOTE: xvfb-run is missing; the viewer is not checked")

shutil.rmtree(WORK, ignore_errors=True)
for f in failures:
    print("FAIL: " + f)
if failures:
    sys.exit(1)
print(f"names: {len(files)} hostile names shown escaped, neutralised in CSV, exact in JSON and given back")
