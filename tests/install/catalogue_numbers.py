"""One convention for numbers in the translations: each number written as
the text writes it ("." as the decimal point, no grouping: "0.9996",
"1000000"), as the programs print every value.

    catalogue_numbers.py LANG.po ...
"""
import re
import subprocess
import sys


def unquote(s):
    """A PO string's text (its C escapes read)."""
    out, i = [], 0
    escapes = {"n": "\n", "t": "\t", "r": "\r", '"': '"', "\\": "\\"}
    while i < len(s):
        if s[i] == "\\" and i + 1 < len(s):
            out.append(escapes.get(s[i + 1], s[i + 1]))
            i += 2
        else:
            out.append(s[i])
            i += 1
    return "".join(out)


def entries(path):
    text = subprocess.run(["msgcat", "--no-wrap", "--no-location", path], capture_output=True, text=True,
                          check=True).stdout
    for block in text.split("\n\n"):
        if block.startswith("#~") or "\n#~" in block:
            continue
        fields = {}
        for key, value in re.findall(r'^(msgid|msgid_plural|msgstr(?:\[\d\])?) "(.*)"$', block, re.M):
            fields[key] = unquote(value)
        if fields.get("msgid"):
            yield fields


def numbers(s):
    return sorted(re.findall(r"(?<![\w{:.])\d+(?:[.,]\d+)*", s))


bad = 0
for path in sys.argv[1:]:
    for f in entries(path):
        for key, value in f.items():
            if not key.startswith("msgstr") or not value:
                continue
            original = f["msgid_plural"] if key == "msgstr[1]" and "msgid_plural" in f else f["msgid"]
            if numbers(original) != numbers(value):
                bad += 1
                print(f"{path}: numbers differ: [{original}] -> [{value}]")
sys.exit(1 if bad else 0)
