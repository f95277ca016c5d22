#!/usr/bin/env bash
# The catalogue against the sources: the template holds exactly the marked
# texts, every language translates each of them (none missing or fuzzy) with
# the same leading and trailing blanks and printf formats, and every call
# that translates is handed a marked text.
#   check_catalogue.sh SOURCE_DIR
set -euo pipefail
src=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
status=0

bash "$src/tools/update-pot.sh" --pot "$tmp/fresh.pot" 2>"$tmp/xgettext.err" || { cat "$tmp/xgettext.err"; exit 1; }
# msgcmp DEF REF: every text of REF is in DEF.
if ! msgcmp --use-untranslated "$src/po/tolvar-orvik_pi.pot" "$tmp/fresh.pot" ||
   ! msgcmp --use-untranslated "$tmp/fresh.pot" "$src/po/tolvar-orvik_pi.pot"; then
    echo "FAIL: po/tolvar-orvik_pi.pot is out of date: run tools/update-pot.sh"
    status=1
fi

# The blanks around a text as [leading|trailing] counts.
cat > "$tmp/blanks.sh" <<'SH'
edges() { local s=$1 l t; l=${s%%[! ]*}; t=${s##*[! ]}; echo "${#l}|${#t}"; }
translated=$(cat)
[ -z "$MSGEXEC_MSGID" ] && exit 0
if [ "$(edges "$MSGEXEC_MSGID")" != "$(edges "$translated")" ]; then
    echo "blanks differ: [$MSGEXEC_MSGID] -> [$translated]"
    exit 1
fi
SH
# The programs' texts take their values through libfmt: a translation must
# hold the same placeholders as the text (in any order), or it is not used.
cat > "$tmp/placeholders.sh" <<'SH'
holes() { grep -o '{[^{}]*}' <<<"$1" | sed 's/^{[0-9]*/{/' | sort | tr -d '\n'; }
translated=$(cat)
[ -z "$MSGEXEC_MSGID" ] && exit 0
case $MSGEXEC_MSGID in *'{'*) ;; *) exit 0 ;; esac
if [ "$(holes "$MSGEXEC_MSGID")" != "$(holes "$translated")" ]; then
    echo "placeholders differ: [$MSGEXEC_MSGID] -> [$translated]"
    exit 1
fi
SH
# One convention for numbers (catalogue_numbers.py).
if ! python3 "$src/tests/install/catalogue_numbers.py" "$src"/po/*.po; then
    echo "FAIL: a translation writes a number otherwise than the text"
    status=1
fi
for po in "$src"/po/*.po; do
    lang=$(basename "$po" .po)
    if ! msgcmp "$po" "$tmp/fresh.pot"; then
        echo "FAIL: $lang misses translations (or has fuzzy ones)"
        status=1
    fi
    if ! msgfmt --check -o /dev/null "$po"; then
        echo "FAIL: $lang does not compile"
        status=1
    fi
    if ! msgexec -i "$po" bash "$tmp/blanks.sh"; then
        echo "FAIL: $lang changes the blanks of a text"
        status=1
    fi
    if ! msgexec -i "$po" bash "$tmp/placeholders.sh"; then
        echo "FAIL: $lang changes the placeholders of a text"
        status=1
    fi
done

# A call that translates a text it is not given as ORVIK_TEXT("...") would
# look up a text the catalogue does not have.
unmarked=$(cd "$src" && find plugin chart georef render raster messages -name '*.cpp' \
               ! -name translate.cpp ! -name chart_log.cpp -print0 |
           xargs -0 perl -0777 -ne 'while (/\b(OrvikTranslate|LogTranslatedChartMessage)\(\s*+(?!ORVIK_TEXT\()/g) {
                   my $line = 1 + (substr($_, 0, pos($_)) =~ tr/\n//); print "$ARGV:$line\n"; }')
if [ -n "$unmarked" ]; then
    echo "FAIL: translated without a marked text at:"
    echo "$unmarked"
    status=1
fi

[ "$status" = 0 ] && echo "catalogue: every text extracted and translated"
exit "$status"
