"""Every text the programs print goes through the catalogue.

Each command runs in English and under --lang de and --lang fr, on charts
good and bad, with mistakes and with its help. A word of the English run's
output that is still in the German or French run, and is neither the
charts' own data nor the command line's nor a word of that language's
catalogue, was printed past the catalogue: the test names it with its line.

    untranslated_output_test.py ORVIK SOURCE_DIR SAMPLE_CHART
"""
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import zlib

ORVIK, SOURCE, SAMPLE = sys.argv[1:4]
LANGUAGES = ("de", "fr")
WORK = tempfile.mkdtemp(prefix="kvx")  # a name that holds no word
failures = []


def words(text):
    """The words of a text: runs of two letters or more (any alphabet), with
    what is never translated left out: options (--json), the check's codes
    (line-too-long), URLs and paths."""
    text = re.sub(r"https?://\S+", " ", text)
    text = re.sub(r"(?<![\w-])--?[a-z][a-z0-9-]*", " ", text)
    text = re.sub(r"(?<![\w-])[a-z0-9]+(?:-[a-z0-9]+)+(?![\w-])", " ", text)
    text = re.sub(r"(?:[\w.-]*/[^\s:,()\]]+)+", " ", text)
    return re.findall(r"[^\W\d_]{2,}", text)


def catalogue_words(lang):
    """The words of every translation in po/LANG.po."""
    found = set()
    text = open(os.path.join(SOURCE, "po", lang + ".po"), encoding="utf-8").read()
    for block in re.findall(r'^msgstr(?:\[\d\])? ((?:".*"\n?)+)', text, re.M):
        value = "".join(re.findall(r'"((?:[^"\\]|\\.)*)"', block))
        found.update(words(value.encode().decode("unicode_escape").encode("latin-1").decode("utf-8")))
    return found


def png(path, width, height):
    """A small R,G,B picture for orvik make: bands of three colours."""
    rows = b"".join(b"\0" + b"".join(bytes((40 + 60 * ((x // 8) % 3), 120, 200 - 30 * ((y // 8) % 3)))
                                     for x in range(width)) for y in range(height))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
                chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


def fixtures():
    """Charts good and bad in WORK; returns the words of their data."""
    w = lambda name: os.path.join(WORK, name)
    os.makedirs(w("mappe"))
    shutil.copy(SAMPLE, w("kart.CAP"))
    shutil.copy(SAMPLE, w("mappe/kart.CAP"))
    sample = open(SAMPLE, "rb").read()
    with open(w("kurz.CAP"), "wb") as f:  # its line index cut off
        f.write(sample[: len(sample) * 3 // 5])
    shutil.copy(w("kurz.CAP"), w("mappe/kurz.CAP"))
    open(w("leer.CAP"), "wb").close()
    png(w("bild.CAP"), 16, 16)
    with open(w("notiz.CAP"), "w") as f:
        f.write("Einkaufsliste: Brot, Milch\n")
    with open(w("stumpf.CAP"), "wb") as f:  # a header without its end
        f.write(sample.split(b"\x1a", 1)[0][:400])
    png(w("bild.png"), 64, 48)
    open(w("da.png"), "wb").close()
    for lang in ("en",) + LANGUAGES:
        os.makedirs(w("o/" + lang))
    with open(w("q.txt"), "w") as f:
        f.write("quit\n")
    with open(w("schritte.txt"), "w") as f:
        f.write("size 200 150\nstate\ngoto 59 30 N 11 30 E\nstate\nzoom chart\nzoom out\nstate\nzoom in\nzoom in\n"
                "zoom in\nzoom in\nzoom in\nzoom in\nzoom in\nzoom in\nstate\nquit\n")
    with open(w("nirgends.txt"), "w") as f:
        f.write("goto nirgends\n")
    with open(w("falsch.txt"), "w") as f:
        f.write("size 800 600\nzoom seitwärts\n")
    header = sample.split(b"\x1a", 1)[0].decode("latin-1")
    # Every word of the header as it stands (its tags among them); the chart
    # class's name is the system's own.
    return set(re.findall(r"[^\W\d_]{2,}", header)) | {"ChartOrvik"}


def invocations(commands):
    """(command, words) of every run, {O} standing for the run's own output
    folder."""
    k = os.path.join(WORK, "kart.CAP")
    runs = []
    for c in commands:
        runs += [(c, [c, "--help"]), (c, [c, "--frob"]), (c, [c, "--size"])]
    gcps = ["--gcp", "0,0,58.92,10.66", "--gcp", "63,0,58.92,10.70", "--gcp", "63,47,58.90,10.70",
            "--gcp", "0,47,58.90,10.66"]
    runs += [
        ("", []), ("", ["frob"]), ("", ["--quiet", "--verbose", "plugin"]),
        ("info", ["info", k]), ("info", ["info", "--full", k]), ("info", ["info", os.path.join(WORK, "mappe")]),
        ("info", ["info", "--csv", os.path.join(WORK, "mappe")]), ("info", ["info"]),
        ("info", ["info", "--json", "--csv", k]),
        ("info", ["info", os.path.join(WORK, "leer.CAP")]),
        ("info", ["info", os.path.join(WORK, "bild.CAP")]), ("info", ["info", os.path.join(WORK, "kurz.CAP")]),
        ("info", ["info", os.path.join(WORK, "notiz.CAP")]), ("info", ["info", os.path.join(WORK, "stumpf.CAP")]),
        ("info", ["info", os.path.join(WORK, "fehlt.CAP")]),
        ("check", ["check", k]), ("check", ["check", os.path.join(WORK, "mappe")]), ("check", ["check", "--only", "xyz", k]),
        ("locate", ["locate", k, "58.9", "10.7"]), ("locate", ["locate", k, "--pixel", "10,10"]),
        ("locate", ["locate", k, "60", "12"]), ("locate", ["locate", k, "nord", "1"]), ("locate", ["locate", k, "91", "1"]),
        ("locate", ["locate", k]),
        ("render", ["render", k, "-o", "{O}/r.png"]), ("render", ["render", k, "--lat", "60", "--lon", "12", "-o", "{O}/r2.png"]),
        ("render", ["render", k, "-o", os.path.join(WORK, "da.png")]),
        ("render", ["render", os.path.join(WORK, "mappe"), "-o", "{O}/r3.png"]),
        ("render", ["render", k, "--lat", "nord"]), ("render", ["render", k, k]),
        ("thumb", ["thumb", k, "--size", "300x300", "-o", "{O}/t1.png"]),
        ("thumb", ["thumb", k, "--size", "100x30", "-o", "{O}/t2.png"]),
        ("thumb", ["thumb", k, "--size", "3000x3000", "-o", "{O}/t3.png"]),
        ("bits", ["bits", k, "--rect", "0,0,40,30", "-o", "{O}/b1.png"]),
        ("bits", ["bits", k, "--rect", "0,0,40,30", "--step", "2", "-o", "{O}/b2.png"]),
        ("bits", ["bits", k, "--rect", "0,0,40,30", "--raw", "-o", "{O}/b3.bgr"]), ("bits", ["bits", k]),
        ("export", ["export", k, "-o", "{O}/e.tif"]), ("export", ["export", k, "-o", os.path.join(WORK, "da.png")]),
        ("export", ["export", k, "-o", k]),
        ("tiles", ["tiles", k, "--zoom", "11-12", "-o", "{O}/t.mbtiles"]),
        ("make", ["make", os.path.join(WORK, "bild.png"), "-o", "{O}/neu.CAP", "--name", "Probe", *gcps]),
        ("make", ["make", os.path.join(WORK, "fehlt.png"), "-o", "{O}/neu2.CAP"]),
        ("plugin", ["plugin"]),
        # The server runs until it is stopped: its start-up and stop lines.
        ("serve", ["serve", os.path.join(WORK, "mappe"), "--port", "0"]),
        ("serve", ["serve", os.path.join(WORK, "fehlt")]), ("serve", ["serve", k, "--port", "0"]),
        ("view", ["view", k, "--script", os.path.join(WORK, "schritte.txt")]),
        ("view", ["view", os.path.join(WORK, "kurz.CAP"), "--script", os.path.join(WORK, "q.txt")]),
        ("view", ["view", "--script", os.path.join(WORK, "falsch.txt")]),
        ("view", ["view", "--script", os.path.join(WORK, "nirgends.txt")]),
        ("view", ["view", k, "--size", "5000x5000", "--script", os.path.join(WORK, "q.txt")]),
        ("view", ["view", k, "DISPLAY="]),
    ]
    return runs


def served(command, env):
    """orvik serve's output from its start until SIGTERM stops it, which
    comes once it says it serves (or has ended)."""
    server = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env)
    deadline = time.time() + 20
    lines = []
    while time.time() < deadline:
        line = server.stdout.readline()
        if not line:
            break
        lines.append(line)
        if b"SIGHUP" in line:  # the last line of its start
            break
    server.terminate()
    rest, err = server.communicate(timeout=30)
    return (b"".join(lines) + rest).decode("utf-8", "replace"), err.decode("utf-8", "replace")


def run(lang, argv):
    """The run's output as text a person reads (the viewer's script states
    reduced to their status bar and labels)."""
    env = dict(os.environ, LANG="C.UTF-8", LC_ALL="", LANGUAGE="", NO_AT_BRIDGE="1", GSETTINGS_BACKEND="memory",
               HOME=WORK)
    argv = [a.replace("{O}", os.path.join(WORK, "o", lang)) for a in argv]
    if "DISPLAY=" in argv:
        argv.remove("DISPLAY=")
        env["DISPLAY"] = ""
        env["WAYLAND_DISPLAY"] = ""
    prefix = [] if lang == "en" else ["--lang", lang]
    command = [ORVIK, *prefix, *argv]
    if argv[:1] == ["view"] and env.get("DISPLAY") != "":
        command = ["xvfb-run", "-a", "-s", "-screen 0 1280x1024x24", *command]
    if argv[:1] == ["serve"] and "--port" in argv:
        out, err = served(command, env)
    else:
        done = subprocess.run(command, capture_output=True, env=env, timeout=120)
        out = done.stdout.decode("utf-8", "replace")
        err = done.stderr.decode("utf-8", "replace")
    if argv[:1] == ["view"]:
        # The script's own lines are for machines: only the status bar and
        # the dialogs' labels are the viewer's texts.
        out = "\n".join(re.sub(r".* status ", "", l) for l in out.splitlines() if l.startswith("state:"))
        err = "\n".join(l for l in err.splitlines() if "dconf" not in l and not l.startswith("(orvik:"))
    if "--csv" in argv or "--json" in argv:
        out = ""  # machine-readable: keys, columns and status words stay as they are
    text = out + "\n" + err
    return text.replace(WORK, " ")


def main():
    data = fixtures()
    listed = subprocess.run([ORVIK, "--help"], capture_output=True, text=True).stdout
    commands = re.findall(r"^  orvik ([a-z]+)", listed, re.M)
    if not commands:
        print("FAIL: orvik --help lists no commands")
        return 1
    runs = invocations(commands)
    # The check's codes are never translated.
    codes = subprocess.run([ORVIK, "check", "--help"], capture_output=True, text=True).stdout
    data |= set(re.findall(r"^  ([a-z0-9]+) \(", codes, re.M))
    specific = {c for c, words_ in runs if len(words_) > 0 and words_[1:2] not in (["--help"], ["--frob"], ["--size"])}
    for c in commands:
        if c not in specific:
            print(f"NOTE: {c} is run only for its help and its mistakes here; add its own runs")
    if shutil.which("xvfb-run") is None:
        runs = [r for r in runs if r[0] != "view" or "DISPLAY=" in r[1]]
        print("NOTE: xvfb-run is missing: the viewer runs only without a display")
    known = {lang: catalogue_words(lang) for lang in LANGUAGES}
    for command, argv in runs:
        english = run("en", argv)
        theirs = set(words(english)) - data
        theirs -= set(words(" ".join(argv)))
        for lang in LANGUAGES:
            text = run(lang, argv)
            for line in text.splitlines():
                left = [w for w in words(line) if w in theirs and w not in known[lang]]
                if left:
                    failures.append(f"{lang} orvik {' '.join(argv)}: {', '.join(sorted(set(left)))} in: {line.strip()}")
    shutil.rmtree(WORK, ignore_errors=True)
    for f in failures:
        print("FAIL: untranslated " + f)
    if failures:
        print(f"{len(failures)} lines with untranslated words")
        return 1
    print(f"untranslated output: none in {len(runs)} runs of {len(commands)} commands, in {', '.join(LANGUAGES)}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
