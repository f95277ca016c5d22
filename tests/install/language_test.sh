#!/usr/bin/env bash
# The desktop's language, followed as gettext programs follow it: LC_ALL,
# then LC_MESSAGES, then LANG name the messages' locale (C or POSIX, or a
# locale that is not installed: the texts as written), LANGUAGE lists the
# languages to try first; --lang overrides them all. The locales are made
# for the test with localedef (LOCPATH), so that nothing of the machine's
# own locales decides.
#   language_test.sh ORVIK SAMPLE_CHART WORK_DIR
set -u
orvik=$1 sample=$2 work=$3
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
rm -rf "$work"
mkdir -p "$work/locales"
for l in de_DE fr_FR; do
    if ! localedef -i "$l" -f UTF-8 "$work/locales/$l.UTF-8" 2>"$work/localedef.err"; then
        echo "SKIP: localedef cannot make $l.UTF-8 (Debian package locales): $(cat "$work/localedef.err")"
        exit 77
    fi
done
printf 'BSB/RA=10,10\r\nPLY/1,1,1\r\nPLY/2,1,2\r\n\032' > "$work/two-points.CAP"

# The first line of standard error of orvik WORDS under the environment
# given (every locale variable set, empty or not).
say() {  # expected-pattern what env...
    local pattern=$1 what=$2
    shift 2
    local got
    got=$(env -u LC_ALL -u LC_MESSAGES -u LANG -u LANGUAGE LOCPATH="$work/locales" "$@" "$orvik" info --frob 2>&1 >/dev/null | head -1)
    grep -q -- "$pattern" <<<"$got" || fail "$what: \"$got\""
}
german='unbekannte Option --frob'
french='option inconnue --frob'
english='unknown option --frob'
say "$german" "LANG=de_DE.UTF-8" LANG=de_DE.UTF-8
say "$french" "LANG=fr_FR.UTF-8" LANG=fr_FR.UTF-8
say "$french" "LC_MESSAGES over LANG" LANG=de_DE.UTF-8 LC_MESSAGES=fr_FR.UTF-8
say "$french" "LC_ALL over LC_MESSAGES" LANG=de_DE.UTF-8 LC_MESSAGES=de_DE.UTF-8 LC_ALL=fr_FR.UTF-8
say "$french" "LANGUAGE first" LANG=de_DE.UTF-8 LANGUAGE=fr:de
say "$german" "LANGUAGE: the first language with a catalogue" LANG=fr_FR.UTF-8 LANGUAGE=pt_BR:de
say "$english" "LANGUAGE under the C locale" LANG=C LANGUAGE=de
say "$english" "LC_ALL=C over LANG" LANG=de_DE.UTF-8 LC_ALL=C
# A locale that is installed nowhere: the C library keeps "C", and so the
# texts stay as written even with a catalogue for its language.
say "$english" "a locale that is not installed" LANG=de_XX.UTF-8
say "$english" "LANGUAGE under a locale that is not installed" LANG=de_XX.UTF-8 LANGUAGE=de
say "$english" "no locale at all" LANG=
# --lang overrides the environment, and the mistake before it is said in
# its language too.
got=$(env LOCPATH="$work/locales" LANG=de_DE.UTF-8 "$orvik" info --frob --lang fr 2>&1 >/dev/null)
grep -q "$french" <<<"$got" || fail "--lang fr under LANG=de_DE.UTF-8: \"$got\""
got=$(env LOCPATH="$work/locales" LANG=de_DE.UTF-8 "$orvik" --lang en info --frob 2>&1 >/dev/null)
grep -q "$english" <<<"$got" || fail "--lang en under LANG=de_DE.UTF-8: \"$got\""

# A command's own texts and the plug-in's message, and numbers with their
# decimal point, under the environment's German.
run_de() { env -u LC_ALL -u LANGUAGE LOCPATH="$work/locales" LANG=de_DE.UTF-8 "$orvik" "$@"; }
got=$(run_de locate "$sample" 58.9 10.7)
grep -q '^58\.900000000 10\.700000000 .* (innerhalb der Karte)$' <<<"$got" || fail "locate under LANG=de_DE.UTF-8: \"$got\""
got=$(run_de info "$work/two-points.CAP" 2>&1)
grep -q 'Kartendatei enthält weniger als 3 PLY-Punkte' <<<"$got" || fail "the plug-in's message is not German: \"$got\""
got=$(run_de info "$sample")
grep -q '^Maßstab: *1:50000$' <<<"$got" || fail "info's labels are not German: \"$got\""

# The viewer, as the desktop entry starts it (orvik view FILE, no --lang).
if command -v xvfb-run >/dev/null; then
    printf 'goto 59 30 N 11 30 E\nstate\nquit\n' > "$work/state.txt"
    got=$(env -u LC_ALL -u LANGUAGE LOCPATH="$work/locales" LANG=fr_FR.UTF-8 NO_AT_BRIDGE=1 \
              xvfb-run -a -s "-screen 0 1280x1024x24" "$orvik" view --quiet "$sample" --script "$work/state.txt" 2>&1)
    grep -q 'hors de la carte' <<<"$got" || fail "the viewer does not follow LANG=fr_FR.UTF-8: \"$got\""
else
    echo "NOTE: xvfb-run is missing; the viewer's language is not checked"
fi

rm -rf "$work"
if [ $failures -gt 0 ]; then
    echo "$failures failed"
    exit 1
fi
echo "language: the environment's, as gettext programs take it, and --lang over it"
