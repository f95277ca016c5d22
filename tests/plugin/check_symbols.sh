#!/bin/sh
# The plug-in exports its two entry points and the chart query, and nothing
# else, and leaves the host's symbols to the program that loads it.
set -eu
lib="$1"
defined=$(nm -D --defined-only "$lib")
undefined=$(nm -D --undefined-only "$lib")
fail=0
expected="create_pi destroy_pi orvik_chart_datum_offsets orvik_chart_georeference orvik_chart_pixel_to_position orvik_chart_position_to_pixel orvik_chart_position_to_view_pixel orvik_chart_view_pixel_to_position"
for sym in $expected; do
    echo "$defined" | grep -q " T $sym\$" || { echo "not exported: $sym"; fail=1; }
done
# Every other defined symbol is one too many: the chart's insides are the
# plug-in's own.
extra=$(echo "$defined" | awk '{print $NF}' | grep -v -x -F "$(echo "$expected" | tr ' ' '\n')" || true)
if [ -n "$extra" ]; then
    echo "exported beyond the entry points:"
    echo "$extra" | head -20
    fail=1
fi
for pattern in _ZN15PlugInChartBaseC2Ev _Z16AddLocaleCatalog8wxString _ZN16tolvar_plugin_17C2EPv _ZTI15PlugInChartBase; do
    echo "$undefined" | grep -q "$pattern" || { echo "not left to the host: $pattern"; fail=1; }
    if echo "$defined" | grep -q "$pattern"; then echo "defined by the plug-in: $pattern"; fail=1; fi
done
[ $fail -eq 0 ] && echo "symbols as the host expects"
exit $fail
