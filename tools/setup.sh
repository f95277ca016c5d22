#!/usr/bin/env bash
# Installs what Orvik needs to build and test (Debian 12), then configures
# and builds it in build/. Run as root to install packages; otherwise it
# names the packages that are missing.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(g++ cmake make pkg-config python3 libgtest-dev libbenchmark-dev
          libwxgtk3.2-dev libcminpack-dev libproj-dev proj-bin locales locales-all gettext xvfb xauth x11-apps
          libgeotiff-dev libtiff-dev libsqlite3-dev libpng-dev libwebp-dev libdeflate-dev
          libfmt-dev nlohmann-json3-dev libgeographiclib-dev
          libgdal-dev libimagequant-dev
          libmicrohttpd-dev libjs-leaflet chromium chromium-driver python3-selenium
          gdal-bin python3-gdal python3-numpy
          xdotool openbox lintian desktop-file-utils shared-mime-info dpkg-dev jq)
# orvik serve speaks HTTP through libmicrohttpd and serves Debian's Leaflet
# (libjs-leaflet) with its map page; its page test drives headless Chromium
# through chromium-driver and selenium.
# The programs' toolkit and the chart check format their texts with fmt and
# write JSON with nlohmann-json; the check measures ground distances with
# GeographicLib.
# The export commands write GeoTIFF (libgeotiff, libtiff; the cloud
# optimized one's tiles compressed by libdeflate), MBTiles (SQLite) and PNG
# or WebP tiles; GDAL and its Python bindings read them back in the
# tests. orvik make reads and warps images through GDAL (libgdal-dev, with
# PROJ) and chooses colours with libimagequant, in its own module. The viewer's key test drives a window manager with xdotool; the
# install test checks the package with lintian and the desktop files.
# PROJ's geod (proj-bin) checks the viewer's measure on the ellipsoid; the
# locale sources (locales) let the language test generate a locale.
# Wanted, not needed: installed where the package archive has them, skipped
# elsewhere (wrk is the server benchmark's load).
optional_packages=(wrk)

# Another apt or dpkg may hold the package manager's lock (unattended
# upgrades on a laptop): apt waits for the dpkg lock itself, and a lock it
# does not wait for (the package lists') ends it with 100, which is tried
# again, for up to a quarter of an hour in all.
apt_wait() {
    local tries=0 status
    while :; do
        status=0
        apt-get -o DPkg::Lock::Timeout=900 "$@" || status=$?
        [ "$status" -ne 100 ] && return "$status"
        tries=$((tries + 1))
        if [ "$tries" -ge 90 ]; then
            echo "setup: the package manager stayed busy for 15 minutes; run tools/setup.sh again later" >&2
            return "$status"
        fi
        [ "$tries" -eq 1 ] && echo "setup: waiting for the package manager (another apt or dpkg is running)" >&2
        sleep 10
    done
}

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    if [ "$(id -u)" -eq 0 ]; then
        echo "setup: installing ${missing[*]}"
        export DEBIAN_FRONTEND=noninteractive
        apt_wait update -qq
        apt_wait install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
    else
        echo "setup: these Debian packages are missing; install them as root:" >&2
        echo "  apt-get install ${missing[*]}" >&2
        exit 1
    fi
fi

# Optional packages: each one only where the archive has it, and a failed
# install leaves the build as it is.
if [ "$(id -u)" -eq 0 ]; then
    for p in "${optional_packages[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" && continue
        apt-cache show "$p" >/dev/null 2>&1 || apt_wait update -qq || true
        if apt-cache show "$p" >/dev/null 2>&1; then
            echo "setup: installing optional $p"
            DEBIAN_FRONTEND=noninteractive apt_wait install -y -qq --no-install-recommends "$p" >/dev/null ||
                echo "setup: optional package $p did not install; going on without it"
        else
            echo "setup: optional package $p is not available here; skipped"
        fi
    done
fi

# The build's own output goes to a log, shown only when the build fails.
build_dir=${ORVIK_BUILD_DIR:-build}
mkdir -p "$build_dir"
log=$build_dir/setup-build.log
# ORVIK_BUILD_TARGETS builds only those targets; ORVIK_JOBS sets the jobs.
# shellcheck disable=SC2086
if ! { cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" &&
       cmake --build "$build_dir" -j"${ORVIK_JOBS:-$(nproc)}" ${ORVIK_BUILD_TARGETS:+--target $ORVIK_BUILD_TARGETS}
     } > "$log" 2>&1; then
    cat "$log" >&2
    echo "setup: the build failed; its log is $log" >&2
    exit 1
fi
echo "setup: built in $build_dir (log: $log)"
