#!/usr/bin/env bash
# orvik view in a real window under Xvfb. A script pans, zooms, resizes and
# switches colour schemes on the sample chart; every screenshot must equal,
# byte for byte:
#  - the picture that viewer_reference makes with the same plug-in calls,
#    made directly (same view ports, same AdjustVP offers, same regions);
#  - inside the valid canvas region, orvik render of the same view port
#    (one whole-view RenderRegionView on a fresh chart), for the views where
#    the plug-in's paths give the same pixels;
#  - and the last one, what the X server shows (an xwd dump), so that what is
#    captured is what was painted.
# A chart that does not open is reported on standard error and leaves the
# window usable.
# usage: viewer_test.sh ORVIK VIEWER_REFERENCE WORK_DIR
set -u
orvik=$1 ref=$2 work=$3

if [ -z "${ORVIK_VIEWER_TEST_INNER:-}" ]; then
    if ! command -v xvfb-run >/dev/null; then
        echo "SKIP: xvfb-run is missing (Debian packages xvfb and xauth)"
        exit 77
    fi
    ORVIK_VIEWER_TEST_INNER=1 exec xvfb-run -a -s "-screen 0 1600x1200x24" bash "$0" "$@"
fi

# No accessibility bridge: there is no session bus under Xvfb, and its
# half-made connection is all that a leak check finds in the toolkit.
export NO_AT_BRIDGE=1

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

rm -rf "$work"
mkdir -p "$work/view" "$work/ref" "$work/render" "$work/broken"
cd "$work/view" || exit 2

# The chart opens showing all of it (the 1600 x 1200 sample chart at 2
# chart pixels a view pixel in 800 x 600); at its native resolution a view
# shows chart pixels 1:1; "zoom out" halves the scale (2 chart pixels per
# view pixel), "zoom in" beyond native magnifies.
cat > ../script.txt <<'SCRIPT'
overlays off               # the chart alone: the reference draws no scale bar
size 800 600
screenshot home.png        # the chart opens as Home shows it: the whole chart
zoom native
screenshot native.png
zoom out
screenshot reduced2.png
pan 30 -20                 # at 2:1 the chart shifts its cached raster
screenshot reduced2-pan1.png
pan -64 41
screenshot reduced2-pan2.png
zoom out
screenshot reduced4.png
pan 17 9
screenshot reduced4-pan.png
zoom in
zoom in
zoom in                    # magnified 2x: drawn rectangle by rectangle
screenshot magnified2.png
pan 25 15
screenshot magnified2-pan.png
scale 1:50000              # a reduction of 1.37, not integral
screenshot scale50000.png
pan 40 30
screenshot scale50000-pan.png
size 640 480
screenshot small.png
pan -500 -400              # the chart's corner comes into view
screenshot corner.png
scheme dusk
screenshot dusk.png
scheme night
pan 10 10
screenshot night-pan.png
center 59.5 11.5           # far from the chart: nothing of it in view
screenshot off-chart.png
center 58.9 10.7
scheme day
zoom out                   # a quarter of the native scale: the chart's end
zoom out                   # beyond it: the view stays
screenshot last.png
wait last.seen
quit
SCRIPT

"$orvik" view --quiet --script ../script.txt > ../view.out 2> ../view.err &
viewer=$!
# The last screenshot is on the screen now; dump the screen, then let the
# viewer end.
for _ in $(seq 600); do
    grep -q '^screenshot last.png' ../view.out 2>/dev/null && break
    kill -0 $viewer 2>/dev/null || break
    sleep 0.1
done
have_dump=0
if grep -q '^screenshot last.png' ../view.out; then
    if command -v xwd >/dev/null; then
        xwd -root -silent > ../screen.xwd && have_dump=1
    else
        echo "NOTE: xwd is missing (Debian package x11-apps); the screen itself is not checked"
    fi
fi
touch last.seen
wait $viewer
status=$?
[ $status -eq 0 ] || fail "orvik view exited with $status"
cat ../view.err

"$ref" run ../script.txt --size 800x600 --out ../ref > ../ref.out || fail "viewer_reference run failed"

# The same view ports, to the last digit.
sed 's/ origin [0-9-]*,[0-9-]*$//' ../view.out > ../view.ports
if ! diff -u ../ref.out ../view.ports; then fail "the viewer's view ports differ from the reference's"; fi
shots=$(grep -c '^screenshot' ../script.txt)
[ "$(grep -c '^screenshot' ../view.ports)" -eq "$shots" ] || fail "the viewer did not take all $shots screenshots"
grep -q 'zoom out stays at the end' ../view.err || fail "zooming out beyond the chart's scales was not refused"

while read -r _ name _ lat lon _ ppm _ size _ scheme _ valid rest; do
    name=${name%:}
    "$ref" compare "$name" "../ref/$name" || fail "$name differs from the direct plug-in calls"
    scheme_word=$(case $scheme in 2) echo dusk ;; 3) echo night ;; *) echo day ;; esac)
    case $name in off-chart.png)
        # Nothing of the chart: the whole canvas is the no-chart colour.
        [ "$valid" = "0,0,0,0" ] || fail "off-chart.png has a valid region $valid"
        [ "$("$ref" colour off-chart.png)" != mixed ] || fail "off-chart.png is not of one colour"
        continue ;;
    esac
    "$orvik" render --quiet --lat "$lat" --lon "$lon" --ppm "$ppm" --size "$size" --scheme "$scheme_word" \
        -o "../render/$name" > /dev/null || { fail "orvik render for $name failed"; continue; }
    "$ref" compare "$name" "../render/$name" "$valid" || fail "$name differs from orvik render inside $valid"
done < ../view.out

if [ $have_dump -eq 1 ]; then
    origin=$(sed -n 's/^screenshot last.png:.* origin \([0-9-]*,[0-9-]*\)$/\1/p' ../view.out)
    "$ref" screen ../screen.xwd "$origin" last.png || fail "the screen does not show last.png"
fi

# In another language (and a decimal-comma locale) the view and the numbers
# printed for it stay the same.
printf 'overlays off\nsize 800 600\nzoom native\nscreenshot native-de.png\nquit\n' > ../lang.txt
if LC_ALL=de_DE.UTF-8 "$orvik" view --quiet --lang de --script ../lang.txt > ../lang.out 2> ../lang.err; then
    [ "$(sed 's/^screenshot native-de.png:/X/' ../lang.out)" = "$(grep '^screenshot native.png:' ../view.out |
        sed 's/^screenshot native.png:/X/')" ] || fail "--lang de printed another view port: $(cat ../lang.out)"
    "$ref" compare native-de.png native.png || fail "--lang de painted another picture"
else
    fail "orvik view --lang de failed: $(cat ../lang.err)"
fi

# The viewer's own texts in German: the status bar, after a go-to beside
# the chart (said and marked).
printf 'size 400 300\ngoto 59 30 N 11 30 E\nstate\nquit\n' > ../lang-state.txt
LC_ALL=de_DE.UTF-8 "$orvik" view --quiet --lang de --script ../lang-state.txt > ../lang-state.out 2>&1
grep -q 'außerhalb der Karte' ../lang-state.out || fail "the status bar is not in German: $(cat ../lang-state.out)"
grep -q ' mark 59.5 11.5 ' ../lang-state.out || fail "the go-to position beside the chart is not marked: $(cat ../lang-state.out)"

# The whole window darkens at dusk and at night: menu bar, side pane (the
# go-to box and its label), status bar; by day it keeps the desktop's
# light theme.
printf 'size 640 480\nstate\nwindow ../win-day.png\nscheme dusk\nwindow ../win-dusk.png\nscheme night\nwindow ../win-night.png\nquit\n' > ../theme.txt
if "$orvik" view --quiet --script ../theme.txt > ../theme.out 2> ../theme.err; then
    read -r oy ovx ovy ovw ovh ww wh cw ch < <(sed -n 's/.* origin [0-9-]*,\([0-9-]*\) overview_at \([0-9-]*\),\([0-9-]*\),\([0-9]*\),\([0-9]*\) window \([0-9]*\),\([0-9]*\) canvas \([0-9]*\),\([0-9]*\) .*/\1 \2 \3 \4 \5 \6 \7 \8 \9/p' ../theme.out)
    below=$((ovy + ovh + 2))
    regions="menu:0,0,$ww,$oy status:0,$((oy + ch)),$ww,$((wh - oy - ch)) pane:$cw,$below,$((ww - cw)),$((oy + ch - below))"
    for scheme in day dusk night; do
        for region in $regions; do
            read -r mean largest < <("$ref" brightness "../win-$scheme.png" "${region#*:}")
            case $scheme in
                day) awk -v m="$mean" 'BEGIN { exit !(m >= 170) }' || fail "by day the ${region%%:*} is dark ($mean)" ;;
                dusk) awk -v m="$mean" -v l="$largest" 'BEGIN { exit !(m <= 60 && l <= 200) }' ||
                          fail "at dusk the ${region%%:*} is not dark: mean $mean, largest $largest" ;;
                night) awk -v m="$mean" -v l="$largest" 'BEGIN { exit !(m <= 20 && l <= 75) }' ||
                           fail "at night the ${region%%:*} is not dark: mean $mean, largest $largest" ;;
            esac
        done
    done
else
    fail "the window pictures failed: $(cat ../theme.err)"
fi

# Home on a chart much larger than the window: the 1600 x 1200 chart in a
# 200 x 150 view needs 8 chart pixels a view pixel, past the normal scales
# (at most 4): Home shows it all and says so, and zooming out stops there.
printf 'size 200 150\nzoom in\nzoom chart\nstate\nzoom out\nstate\nquit\n' > ../home.txt
"$orvik" view --quiet --script ../home.txt > ../home.out 2> ../home.err
native_ppm=$(sed -n 's/^screenshot native.png: .* ppm \([^ ]*\) .*/\1/p' ../view.out)
python3 - "$native_ppm" ../home.out <<'PY' || fail "Home on a chart larger than the normal scales: $(cat ../home.out ../home.err)"
import re, sys
native = float(sys.argv[1])
states = [l for l in open(sys.argv[2], encoding="utf-8") if l.startswith("state:")]
assert len(states) == 2, states
ppm = [float(re.search(r" ppm (\S+)", s)[1]) for s in states]
assert abs(ppm[0] * 8 / native - 1) < 1e-9, ppm  # all 1600 x 1200 pixels in 200 x 150
assert "past its normal scales" in states[0], states[0]
assert ppm[1] == ppm[0] and "whole chart is in view" in states[1], states[1]
PY

# --size is the whole window's size, its side pane, menus and status bar
# included; one larger than the screen (1600 x 1200 here) is made to fit.
printf 'state\nquit\n' > ../size.txt
"$orvik" view --quiet --size 1000x700 --script ../size.txt > ../size.out 2>&1
grep -q ' window 1000,700 ' ../size.out || fail "--size 1000x700 did not make the window 1000 x 700: $(cat ../size.out)"
"$orvik" view --quiet --size 3000x2000 --script ../size.txt > ../size-big.out 2>&1
grep -q 'is larger than the screen' ../size-big.out || fail "a window larger than the screen was not refused: $(cat ../size-big.out)"
grep -q ' window 1600,1200 ' ../size-big.out || fail "the window does not fill the screen: $(cat ../size-big.out)"

# The scale bar lies over the chart's bottom-left corner and nowhere else;
# a measure adds its line and label.
printf 'size 640 480\noverlays off\nscreenshot ../plain.png\noverlays on\nscreenshot ../bar.png\nmeasure 58.905 10.68 58.895 10.72\nscreenshot ../measure.png\nquit\n' > ../overlays.txt
if "$orvik" view --quiet --script ../overlays.txt > /dev/null 2> ../overlays.err; then
    "$ref" compare ../bar.png ../plain.png > /dev/null && fail "the scale bar is not drawn"
    "$ref" compare ../bar.png ../plain.png 0,0,640,430 > /dev/null || fail "the scale bar reaches above the bottom 50 rows"
    "$ref" compare ../bar.png ../plain.png 200,0,440,480 > /dev/null || fail "the scale bar reaches right of 200 pixels"
    "$ref" compare ../measure.png ../bar.png 0,0,640,430 > /dev/null && fail "the measure draws no line"
else
    fail "the overlay script failed: $(cat ../overlays.err)"
fi

# A chart that does not open: the plug-in's message on standard error, the
# window still paints (the no-chart colour) and the script ends with 1.
cd "$work/broken" || exit 2
# A header whose coverage has two points: the plug-in refuses it with a message.
printf 'BSB/NA=Broken,NU=1,RA=100,100\r\nKNP/SC=50000,PR=MERCATOR,PP=58.9\r\nPLY/1,58.9,10.6\r\nPLY/2,58.8,10.7\r\n\032' \
    > broken.CAP
printf 'overlays off\nsize 320 200\nscreenshot empty.png\nzoom in\nquit\n' > script.txt
"$orvik" view broken.CAP --script script.txt > view.out 2> view.err
status=$?
[ $status -eq 1 ] || fail "a chart that does not open: exit status $status, not 1"
reason=$("$orvik" info broken.CAP 2>&1 >/dev/null | grep '^orvik: ' | tail -1)
case $reason in *"PLY points"*) ;; *) fail "orvik info gave no plug-in message for broken.CAP: $reason" ;; esac
grep -qxF -- "$reason" view.err || fail "the viewer did not report \"$reason\"; it wrote: $(cat view.err)"
grep -q 'script line 4: no chart is open' view.err || fail "zoom without a chart was not reported"
if [ -f empty.png ]; then
    # The day scheme's no-chart colour, as in the corner view's bottom right.
    day=$("$ref" colour "$work/view/corner.png" 639,479)
    [ "$day" != "$("$ref" colour "$work/view/corner.png" 0,0)" ] || fail "corner.png shows no chart corner"
    empty=$("$ref" colour empty.png)
    [ "$empty" = "$day" ] || fail "the empty window is $empty, not all the no-chart colour $day"
else
    fail "the window without a chart made no screenshot"
fi

# Scripts that cannot run: a step that does not parse stops the viewer
# before it opens a window (exit 2, with the line); a scale a thousand times
# beyond the chart's own is refused and the script ends with 1.
printf 'size 800 600\nzoom sideways\n' > bad-step.txt
"$orvik" view --script bad-step.txt > /dev/null 2> bad-step.err
status=$?
[ $status -eq 2 ] || fail "a step that does not parse: exit status $status, not 2"
grep -q 'bad-step.txt:2: zoom takes in, out, chart or native' bad-step.err || fail "the bad step was not named: $(cat bad-step.err)"
printf 'screenshot before.png\nscale 1:10\nscreenshot far.png\n' > far-scale.txt
"$orvik" view --quiet --script far-scale.txt > far-scale.out 2> far-scale.err
status=$?
[ $status -eq 1 ] || fail "a scale far beyond the chart's: exit status $status, not 1"
grep -q 'script line 2: the scale lies too far' far-scale.err || fail "the far scale was not refused: $(cat far-scale.err)"
before_ppm=$(sed -n 's/^screenshot before.png: .* ppm \([^ ]*\) .*/\1/p' far-scale.out)
grep -q "^screenshot far.png: .* ppm $before_ppm " far-scale.out || fail "the far scale changed the view"

# A chart whose name is not UTF-8 (ISO-8859-1, as from older systems) opens
# in any locale.
cd "$work/broken" || exit 2
latin1=$(printf 'K\370benhavn.CAP')
cp "$(dirname "$orvik")/samples/sample.CAP" "$latin1"
printf 'overlays off\nsize 320 200\nstate\nquit\n' > latin1.txt
for lang in C.UTF-8 C; do
    if ! LANG=$lang LC_ALL= "$orvik" view --quiet "$latin1" --script latin1.txt > latin1.out 2> latin1.err; then
        fail "orvik view of an ISO-8859-1 file name under LANG=$lang: $(cat latin1.err)"
    fi
    grep -q ' | 1:' latin1.out || fail "no chart shown for the ISO-8859-1 name under LANG=$lang: $(cat latin1.out)"
done

if [ $failures -ne 0 ]; then
    echo "$failures check(s) failed"
    exit 1
fi
echo "all viewer checks passed ($shots screenshots)"
