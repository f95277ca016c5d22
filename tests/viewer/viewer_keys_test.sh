#!/usr/bin/env bash
# orvik view driven by real key presses and mouse events (XTEST through
# xdotool, the window focused by a window manager) under Xvfb. Between the
# events the viewer's script prints its state: scheme, overview, view port,
# the position under the pointer and the status bar.
# usage: viewer_keys_test.sh ORVIK WORK_DIR
set -u
orvik=$1 work=$2

if [ -z "${ORVIK_VIEWER_TEST_INNER:-}" ]; then
    for tool in xvfb-run xdotool openbox python3; do
        if ! command -v $tool >/dev/null; then
            echo "SKIP: $tool is missing (Debian packages xvfb, xauth, xdotool, openbox, python3)"
            exit 77
        fi
    done
    ORVIK_VIEWER_TEST_INNER=1 exec xvfb-run -a -s "-screen 0 1280x1024x24" bash "$0" "$@"
fi
export NO_AT_BRIDGE=1

rm -rf "$work"
mkdir -p "$work"
cd "$work" || exit 2
openbox >/dev/null 2>&1 &
wm=$!
trap 'kill $wm 2>/dev/null' EXIT

steps=12
{
    echo "size 640 480"
    for i in $(seq $steps); do
        echo "state"
        echo "wait k$i"
    done
    echo "state"
} > keys.txt

"$orvik" view --quiet --script keys.txt > view.out 2> view.err &
viewer=$!

# Waits for state line N (from 1), then gives up after 20 s.
wait_state() {
    for _ in $(seq 200); do
        [ "$(grep -c '^state:' view.out 2>/dev/null)" -ge "$1" ] && return 0
        kill -0 $viewer 2>/dev/null || return 1
        sleep 0.1
    done
    return 1
}
origin() { sed -n "$1s/.* origin \([0-9-]*\),\([0-9-]*\) .*/\1 \2/p" <(grep '^state:' view.out); }
# Ends a step: the events have been delivered before the viewer goes on.
done_step() { sleep 0.4; touch "k$1"; }

wait_state 1 || { echo "FAIL: the viewer did not start: $(cat view.err)"; exit 1; }
window=$(xdotool search --sync --onlyvisible --name '^Orvik' | head -1)
xdotool windowactivate --sync "$window" >/dev/null 2>&1 || xdotool windowfocus --sync "$window"
read -r ox oy < <(origin 1)
# The pointer over the canvas, left of and above its centre.
xdotool mousemove --sync $((ox + 200)) $((oy + 150))
done_step 1                                   # state 2: the pointer is in
wait_state 2 && { xdotool key n; done_step 2; }                       # 3: night
wait_state 3 && { xdotool key d plus; done_step 3; }                  # 4: day, zoomed in
wait_state 4 && { xdotool key Right; done_step 4; }                   # 5: panned east
wait_state 5 && { xdotool key v k; done_step 5; }                     # 6: no overview, dusk
wait_state 6 && { xdotool click 4; done_step 6; }                     # 7: wheel up at the pointer
wait_state 7 && { xdotool key m click 1; done_step 7; }               # 8: measure from here
wait_state 8 && { xdotool mousemove --sync $((ox + 500)) $((oy + 400)) click 1; done_step 8; }  # 9: to here
wait_state 9 && { xdotool key Home; done_step 9; }                    # 10: the whole chart
wait_state 10 && { xdotool key minus minus minus minus minus minus; done_step 10; }  # 11: beyond the end
# 12: Ctrl+G, a position typed into the box, Return.
wait_state 11 && { xdotool key ctrl+g; sleep 0.2; xdotool type --delay 20 "58 54.6 N 10 41.4 E"; xdotool key Return
                   done_step 11; }
# 13: V shows the overview again; a click in its top-left quarter moves the
# view there.
wait_state 12 && { read -r vx vy vw vh < <(sed -n '12s/.* overview_at \([0-9-]*\),\([0-9-]*\),\([0-9]*\),\([0-9]*\) .*/\1 \2 \3 \4/p' <(grep '^state:' view.out))
                   xdotool key v; sleep 0.3
                   xdotool mousemove --sync $((vx + vw / 4)) $((vy + vh / 4)) click 1; done_step 12; }
wait_state 13
wait $viewer
status=$?
cat view.err

python3 - "$status" view.out <<'PY'
import math, re, sys
status, path = int(sys.argv[1]), sys.argv[2]
states = []
for line in open(path, encoding="utf-8"):
    if not line.startswith("state:"):
        continue
    m = re.match(r"state: scheme (\d) overview (\d) centre (\S+) (\S+) ppm (\S+)(?: pointer (\S+) (\S+))? origin \S+ overview_at \S+ status (.*)", line)
    assert m, line
    s = dict(scheme=int(m[1]), overview=int(m[2]), lat=float(m[3]), lon=float(m[4]), ppm=float(m[5]),
             plat=float(m[6]) if m[6] else None, plon=float(m[7]) if m[7] else None,
             status=[f.strip() for f in m[8].split("|")])
    states.append(s)
failures = []
def check(ok, what):
    if not ok:
        failures.append(what)
check(status == 0, "orvik view exited with %d" % status)
check(len(states) == 13, "%d states, not 13" % len(states))
if len(states) == 13:
    s = [None] + states  # s[n] is state n
    def dm(v, pos, neg):
        a = abs(v); d = int(a); m = (a - d) * 60
        if m >= 59.9995: d, m = d + 1, 0
        return "%d\u00b0 %06.3f' %s" % (d, m, neg if v < 0 else pos)
    def status_shows_pointer(n):
        t = s[n]
        return t["plat"] is not None and t["status"][0] == dm(t["plat"], "N", "S") + "  " + dm(t["plon"], "E", "W")
    check(s[1]["plat"] is None and s[1]["status"][0] == "", "a position was shown before the pointer came in")
    check(s[2]["plat"] is not None and status_shows_pointer(2), "the status bar does not show the pointer's position")
    check(s[3]["scheme"] == 3, "N did not switch to night")
    check(s[4]["scheme"] == 1, "D did not switch to day")
    check(abs(s[4]["ppm"] / s[3]["ppm"] - 2) < 1e-9, "+ did not zoom in one step")
    check(status_shows_pointer(4) and s[4]["status"][0] != s[3]["status"][0],
          "the status bar's position was not updated after the zoom")
    check(s[5]["lon"] > s[4]["lon"] and abs(s[5]["lat"] - s[4]["lat"]) < 1e-9, "the right arrow did not pan east")
    check(status_shows_pointer(5) and s[5]["status"][0] != s[4]["status"][0],
          "the status bar's position was not updated after the arrow key")
    check(s[6]["overview"] == 0 and s[5]["overview"] == 1, "V did not hide the overview")
    check(s[6]["scheme"] == 2, "K did not switch to dusk")
    check(abs(s[7]["ppm"] / s[6]["ppm"] - 2) < 1e-9, "the wheel did not zoom in one step")
    # About the pointer: the place under it stays (within a view pixel).
    metres = 1 / s[7]["ppm"]
    moved = math.hypot(s[7]["plat"] - s[6]["plat"], (s[7]["plon"] - s[6]["plon"]) * math.cos(math.radians(s[7]["plat"]))) * 111195
    check(moved < 2 * metres + 1, "the wheel zoom moved the place under the pointer by %.1f m" % moved)
    check((s[7]["lat"], s[7]["lon"]) != (s[6]["lat"], s[6]["lon"]), "the wheel zoomed about the centre")
    check("first point" not in s[8]["status"][3] and "second point" in s[8]["status"][3],
          "M and a click did not start a measure: %s" % s[8]["status"][3])
    # Great circle between the two clicked places, on a sphere of 6371008.8 m.
    la1, lo1, la2, lo2 = map(math.radians, (s[8]["plat"], s[8]["plon"], s[9]["plat"], s[9]["plon"]))
    h = math.sin((la2 - la1) / 2) ** 2 + math.cos(la1) * math.cos(la2) * math.sin((lo2 - lo1) / 2) ** 2
    nm = 2 * math.asin(math.sqrt(h)) * 6371008.8 / 1852
    bearing = math.degrees(math.atan2(math.sin(lo2 - lo1) * math.cos(la2),
                                      math.cos(la1) * math.sin(la2) - math.sin(la1) * math.cos(la2) * math.cos(lo2 - lo1))) % 360
    m = re.match(r"([\d.]+) NM, (\d{3})\u00b0T", s[9]["status"][3])
    check(m is not None, "no distance and bearing in the status bar: %s" % s[9]["status"][3])
    if m:
        check(abs(float(m[1]) - nm) <= 0.011, "measured %s NM, the clicks are %.3f NM apart" % (m[1], nm))
        check(min(abs(int(m[2]) - bearing), 360 - abs(int(m[2]) - bearing)) <= 1, "bearing %s, not %.1f" % (m[2], bearing))
    check(s[10]["ppm"] < s[9]["ppm"], "Home did not zoom out to the chart")
    check("smallest scale" in s[11]["status"][3], "a zoom refused at the end gave no sign: %s" % s[11]["status"][3])
    check(abs(s[12]["lat"] - (58 + 54.6 / 60)) < 1e-9 and abs(s[12]["lon"] - (10 + 41.4 / 60)) < 1e-9,
          "the go-to box did not centre the view on 58 54.6 N 10 41.4 E: %r" % ((s[12]["lat"], s[12]["lon"]),))
    # The overview shows the whole chart: its top-left quarter is north-west
    # of the centre.
    check(s[13]["overview"] == 1, "V did not show the overview again")
    check(s[13]["lat"] > s[12]["lat"] and s[13]["lon"] < s[12]["lon"],
          "a click in the overview did not move the view north-west: %r" % ((s[13]["lat"], s[13]["lon"]),))
for f in failures:
    print("FAIL: " + f)
if failures:
    sys.exit(1)
print("viewer keys: every key, the wheel, the measure and the status bar behave")
PY
