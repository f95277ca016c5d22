#!/usr/bin/env bash
# Installs the build into a temporary prefix and runs the installed program
# from there: it must load the installed plug-in and host library, find the
# installed catalogues and the installed sample chart.
#   install_test.sh CMAKE BUILD_DIR
set -uo pipefail
cmake=$1
build=$2
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

if ! "$cmake" --install "$build" --prefix "$prefix" >"$prefix/install.log" 2>&1; then
    cat "$prefix/install.log"
    echo "FAIL: cmake --install"
    exit 1
fi

for f in bin/orvik lib/orvik/liborvik_pi.so lib/orvik/libtolvar_host.so share/orvik/sample.CAP \
         share/locale/de/LC_MESSAGES/tolvar-orvik_pi.mo share/locale/fr/LC_MESSAGES/tolvar-orvik_pi.mo; do
    [ -f "$prefix/$f" ] || fail "$f not installed"
done

orvik=$prefix/bin/orvik
runpath=$(readelf -d "$orvik" | sed -n 's/.*(RUNPATH).*\[\(.*\)\]/\1/p')
[ "$runpath" = '$ORIGIN/../lib/orvik' ] || fail "RUNPATH of bin/orvik is '$runpath'"
host=$(ldd "$orvik" | awk '$1 == "libtolvar_host.so" { print $3 }')
[ "$host" = "$prefix/bin/../lib/orvik/libtolvar_host.so" ] || fail "libtolvar_host.so resolves to '$host'"

out=$("$orvik" plugin 2>&1) || fail "orvik plugin exited with $?: $out"
grep -qxF "Library:            $(realpath "$prefix/lib/orvik/liborvik_pi.so")" <<<"$out" ||
    fail "orvik plugin did not load the installed plug-in: $out"
grep -qxF "Chart class:        ChartOrvik" <<<"$out" || fail "no chart class: $out"

out=$("$orvik" --quiet info "$prefix/share/orvik/sample.CAP" 2>&1) || fail "orvik info of the sample exited with $?: $out"
grep -q '^Name: ' <<<"$out" || fail "orvik info of the sample shows no name: $out"
grep -q '^Size:  *[1-9][0-9]* x [1-9][0-9]* pixels' <<<"$out" || fail "orvik info of the sample shows no size: $out"

# The catalogue comes from share/locale of the prefix: the installed program
# has no build tree beside it.
out=$("$orvik" --lang de plugin 2>&1) || fail "orvik --lang de plugin exited with $?: $out"
grep -qxF "Common name:        ORVIK-Rasterkarten" <<<"$out" || fail "no German name from the installed catalogue: $out"

if [ "$failures" = 0 ]; then
    echo "install tree: bin/orvik loads lib/orvik/liborvik_pi.so, reads share/orvik/sample.CAP and share/locale"
    exit 0
fi
exit 1
