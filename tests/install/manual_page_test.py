"""The manual page against the programs: every command of orvik --help has
its entry, every option of a command's --help is in that entry and every
option of the entry's first line in the command's --help; the global
options, the environment variables the sources read, the viewer's keys as
its menus name them, and the exit statuses are there.

    manual_page_test.py ORVIK SOURCE_DIR
"""
import os
import re
import subprocess
import sys

ORVIK, SOURCE = sys.argv[1:3]
failures = []


def fail(what):
    failures.append(what)


def help_text(*words):
    done = subprocess.run([ORVIK, *words, "--help"], capture_output=True, text=True,
                          env=dict(os.environ, LANG="C.UTF-8", LC_ALL="", LANGUAGE=""))
    if done.returncode != 0:
        fail(f"orvik {' '.join(words)} --help ended with {done.returncode}")
    return done.stdout


def options(text):
    return set(re.findall(r"(?<![\w-])(--[a-z][a-z0-9-]*|-o)(?![\w-])", text))


def plain(roff):
    """The page's text without the roff escapes that matter here."""
    text = roff.replace("\\-", "-").replace("\\e", "\\")
    text = re.sub(r"\\f[BIRP]", "", text)
    text = re.sub(r"\\\(..", " ", text)
    return text


page = plain(open(os.path.join(SOURCE, "packaging", "orvik.1"), encoding="utf-8").read())
sections = dict(re.findall(r"^\.SH (.+)\n((?:(?!^\.SH ).*\n?)*)", page, re.M))
for name in ("COMMANDS", "OPTIONS", "ENVIRONMENT", "EXIT STATUS", "VIEWER KEYS", "FILES"):
    if name not in sections:
        fail(f"the page has no {name} section")

# The commands' entries: a .TP whose next line begins with the command's
# name (after a font request); an entry runs to the next such .TP.
listed = re.findall(r"^  orvik ([a-z]+)", help_text(), re.M)
entries = {}
first_lines = {}
current = None
lines = sections.get("COMMANDS", "").splitlines()
for i, line in enumerate(lines):
    if line == ".TP" and i + 1 < len(lines):
        head = re.sub(r'^\.[A-Z]+\s+"?', "", lines[i + 1])
        word = re.match(r"[a-z]+", head)
        if word and word[0] in listed:
            current = word[0]
            entries.setdefault(current, "")
            first_lines.setdefault(current, "")
            first_lines[current] += lines[i + 1] + "\n"
            # make's synopsis runs over several requests, up to its .br.
            j = i + 2
            while current == "make" and j < len(lines) and lines[j] != ".br":
                first_lines[current] += lines[j] + "\n"
                j += 1
            continue
    if line.startswith(".P") and current:
        current = None
    if current:
        entries[current] += line + "\n"

for command in listed:
    if command not in entries:
        fail(f"{command} has no entry in COMMANDS")
        continue
    given = options(help_text(command))
    for option in sorted(given - options(entries[command])):
        fail(f"{command}: {option} of its --help is not in its manual entry")
    for option in sorted(options(first_lines[command]) - given):
        fail(f"{command}: {option} of its manual entry's synopsis is not in its --help")

# The global options, from orvik --help's usage line.
usage = help_text().split("Commands:")[0]
for option in sorted(options(usage) | {"--help", "--version"}):
    if option not in options(sections.get("OPTIONS", "")):
        fail(f"the global option {option} is not in OPTIONS")

# The environment variables that the sources read.
read = set()
for folder in ("plugin", "chart", "raster", "render", "georef", "toolkit", "loader", "viewer", "check", "export", "make"):
    for root, _, files in os.walk(os.path.join(SOURCE, folder)):
        for f in files:
            if f.endswith((".cpp", ".h")):
                text = open(os.path.join(root, f), encoding="utf-8").read()
                read |= set(re.findall(r'getenv\("([A-Z_]+)"\)', text))
read |= {"LC_ALL", "LC_MESSAGES", "LANG"}  # read by the C library's setlocale for us
for variable in sorted(read):
    if variable not in sections.get("ENVIRONMENT", ""):
        fail(f"the environment variable {variable} (read by the sources) is not in ENVIRONMENT")

# The viewer's keys, as its menus name them: "(+, wheel)", "\tCtrl+O".
frame = open(os.path.join(SOURCE, "viewer", "viewer_frame.cpp"), encoding="utf-8").read()
keys = set(re.findall(r"\\t(Ctrl\+\w)", frame))
for inside in re.findall(r'Append\w*\(\w+, UiText\("[^"]*\(([^)"]*)\)"\)', frame):
    for key in inside.split(","):
        key = re.sub(r"\s+ends$", "", key.strip())
        if key:
            keys.add(key)
if len(keys) < 10:
    fail(f"only {len(keys)} keys found in the viewer's menus: {sorted(keys)}")
viewer_keys = sections.get("VIEWER KEYS", "")
for key in sorted(keys):
    if not re.search(r"(^|[\s,])" + re.escape(key) + r"($|[\s,])", viewer_keys, re.M):
        fail(f"the viewer's key {key} is not in VIEWER KEYS")

for status in ("0", "1", "2", "130", "128"):
    if not re.search(r"^\.BR? " + status + r"\b", sections.get("EXIT STATUS", ""), re.M):
        fail(f"exit status {status} is not in EXIT STATUS")

for f in failures:
    print("FAIL: " + f)
if failures:
    sys.exit(1)
print(f"manual page: {len(listed)} commands, their options, {len(read)} environment variables, {len(keys)} keys")
