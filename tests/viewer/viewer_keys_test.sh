#!/usr/bin/env bash
# orvik view driven by real key presses and mouse events (XTEST through
# xdotool, the window focused by a window manager) under Xvfb. Between the
# events the viewer's script prints its state: scheme, side pane, view port,
# the position under the pointer, the window's and the canvas's sizes, a
# marked position, the status bar's cut fields, the chart information
# dialog, the chart's file and the status bar.
# usage: viewer_keys_test.sh ORVIK WORK_DIR
set -u
orvik=$1 work=$2

if [ -z "${ORVIK_VIEWER_TEST_INNER:-}" ]; then
    for tool in xvfb-run xdotool openbox python3 geod; do
        if ! command -v $tool >/dev/null; then
            echo "SKIP: $tool is missing (Debian packages xvfb, xauth, xdotool, openbox, python3, proj-bin)"
            exit 77
        fi
    done
    ORVIK_VIEWER_TEST_INNER=1 exec xvfb-run -a -s "-screen 0 1280x1024x24" bash "$0" "$@"
fi
export NO_AT_BRIDGE=1
# The file chooser keeps its settings in memory, and the viewer its last
# folder in a home of its own.
export GSETTINGS_BACKEND=memory
export HOME=$work/home

rm -rf "$work"
mkdir -p "$work/home" "$work/charts"
cd "$work" || exit 2
# Two charts in one folder, one named in ISO-8859-1: File > Open lists both
# and opens either.
sample=$(dirname "$orvik")/samples/sample.CAP
cp "$sample" charts/first.CAP
cp "$sample" "charts/$(printf 'K\370benhavn.CAP')"
openbox >/dev/null 2>&1 &
wm=$!
trap 'kill $wm 2>/dev/null' EXIT

steps=18
{
    echo "size 640 480"
    for i in $(seq $steps); do
        echo "state"
        echo "wait k$i"
    done
    echo "state"
} > keys.txt

"$orvik" view --quiet charts/first.CAP --script keys.txt > view.out 2> view.err &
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
# 13: Ctrl+G brought the side pane back; a click in its overview's top-left
# quarter moves the view there.
wait_state 12 && { read -r vx vy vw vh < <(sed -n '12s/.* overview_at \([0-9-]*\),\([0-9-]*\),\([0-9]*\),\([0-9]*\) .*/\1 \2 \3 \4/p' <(grep '^state:' view.out))
                   xdotool mousemove --sync $((vx + vw / 4)) $((vy + vh / 4)) click 1; done_step 12; }
# 14: Ctrl+I, the chart information (the script's state comes while it is open).
wait_state 13 && { xdotool mousemove --sync $((ox + 200)) $((oy + 150)); xdotool key ctrl+i; done_step 13; }
# 15: Escape closes it; V hides the side pane.
wait_state 14 && { xdotool key Escape; sleep 0.3; xdotool key v; done_step 14; }
# 16: V shows the pane again; Ctrl+G, a position beside the chart, Return.
wait_state 15 && { xdotool key v; sleep 0.2; xdotool key ctrl+g; sleep 0.2
                   xdotool type --delay 20 "59 30 N 11 30 E"; xdotool key Return; done_step 15; }
# 17: Escape removes the go-to's mark.
wait_state 16 && { xdotool key Escape; done_step 16; }
# 18: File > Open (Ctrl+O): the chooser lists the ISO-8859-1 name first;
# Home, Return opens it.
wait_state 17 && { xdotool key ctrl+o
                   xdotool search --sync --onlyvisible --name '^Open chart' >/dev/null; sleep 0.8
                   xdotool key Home; sleep 0.5; xdotool key Return; sleep 0.5; done_step 17; }
wait_state 18 && { done_step 18; }
wait_state 19
wait $viewer
status=$?
cat view.err

python3 - "$status" view.out <<'PY'
import math, re, subprocess, sys
status, path = int(sys.argv[1]), sys.argv[2]
states = []
for line in open(path, encoding="utf-8"):
    if not line.startswith("state:"):
        continue
    m = re.match(r"state: scheme (\d) overview (\d) centre (\S+) (\S+) ppm (\S+) native (\S+)(?: pointer (\S+) (\S+))? "
                 r"origin \S+ overview_at \S+ window (\d+),(\d+) canvas (\d+),(\d+)(?: mark (\S+) (\S+))? cut (\S+)"
                 r"(?: info\[([^]]*)\])? file\[([^]]*)\] status (.*)", line)
    assert m, line
    s = dict(scheme=int(m[1]), overview=int(m[2]), lat=float(m[3]), lon=float(m[4]), ppm=float(m[5]),
             native=float(m[6]), plat=float(m[7]) if m[7] else None, plon=float(m[8]) if m[8] else None,
             window=(int(m[9]), int(m[10])), canvas=(int(m[11]), int(m[12])),
             mark=(float(m[13]), float(m[14])) if m[13] else None, cut=m[15], info=m[16], file=m[17],
             status=[f.strip() for f in m[18].split("|")])
    states.append(s)
failures = []
def check(ok, what):
    if not ok:
        failures.append(what)
wanted = 19
check(status == 0, "orvik view exited with %d" % status)
check(len(states) == wanted, "%d states, not %d" % (len(states), wanted))
if len(states) == wanted:
    s = [None] + states  # s[n] is state n
    def dm(v, pos, neg):
        a = abs(v); d = int(a); m = (a - d) * 60
        if m >= 59.9995: d, m = d + 1, 0
        return "%d\u00b0 %06.3f' %s" % (d, m, neg if v < 0 else pos)
    def status_shows_pointer(n):
        t = s[n]
        return t["plat"] is not None and t["status"][0] == dm(t["plat"], "N", "S") + "  " + dm(t["plon"], "E", "W")
    def preferred(t):  # a power-of-two multiple or fraction of the native scale
        k = math.log2(t["ppm"] / t["native"])
        return abs(k - round(k)) < 1e-9
    # The chart opens as Home shows it: all of it (1600 x 1200 in the
    # opening 800 x 600).
    check(abs(s[1]["ppm"] * 2 / s[1]["native"] - 1) < 1e-9, "the chart did not open showing all of it: %r" % s[1]["ppm"])
    check(s[1]["status"][1].startswith("1:") and s[1]["status"][2] == "Skjervik Sound",
          "the status bar does not give the scale and the chart's name: %r" % s[1]["status"])
    check(all("raster scale factor" not in t["status"][1] for t in states), "the status bar speaks of the raster scale factor")
    check(all(t["cut"] == "-" for t in states), "status fields cut off: %r" % [(i + 1, t["cut"]) for i, t in enumerate(states)])
    check(s[1]["plat"] is None and s[1]["status"][0] == "", "a position was shown before the pointer came in")
    check(s[2]["plat"] is not None and status_shows_pointer(2), "the status bar does not show the pointer's position")
    check(s[3]["scheme"] == 3, "N did not switch to night")
    check(s[4]["scheme"] == 1, "D did not switch to day")
    check(s[3]["ppm"] < s[4]["ppm"] <= 2 * s[3]["ppm"] and preferred(s[4]),
          "+ did not zoom in to the next preferred scale: %r" % ((s[3]["ppm"], s[4]["ppm"]),))
    check(status_shows_pointer(4) and s[4]["status"][0] != s[3]["status"][0],
          "the status bar's position was not updated after the zoom")
    check(s[5]["lon"] > s[4]["lon"] and abs(s[5]["lat"] - s[4]["lat"]) < 1e-9, "the right arrow did not pan east")
    check(status_shows_pointer(5) and s[5]["status"][0] != s[4]["status"][0],
          "the status bar's position was not updated after the arrow key")
    check(s[6]["overview"] == 0 and s[5]["overview"] == 1, "V did not hide the side pane")
    check(s[6]["canvas"][0] > s[5]["canvas"][0] and s[6]["window"] == s[5]["window"],
          "hiding the side pane did not give its room to the chart: %r" % ((s[5]["canvas"], s[6]["canvas"]),))
    check(s[6]["scheme"] == 2, "K did not switch to dusk")
    check(abs(s[7]["ppm"] / s[6]["ppm"] - 2) < 1e-9, "the wheel did not zoom in one step")
    # About the pointer: the place under it stays (within a view pixel).
    metres = 1 / s[7]["ppm"]
    moved = math.hypot(s[7]["plat"] - s[6]["plat"], (s[7]["plon"] - s[6]["plon"]) * math.cos(math.radians(s[7]["plat"]))) * 111195
    check(moved < 2 * metres + 1, "the wheel zoom moved the place under the pointer by %.1f m" % moved)
    check((s[7]["lat"], s[7]["lon"]) != (s[6]["lat"], s[6]["lon"]), "the wheel zoomed about the centre")
    check("first point" not in s[8]["status"][3] and "second point" in s[8]["status"][3],
          "M and a click did not start a measure: %s" % s[8]["status"][3])
    # The geodesic between the two clicked places on WGS 84, by PROJ's geod.
    out = subprocess.run(["geod", "+ellps=WGS84", "-I", "-f", "%.9f", "-F", "%.3f", "+units=m"], capture_output=True,
                         text=True, input="%.9f %.9f %.9f %.9f\n" % (s[8]["plat"], s[8]["plon"], s[9]["plat"], s[9]["plon"]))
    azimuth, _, distance = (float(v) for v in out.stdout.split())
    nm, bearing = distance / 1852, azimuth % 360
    m = re.match(r"([\d.]+) NM, (\d{3})\u00b0T", s[9]["status"][3])
    check(m is not None, "no distance and bearing in the status bar: %s" % s[9]["status"][3])
    if m:
        check(abs(float(m[1]) - nm) <= 0.0051, "measured %s NM, the geodesic between the clicks is %.4f NM" % (m[1], nm))
        check(min(abs(int(m[2]) - bearing), 360 - abs(int(m[2]) - bearing)) <= 0.51, "bearing %s, not %.1f" % (m[2], bearing))
    check(s[10]["ppm"] < s[9]["ppm"] and abs(s[10]["ppm"] * 2.5 / s[10]["native"] - 1) < 1e-9,
          "Home did not show the whole chart: %r" % s[10]["ppm"])
    check(s[11]["ppm"] == s[10]["ppm"] and "whole chart is in view" in s[11]["status"][3],
          "zooming out past the whole chart gave no sign: %s" % s[11]["status"][3])
    check(abs(s[12]["lat"] - (58 + 54.6 / 60)) < 1e-9 and abs(s[12]["lon"] - (10 + 41.4 / 60)) < 1e-9,
          "the go-to box did not centre the view on 58 54.6 N 10 41.4 E: %r" % ((s[12]["lat"], s[12]["lon"]),))
    check(s[12]["overview"] == 1, "Ctrl+G did not bring the side pane back")
    check(s[12]["mark"] is not None and "outside" not in s[12]["status"][3], "a go-to on the chart: %r" % s[12]["status"])
    # The overview shows the whole chart: its top-left quarter is north-west
    # of the centre.
    check(s[13]["lat"] > s[12]["lat"] and s[13]["lon"] < s[12]["lon"],
          "a click in the overview did not move the view north-west: %r" % ((s[13]["lat"], s[13]["lon"]),))
    info = s[14]["info"] or ""
    check(info.startswith("labels Name:;Number:;Scale:;Edition_date:;Datum:;Projection:;Soundings_datum:;Depth_units:;Positions:"),
          "Chart > Info does not show what a sailor reads first: %r" % info)
    check("Error_factor" not in info and "Depth_unit_id" not in info, "Chart > Info shows internals: %r" % info)
    check(" cut 0 " in info + " " and "details closed" in info, "Chart > Info cuts its lines or opens its details: %r" % info)
    check(s[15]["info"] is None and s[15]["overview"] == 0, "Escape did not close the information, or V the pane")
    check(abs(s[16]["lat"] - 59.5) < 1e-9 and abs(s[16]["lon"] - 11.5) < 1e-9 and s[16]["mark"] == (59.5, 11.5),
          "the go-to beside the chart was not centred and marked: %r" % ((s[16]["lat"], s[16]["lon"], s[16]["mark"]),))
    check("outside the chart" in s[16]["status"][3], "a go-to beside the chart was not said to be: %r" % s[16]["status"])
    check(s[17]["mark"] is None and s[17]["file"] == "charts/first.CAP", "Escape did not remove the mark: %r" % s[17]["mark"])
    check(s[18]["file"].endswith("/charts/K\\xF8benhavn.CAP") and s[17]["file"] == "charts/first.CAP",
          "File > Open did not open the ISO-8859-1 name: %r" % ((s[17]["file"], s[18]["file"]),))
    check(abs(s[18]["ppm"] * 2.5 / s[18]["native"] - 1) < 1e-9, "the chart opened by File > Open is not shown whole")
for f in failures:
    print("FAIL: " + f)
if failures:
    sys.exit(1)
print("viewer keys: every key, the wheel, the measure, Home, the information, File > Open and the status bar behave")
PY
