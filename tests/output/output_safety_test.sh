#!/usr/bin/env bash
# Outputs under signals and a full disk, for every command that writes a
# file: the old output stays byte for byte and no temporary file is left.
#   output_safety_test.sh ORVIK SAMPLE_CHART WORK_DIR
# The full disk is a small tmpfs: mounted directly as root, or inside a
# user and mount namespace (unshare) otherwise; where neither can be had,
# that part is skipped (exit 77 when nothing else ran either).
set -u
orvik=$1 sample=$2 work=$3
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

leftovers() { find "$1" -maxdepth 1 -name '.*.orvik-*' | wc -l; }

# The old output, made of bytes no command writes; a copy stays apart from
# the file system under test.
old_output() { head -c 20000 /dev/urandom > "$work/expected"; cp "$work/expected" "$1"; }

check_unchanged() {  # what, file
    cmp -s "$2" "$work/expected" || fail "$1: the old output changed"
    [ "$(leftovers "$(dirname "$2")")" = 0 ] || fail "$1: a temporary file was left: $(find "$(dirname "$2")" -name '.*.orvik-*')"
}

full_disk_cases() {  # DIR on a file system with about 16 KB free
    local dir=$1
    for words in "export|$dir/chart.tif|--rgb" "tiles|$dir/charts.mbtiles|--zoom=12-16" "render|$dir/view.png|--size=2000x2000" \
                 "bits|$dir/bits.bgr|--raw --rect=0,0,1600,1200"; do
        IFS='|' read -r command out extra <<< "$words"
        old_output "$out"
        # shellcheck disable=SC2086
        "$orvik" --quiet "$command" "$sample" -o "$out" --force $extra > "$work/stdout" 2> "$work/stderr"
        status=$?
        [ "$status" = 1 ] || fail "$command on a full disk: exit $status, not 1 ($(cat "$work/stderr"))"
        [ "$(wc -l < "$work/stderr")" = 1 ] || fail "$command on a full disk: not one line: $(cat "$work/stderr")"
        grep -q "^orvik: " "$work/stderr" || fail "$command on a full disk: $(cat "$work/stderr")"
        # The system's reason in the line; libtiff's own words only inside it.
        grep -Eq "^orvik: cannot write .*(No space left on device|disk is full)" "$work/stderr" ||
            fail "$command on a full disk does not give the system's reason: $(cat "$work/stderr")"
        check_unchanged "$command on a full disk" "$out"
        rm -f "$out"
    done
}

if [ "${1:-}" = --inside-namespace ]; then
    # Run again by unshare: $2.. are the real arguments.
    shift
    orvik=$1 sample=$2 work=$3
    mount -t tmpfs -o size=96k tmpfs "$work/disk" || exit 77
    head -c 60000 /dev/urandom > "$work/disk/filler"
    full_disk_cases "$work/disk"
    umount "$work/disk"
    exit $((failures > 0))
fi

rm -rf "$work"
mkdir -p "$work/disk"

# Refused before anything is written: the chart itself (also by another
# name), a folder, an existing file without --force.
mkdir -p "$work/refused/folder"
cp "$sample" "$work/refused/chart.CAP"
cp "$sample" "$work/chart.expected"
ln "$work/refused/chart.CAP" "$work/refused/same.CAP"
for words in "render" "thumb" "bits --rect=0,0,10,10" "bits --raw --rect=0,0,10,10" "export" "tiles"; do
    read -r command extra <<< "$words"
    for target in "chart.CAP --force" "same.CAP --force" "folder --force" "existing.out"; do
        read -r name force <<< "$target"
        old_output "$work/refused/existing.out"
        # shellcheck disable=SC2086
        "$orvik" --quiet $command "$work/refused/chart.CAP" $extra -o "$work/refused/$name" $force \
            > "$work/stdout" 2> "$work/stderr"
        status=$?
        [ "$status" = 2 ] || fail "$words -o $name: exit $status, not 2"
        grep -q "^orvik: .*$name" "$work/stderr" || fail "$words -o $name: $(cat "$work/stderr")"
        cmp -s "$work/refused/chart.CAP" "$work/chart.expected" || fail "$words -o $name: the chart changed"
        [ -d "$work/refused/folder" ] && [ -z "$(ls -A "$work/refused/folder")" ] || fail "$words -o $name: the folder changed"
        check_unchanged "$words -o $name" "$work/refused/existing.out"
    done
done

# Signals: a long tile set into an existing output, stopped once its
# temporary file is there.
for signal in TERM INT HUP; do
    out="$work/signalled.mbtiles"
    old_output "$out"
    # A shell without job control would start it with SIGINT ignored.
    env --default-signal=INT,QUIT "$orvik" --quiet tiles "$sample" -o "$out" --force --zoom 13-17 > /dev/null 2>&1 &
    pid=$!
    for _ in $(seq 1 1000); do
        [ "$(leftovers "$work")" != 0 ] && break
        sleep 0.01
    done
    if [ "$(leftovers "$work")" = 0 ]; then
        fail "SIG$signal: the temporary file never appeared"
    fi
    sleep 0.1
    kill -s "$signal" "$pid"
    wait "$pid" 2>/dev/null
    status=$?
    case $signal in TERM) want=143 ;; INT) want=130 ;; HUP) want=129 ;; esac
    [ "$status" = "$want" ] || fail "SIG$signal: exit $status, not $want"
    check_unchanged "SIG$signal" "$out"
    rm -f "$out"
done

# A full disk.
full_disk=skipped
if [ "$(id -u)" = 0 ] && mount -t tmpfs -o size=96k tmpfs "$work/disk" 2>/dev/null; then
    head -c 60000 /dev/urandom > "$work/disk/filler"
    full_disk_cases "$work/disk"
    umount "$work/disk"
    full_disk=ran
elif unshare --user --map-root-user --mount true 2>/dev/null; then
    unshare --user --map-root-user --mount bash "$0" --inside-namespace "$orvik" "$sample" "$work"
    case $? in 0) full_disk=ran ;; 77) ;; *) failures=$((failures + 1)) ;; esac
fi
echo "full disk: $full_disk"

rm -rf "$work"
if [ "$failures" -gt 0 ]; then
    echo "$failures failed"
    exit 1
fi
echo "output safety: all passed"
