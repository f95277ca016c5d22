#include "loader/command_table.h"

#include "loader/ui_text.h"
#include "viewer/view_command.h"

const std::vector<CommandEntry>& CommandTable() {
    static const std::vector<CommandEntry> table = {
        {"info", RunInfo,
         UI_TEXT("usage: orvik info [--json | --geojson | --csv] [--full] CHART|DIR ...\n"
         "Attributes of each chart, opened for its header. With one chart: every attribute;\n"
         "with several or a folder (searched for *.CAP in any letter case): one line a\n"
         "chart and a summary. --full opens each chart fully and decodes every line.\n"
         "--json, --geojson (coverage polygons) and --csv write machine-readable lists.\n"
         "The exit status is 1 when any chart did not open.\n"),
         {"--json", "--geojson", "--csv", "--full"}},
        {"check", RunCheck,
         UI_TEXT("usage: orvik check [--json | --csv] [--strict] [--only CODE,...] CHART|DIR ...\n"
         "Checks each chart (a folder is searched for *.CAP in any letter case) in every part:\n"
         "header, georeference, coverage polygon, every raster line, palettes. Each finding has\n"
         "a severity (error: the chart draws wrongly or not at all; warning: likely wrong;\n"
         "note), a code and where it stands (header line, raster line, reference point);\n"
         "then a summary of the chart and of the run. --json writes one object a finding and\n"
         "one a chart, one a line; --csv one row a finding. --only keeps the codes named.\n"
         "Charts are checked on all CPUs (ORVIK_THREADS sets another count). The exit status\n"
         "is 1 when a chart has an error (with --strict: also a warning), 2 for a mistake.\n"
         "Codes:\n"),
         {"--json", "--csv", "--strict", "--only"}},
        {"locate", RunLocate,
         UI_TEXT("usage: orvik locate [--json] CHART LAT LON\n"
         "       orvik locate [--json] CHART --pixel X,Y\n"
         "The chart pixel of a position, or the position of a chart pixel. Positions in\n"
         "decimal degrees (south and west negative) or degrees and minutes (50 00.3 N).\n"),
         {"--json", "--pixel"}},
        {"render", RunRender,
         UI_TEXT("usage: orvik render [CHART] [--lat L --lon L] [--ppm P | --scale 1:N] [--size WxH]\n"
         "                    [--scheme day|dusk|night] [-o view.png]\n"
         "One view through the host's drawing request (default: the chart's centre at its\n"
         "native resolution, 1024x768, day). --size is at most 8192x8192.\n"),
         {"--lat", "--lon", "--ppm", "--scale", "--size", "--scheme", "-o"}},
        {"thumb", RunThumb,
         UI_TEXT("usage: orvik thumb [CHART] [--size WxH] [--scheme S] [-o thumb.png]\n"
         "The chart's thumbnail (default 200x200, at most 4096x4096).\n"),
         {"--size", "--scheme", "-o"}},
        {"bits", RunBits,
         UI_TEXT("usage: orvik bits [CHART] --rect x,y,w,h [--step N] [--raw] [-o bits.png]\n"
         "The raw pixels the host receives for a chart rectangle (at most 100 million).\n"),
         {"--rect", "--step", "--raw", "-o"}},
        {"export", RunExport,
         UI_TEXT("usage: orvik export CHART [-o chart.tif] [--scheme day|dusk|night] [--rgb]\n"
         "The whole chart as a tiled, deflated GeoTIFF, georeferenced through the chart's\n"
         "own conversions: palette indices with the scheme's colours, or R,G,B with --rgb.\n"),
         {"-o", "--scheme", "--rgb"}},
        {"tiles", RunTiles,
         UI_TEXT("usage: orvik tiles CHART... [-o charts.mbtiles] [--zoom MIN-MAX] [--scheme S] [--format png|webp]\n"
         "Web Mercator tiles of the charts in an MBTiles file; where charts overlap, the\n"
         "one with the smaller scale number draws. The zoom levels used are printed.\n"),
         {"-o", "--zoom", "--scheme", "--format"}},
        {"serve", RunServe,
         UI_TEXT("usage: orvik serve DIR... [--bind ADDRESS] [--port N] [--scheme day|dusk|night] [--zoom MIN-MAX]\n"
         "                   [--cache MB] [--open-charts N] [--rescan SECONDS]\n"
         "Serves the charts of the folders over HTTP: a map page at /, tiles at\n"
         "/tiles/SCHEME/Z/X/Y.png (or .webp) drawn as orvik tiles draws them, TileJSON at\n"
         "/tiles/SCHEME.json, the charts' outlines at /charts.geojson, /health. It listens on\n"
         "127.0.0.1 port 8080 unless --bind and --port say otherwise (--bind 0.0.0.0: every\n"
         "address of this machine, for a tablet on the boat's network; --port 0: any free port).\n"
         "--scheme: the page's first colours; --zoom: the zooms served (default: 4 below the\n"
         "coarsest chart's native zoom to the finest chart's). --cache: megabytes of encoded\n"
         "tiles kept (128); --open-charts: charts fully open at once (8); --rescan: seconds\n"
         "between looks for new, replaced or removed charts (30; 0: only on SIGHUP). Ctrl-C or\n"
         "SIGTERM stops it.\n"),
         {"--bind", "--port", "--scheme", "--zoom", "--cache", "--open-charts", "--rescan"}},
        {"plugin", RunPluginInfo,
         UI_TEXT("usage: orvik plugin\n"
         "The plug-in's library path, names, versions and chart classes.\n"),
         {}},
        {"view", nullptr,
         UI_TEXT("usage: orvik view [CHART] [--size WxH] [--script FILE]\n"
         "The chart in a window; with --script, steps from FILE (needs a display).\n"),
         {"--size", "--script"}},
    };
    return table;
}

const CommandEntry* FindCommand(const std::string& name) {
    for (const CommandEntry& c : CommandTable())
        if (name == c.name) return &c;
    return nullptr;
}

const std::vector<std::string>& GlobalOptions() {
    static const std::vector<std::string> options = {"--plugin", "--quiet", "--verbose", "--lang", "--help"};
    return options;
}
