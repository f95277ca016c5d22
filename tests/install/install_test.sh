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
# links FILE PATTERN: FILE's shared libraries (ldd) match PATTERN. ldd's
# output is read whole first: with pipefail, grep -q leaving at the first
# match could fail the pipeline by ldd's broken pipe.
links() { local libs; libs=$(ldd "$1"); grep -Eq "$2" <<<"$libs"; }

if ! "$cmake" --install "$build" --prefix "$prefix" >"$prefix/install.log" 2>&1; then
    cat "$prefix/install.log"
    echo "FAIL: cmake --install"
    exit 1
fi

for f in bin/orvik lib/orvik/plugins/liborvik_pi.so lib/orvik/host/libtolvar_host.so share/orvik/sample.CAP \
         lib/orvik/commands/orvik_charts.so lib/orvik/commands/orvik_exports.so lib/orvik/commands/orvik_viewer.so \
         lib/orvik/commands/orvik_check.so lib/orvik/commands/orvik_make.so lib/orvik/commands/orvik_serve.so lib/orvik/modules/liborvik_make.so \
         share/locale/de/LC_MESSAGES/tolvar-orvik_pi.mo share/locale/fr/LC_MESSAGES/tolvar-orvik_pi.mo; do
    [ -f "$prefix/$f" ] || fail "$f not installed"
done

orvik=$prefix/bin/orvik
# bin/orvik reads the command line and loads the command's module; the
# modules bring the host library, found through their RUNPATH.
for module in charts exports viewer; do
    file=$prefix/lib/orvik/commands/orvik_$module.so
    runpath=$(readelf -d "$file" | sed -n 's/.*(RUNPATH).*\[\(.*\)\]/\1/p')
    [ "$runpath" = '$ORIGIN/../host' ] || fail "RUNPATH of orvik_$module.so is '$runpath'"
    host=$(ldd "$file" | awk '$1 == "libtolvar_host.so" { print $3 }')
    [ "$host" = "$prefix/lib/orvik/commands/../host/libtolvar_host.so" ] || fail "orvik_$module.so: libtolvar_host.so resolves to '$host'"
done
links "$orvik" 'libwx_gtk|libtolvar_host' && fail "bin/orvik itself links the GUI toolkit or the host library"
# The HTTP library comes with orvik serve's module alone.
links "$orvik" libmicrohttpd && fail "bin/orvik links libmicrohttpd itself"
for module in charts exports; do
    links "$prefix/lib/orvik/commands/orvik_$module.so" libmicrohttpd && fail "orvik_$module.so links libmicrohttpd"
done
links "$prefix/lib/orvik/commands/orvik_serve.so" libmicrohttpd || fail "orvik_serve.so does not link libmicrohttpd"

out=$("$orvik" plugin 2>&1) || fail "orvik plugin exited with $?: $out"
grep -qxF "Library:            $(realpath "$prefix/lib/orvik/plugins/liborvik_pi.so")" <<<"$out" ||
    fail "orvik plugin did not load the installed plug-in: $out"
grep -qxF "Chart class:        ChartOrvik" <<<"$out" || fail "no chart class: $out"

out=$("$orvik" --quiet info "$prefix/share/orvik/sample.CAP" 2>&1) || fail "orvik info of the sample exited with $?: $out"
grep -q '^Name: ' <<<"$out" || fail "orvik info of the sample shows no name: $out"
grep -q '^Size:  *[1-9][0-9]* x [1-9][0-9]* pixels' <<<"$out" || fail "orvik info of the sample shows no size: $out"

# The installed maker module, from the installed program: a chart made
# from a World Mercator image of the installed sample's export.
made=$prefix/made
mkdir -p "$made"
if "$orvik" --quiet export "$prefix/share/orvik/sample.CAP" -o "$made/sample.tif" >"$made/export.log" 2>&1; then
    out=$("$orvik" make "$made/sample.tif" -o "$made/sample.CAP" 2>&1) || fail "installed orvik make exited with $?: $out"
    grep -q '^Written: ' <<<"$out" || fail "installed orvik make wrote nothing: $out"
else
    fail "installed orvik export: $(cat "$made/export.log")"
fi
# Only make loads GDAL.
links "$orvik" libgdal && fail "bin/orvik links GDAL itself"
links "$prefix/lib/orvik/plugins/liborvik_pi.so" libgdal && fail "the plug-in links GDAL"

# orvik serve finds its HTTP module below the prefix and answers.
"$orvik" --quiet serve "$prefix/share/orvik" --port 0 >"$prefix/serve.out" 2>&1 &
serve_pid=$!
port=
for _ in $(seq 100); do
    port=$(sed -n 's|.*http://127\.0\.0\.1:\([0-9]*\)/.*|\1|p' "$prefix/serve.out" | head -1)
    [ -n "$port" ] && break
    sleep 0.1
done
if [ -n "$port" ]; then
    answer=$(exec 3<>"/dev/tcp/127.0.0.1/$port" && printf 'GET /health HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n' >&3 && cat <&3)
    grep -q '"charts":1' <<<"$answer" || fail "the installed orvik serve answered: $answer"
else
    fail "the installed orvik serve did not start: $(cat "$prefix/serve.out")"
fi
kill -TERM "$serve_pid"
wait "$serve_pid" || fail "orvik serve did not stop cleanly on SIGTERM"

# The catalogue comes from share/locale of the prefix: the installed program
# has no build tree beside it.
out=$("$orvik" --lang de plugin 2>&1) || fail "orvik --lang de plugin exited with $?: $out"
grep -qE "^Name: +ORVIK-Rasterkarten$" <<<"$out" || fail "no German name from the installed catalogue: $out"

# The desktop entry, the manual page and the chart file type as installed.
desktop=$prefix/share/applications/orvik.desktop
if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate "$desktop" || fail "desktop-file-validate found faults in orvik.desktop"
else
    echo "NOTE: desktop-file-validate is missing (desktop-file-utils); the desktop entry is not checked"
fi
if command -v man >/dev/null; then
    page=$(MANWIDTH=80 man -l "$prefix/share/man/man1/orvik.1.gz" 2>&1) || fail "man cannot show orvik(1): $page"
    grep -Eq 'orvik +- load the Orvik raster chart plug-in' <<<"$page" || fail "orvik(1) has no NAME line: $page"
fi
[ "$(gzip -lv "$prefix/share/man/man1/orvik.1.gz" | awk 'NR == 2 { print $5 }')" != "" ] || fail "orvik.1.gz is not gzip"
if command -v update-mime-database >/dev/null; then
    # Our type wins the *.cap glob over packet captures (weight 50).
    mime=$prefix/mime-check
    mkdir -p "$mime/packages"
    cp "$prefix/share/mime/packages/orvik.xml" "$mime/packages/"
    update-mime-database "$mime" 2>"$prefix/mime.err" || fail "update-mime-database: $(cat "$prefix/mime.err")"
    grep -qx '60:application/x-bsb-raster-chart:\*\.cap' "$mime/globs2" || fail "no *.cap glob of weight 60: $(cat "$mime/globs2")"
    grep -q 'BSB raster chart' "$mime/application/x-bsb-raster-chart.xml" || fail "the chart type has no comment"
fi

# The Debian package: Depends from dpkg-shlibdeps, and lintian finds no
# error or warning.
cpack=$(dirname "$cmake")/cpack
if command -v lintian >/dev/null && [ -x "$cpack" ] && command -v dpkg-shlibdeps >/dev/null; then
    (cd "$prefix" && "$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$prefix/deb" >"$prefix/cpack.log" 2>&1) ||
        fail "cpack: $(tail -5 "$prefix/cpack.log")"
    deb=$(ls "$prefix"/deb/orvik_*.deb 2>/dev/null | head -1)
    if [ -n "$deb" ]; then
        depends=$(dpkg-deb -f "$deb" Depends)
        grep -q 'libwxgtk3.2' <<<"$depends" && grep -q 'libc6 (>=' <<<"$depends" ||
            fail "Depends does not come from the libraries: $depends"
        for lib in libgdal32 libimagequant0 libproj25; do
            grep -q "$lib" <<<"$depends" || fail "Depends lacks $lib (the chart maker's): $depends"
        done
        grep -q 'libmicrohttpd12' <<<"$depends" && grep -q 'libjs-leaflet' <<<"$depends" ||
            fail "Depends lacks what orvik serve needs: $depends"
        grep -q 'libdeflate0' <<<"$depends" ||
            fail "Depends lacks libdeflate0 (the cloud optimized export's): $depends"
        findings=$(lintian --tag-display-limit 0 "$deb" 2>&1 | grep -E '^(E|W): ')
        [ -z "$findings" ] || fail "lintian: $findings"
    else
        fail "cpack wrote no .deb"
    fi
else
    echo "NOTE: lintian, cpack or dpkg-shlibdeps is missing; the package is not checked"
fi

if [ "$failures" = 0 ]; then
    echo "install tree: bin/orvik loads lib/orvik/plugins/liborvik_pi.so, reads share/orvik/sample.CAP and share/locale; the package is lintian clean"
    exit 0
fi
exit 1
