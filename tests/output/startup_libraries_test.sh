#!/usr/bin/env bash
# Start-up in proportion to the command: the libraries the dynamic loader
# brings in for --version, a folder scan and an export.
#   startup_libraries_test.sh ORVIK SAMPLE_CHART WORK_DIR
set -u
orvik=$1 sample=$2 work=$3
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
rm -rf "$work"
mkdir -p "$work/charts"
cp "$sample" "$work/charts/a.CAP"
cp "$sample" "$work/charts/b.CAP"

# The objects the loader opened while the command ran.
loaded() { LD_DEBUG=files "$@" 2>&1 >/dev/null | sed -n 's/.*file=\([^ ]*\) \[0\];  generating link map.*/\1/p' | sort -u; }

has() {  # what list pattern
    grep -Eq "$3" <<<"$2" || fail "$1 does not load $3"
}
lacks() {
    if grep -Eq "$3" <<<"$2"; then fail "$1 loads $(grep -E "$3" <<<"$2" | tr '\n' ' ')"; fi
}

version=$(loaded "$orvik" --version)
[ -n "$version" ] || fail "no libraries seen (LD_DEBUG gave nothing)"
lacks "--version" "$version" 'libwx_gtk3u_core|libtolvar_host|liborvik_pi|libgtk-3|libgeotiff|libsqlite3|libtiff|orvik_[a-z]+\.so'

scan=$(loaded "$orvik" info "$work/charts")
has "a folder scan" "$scan" 'liborvik_pi\.so'
has "a folder scan" "$scan" 'orvik_charts\.so'
lacks "a folder scan" "$scan" 'libgeotiff|libsqlite3|libproj|libcurl|libgdal|orvik_exports\.so|orvik_viewer\.so|orvik_check\.so|orvik_make\.so'

export=$(loaded "$orvik" --quiet export "$sample" -o "$work/out.tif")
has "an export" "$export" 'libgeotiff'
has "an export" "$export" 'orvik_exports\.so'

rm -rf "$work"
if [ "$failures" -gt 0 ]; then
    echo "$failures failed"
    exit 1
fi
echo "start-up libraries: all passed"
