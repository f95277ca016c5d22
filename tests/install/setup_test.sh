#!/usr/bin/env bash
# tools/setup.sh as a laptop meets it, with stand-ins for apt-get, dpkg-query
# and cmake on the PATH: another apt holds the lock (apt-get ends with 100)
# and the set-up waits and tries again; the build's output stays in its log
# unless the build fails.
#   setup_test.sh SOURCE_DIR WORK_DIR
set -u
src=$1 work=$2
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
rm -rf "$work"
mkdir -p "$work/tree/tools" "$work/bin"
cp "$src/tools/setup.sh" "$work/tree/tools/setup.sh"
calls=$work/calls

# Every package is there but one; the package manager is busy once.
cat > "$work/bin/dpkg-query" <<'SH'
#!/bin/sh
for p; do :; done
[ "$p" = xdotool ] && exit 1
printf 'install ok installed'
SH
cat > "$work/bin/id" <<'SH'
#!/bin/sh
echo 0
SH
cat > "$work/bin/apt-get" <<SH
#!/bin/sh
echo "apt-get \$*" >> "$calls"
case " \$* " in
    *" install "*)
        if [ ! -e "$work/busy-once" ]; then
            touch "$work/busy-once"
            echo "E: Could not get lock /var/lib/dpkg/lock-frontend. It is held by process 4242 (unattended-upgr)" >&2
            exit 100
        fi ;;
esac
exit 0
SH
cat > "$work/bin/sleep" <<SH
#!/bin/sh
echo "sleep \$*" >> "$calls"
SH
cat > "$work/bin/cmake" <<'SH'
#!/bin/sh
echo "CMAKE SAYS A GREAT DEAL $*"
echo "warning: a compiler's chatter" >&2
exit "${FAKE_CMAKE_STATUS:-0}"
SH
chmod +x "$work/bin/"*

run() { PATH="$work/bin:$PATH" ORVIK_BUILD_DIR="$work/build" bash "$work/tree/tools/setup.sh" > "$work/out" 2> "$work/err"; }

run
status=$?
[ $status -eq 0 ] || fail "setup ended with $status: $(cat "$work/err")"
grep -q 'waiting for the package manager' "$work/err" || fail "no word of waiting for the package manager: $(cat "$work/out" "$work/err")"
[ "$(grep -c 'apt-get .* install ' "$calls")" -eq 2 ] || fail "the install was not tried again after the lock: $(cat "$calls")"
grep -q 'apt-get -o DPkg::Lock::Timeout=900 .*install .* xdotool' "$calls" || fail "apt-get does not wait for the dpkg lock: $(cat "$calls")"
grep -q '^sleep ' "$calls" || fail "no pause between the tries"
if grep -q 'CMAKE SAYS\|chatter' "$work/out" "$work/err"; then fail "a build that worked printed its log"; fi
grep -q 'CMAKE SAYS' "$work/build/setup-build.log" || fail "the build's log was not kept"

FAKE_CMAKE_STATUS=1 run
status=$?
[ $status -eq 1 ] || fail "a failed build: setup ended with $status, not 1"
grep -q 'CMAKE SAYS' "$work/err" && grep -q 'chatter' "$work/err" || fail "a failed build did not print its log: $(cat "$work/err")"
grep -q 'the build failed; its log is ' "$work/err" || fail "a failed build does not say where its log is"

rm -rf "$work"
if [ $failures -gt 0 ]; then
    echo "$failures failed"
    exit 1
fi
echo "setup: waits for the package manager, prints the build's log only when it fails"
