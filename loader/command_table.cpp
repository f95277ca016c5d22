/*
 * Declares the program's commands and their options as data; nothing here reads the command line
 * or runs a command. An entry joins a command's name to the word for its module, its usage text
 * and its options, each with the kind of value it takes and, for many, the message for a value
 * that does not fit. The small functions at the top build options that recur, so that one spelling
 * and one message serve the commands that share them. Both lists are built on the first call and
 * then handed out by constant reference.
 */
#include "loader/command_table.h"

#include "toolkit/ui_text.h"

namespace {

// Options several commands share, declared once with their value's kind.
constexpr const char* kSchemeMistake = UI_TEXT("--scheme takes day, dusk or night");

// An option that is either there or not. Only the name and the kind are given, and the other
// fields are left to the defaults of OptionDefinition. A command asks for it with Has, as
// RunExport does for --rgb and --cog.
OptionDefinition Flag(const char* name) { return {name, OptionKind::kFlag}; }
// Free text, because what the output may be differs from command to command: RunExport takes a
// name ending in "/" for a folder and falls back on chart.tif when -o is not given. Such defaults
// stay in the commands, since render writes a picture and tiles an MBTiles file through the same
// option.
OptionDefinition Output() { return {"-o", OptionKind::kText, ""}; }
// The name is shared but its reach is not. RunExport passes it on when it opens the output and
// also lets it accept a georeference more than a pixel off, while tiles asks for it above
// 1,000,000 tiles. A command's usage text has to say what it covers there.
OptionDefinition Force() { return Flag("--force"); }
// Shared by render, thumb, export and tiles. RunExport reads it with First and hands the result to
// SetColorScheme, so what a command gets from this kind is a number and not the word typed. serve
// declares its own --scheme as a choice of three words with the same message, so a change to the
// schemes allowed has to be made there and in the usage texts too.
OptionDefinition Scheme() { return {"--scheme", OptionKind::kScheme, kSchemeMistake}; }
// limit bounds the width and the height separately, and {} in the message stands in its place.
// render and view give 8192 and thumb gives 4096, so 4096x4096 is within a thumbnail's bound and
// 4097x100 is not. The usage texts of render and thumb state these bounds as fixed text, so a new
// limit has to be written there as well.
OptionDefinition Size(int limit) { return {"--size", OptionKind::kSize, UI_TEXT("--size takes WxH, each from 1 to {}"), 1, limit}; }

}  // namespace

// The strings in an entry have partners elsewhere that nothing checks at compile time. The
// command's name is the one its module registers, as ORVIK_COMMAND(check, RunCheck) does, and the
// option names are the ones its code asks for with Has, Get or First. A name changed here has to
// be changed there too. The usage is plain text and does not follow the option list by itself, so
// an option added to the list also needs its words in the usage.
const std::vector<CommandDefinition>& CommandTable() {
    // An option of kind kText leaves the sorting out of its value to the command: the list of
    // --only is split and looked up by OnlyCodes. For kIntegers and kNumbers the figure after the
    // message is how many numbers belong together, 4 for --rect x,y,w,h and 2 for --pixel X,Y.
    // kChoice carries its words in one string, parted by commas, as "png,webp" for --format. The
    // usage of check stops at "Codes:" because the list that follows is built by CheckCodesHelp
    // from the codes themselves and so cannot fall behind them.
    static const std::vector<CommandDefinition> table = {
        {"info", "charts",
         UI_TEXT("usage: orvik info [--json | --geojson | --csv] [--full] CHART|DIR ...\n"
         "Attributes of each chart, opened for its header. With one chart: every attribute;\n"
         "with several or a folder (searched for *.CAP in any letter case): one line a\n"
         "chart and a summary. --full opens each chart fully and decodes every line.\n"
         "--json, --geojson (coverage polygons) and --csv write machine-readable lists.\n"
         "The exit status is 1 when any chart did not open.\n"),
         {Flag("--json"), Flag("--geojson"), Flag("--csv"), Flag("--full")}},
        {"check", "check",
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
         {Flag("--json"), Flag("--csv"), Flag("--strict"), {"--only", OptionKind::kText, ""}},
         true},
        {"locate", "charts",
         UI_TEXT("usage: orvik locate [--json] CHART LAT LON\n"
         "       orvik locate [--json] CHART --pixel X,Y\n"
         "The chart pixel of a position, or the position of a chart pixel. Positions in\n"
         "decimal degrees (south and west negative) or degrees and minutes (50 00.3 N).\n"
         "Chart pixels are fractional and name pixel centres: 0,0 is the centre of the\n"
         "top-left pixel, whose area runs from -0.5 to 0.5 each way.\n"),
         {Flag("--json"), {"--pixel", OptionKind::kNumbers, UI_TEXT("--pixel takes X,Y"), 2}}},
        {"render", "charts",
         UI_TEXT("usage: orvik render [CHART] [--lat L --lon L] [--ppm P | --scale 1:N] [--size WxH]\n"
         "                    [--scheme day|dusk|night] [-o view.png] [--force]\n"
         "One view through the host's drawing request (default: the chart's centre at its\n"
         "native resolution, 1024x768, day). --size is at most 8192x8192.\n"),
         {{"--lat", OptionKind::kNumber, UI_TEXT("--lat takes degrees")},
          {"--lon", OptionKind::kNumber, UI_TEXT("--lon takes degrees")},
          {"--ppm", OptionKind::kPositiveNumber, UI_TEXT("--ppm takes a positive number of view pixels per metre")},
          {"--scale", OptionKind::kScale, UI_TEXT("--scale takes 1:N")}, Size(8192), Scheme(), Output(), Force()}},
        {"thumb", "charts",
         UI_TEXT("usage: orvik thumb [CHART] [--size WxH] [--scheme S] [-o thumb.png] [--force]\n"
         "The chart's thumbnail (default 200x200, at most 4096x4096). It keeps the chart's shape\n"
         "and takes whole steps of its pixels: it may be smaller than asked, or up to twice as\n"
         "large in one direction; the line printed says so.\n"),
         {Size(4096), Scheme(), Output(), Force()}},
        {"bits", "charts",
         UI_TEXT("usage: orvik bits [CHART] --rect x,y,w,h [--step N] [--raw] [-o bits.png] [--force]\n"
         "The raw pixels the host receives for a chart rectangle (at most 100 million).\n"
         "--step N asks for the host's sub-sampling: only every Nth row and column is written\n"
         "(with the last column of those rows), each at its own place, so the picture keeps\n"
         "the rectangle's size and the pixels between them stay black.\n"),
         {{"--rect", OptionKind::kIntegers, UI_TEXT("--rect takes x,y,w,h (w and h positive, at most 100 million pixels)"), 4},
          {"--step", OptionKind::kPositiveInteger, UI_TEXT("--step takes a positive integer")}, Flag("--raw"), Output(),
          Force()}},
        {"export", "exports",
         UI_TEXT("usage: orvik export CHART|DIR ... [-o chart.tif|FOLDER/] [--cog] [--scheme day|dusk|night]\n"
         "                    [--rgb] [--allow-damaged] [--skip-bad] [--force]\n"
         "The whole chart as a tiled, deflated GeoTIFF, georeferenced through the chart's\n"
         "own conversions: palette indices with the scheme's colours, or R,G,B with --rgb.\n"
         "--cog writes a cloud optimized GeoTIFF: overviews by the chart's box average\n"
         "down to one tile, the tiles compressed on all CPUs (ORVIK_THREADS sets another\n"
         "count). Several charts or a folder (searched for *.CAP in any letter case) are\n"
         "written into the folder -o names, each as its chart's name with .tif; every\n"
         "chart and output is checked first, and one that fails stops the run with\n"
         "nothing written; --skip-bad names it and goes on. A summary ends the run.\n"
         "Lines that do not decode are named and nothing is written (exit 1); with\n"
         "--allow-damaged they are written as no data (the file's mask).\n"),
         {Output(), Scheme(), Flag("--rgb"), Flag("--cog"), Flag("--allow-damaged"), Flag("--skip-bad"), Force()}},
        {"tiles", "exports",
         UI_TEXT("usage: orvik tiles CHART|DIR ... [-o charts.mbtiles] [--zoom MIN-MAX] [--scheme S]\n"
         "                   [--format png|webp] [--memory SIZE] [--shard K/N] [--allow-damaged] [--skip-bad] [--force]\n"
         "       orvik tiles --update FILE.mbtiles CHART|DIR ... [--memory SIZE] [--allow-damaged] [--force]\n"
         "       orvik tiles --merge A.mbtiles B.mbtiles ... -o all.mbtiles [--force]\n"
         "Web Mercator tiles of the charts in an MBTiles file; where charts overlap, the\n"
         "one with the smaller scale number draws. Each chart is tiled from the lowest zoom\n"
         "up to its own native zoom (the finest charts up to the highest). The zoom levels\n"
         "and the number of tiles are printed before the tiles are made; more than 1,000,000\n"
         "tiles need --force. --memory bounds the memory the tiles take (1G; 512M, 2G), on\n"
         "all CPUs the process may use (ORVIK_THREADS sets another count).\n"
         "Lines that do not decode are named and nothing is written (exit 1); with\n"
         "--allow-damaged they are left transparent. A folder is searched for *.CAP in any\n"
         "letter case; all charts go into one tile set. A chart that does not open or is\n"
         "refused ends the run with nothing written; --skip-bad names it and goes on\n"
         "(exit 1 when any was skipped). A summary ends the run. The file keeps its\n"
         "charts, numbers and editions (table orvik_charts). --update adds charts to FILE\n"
         "in place, one transaction a chart, and replaces a chart of the same number only\n"
         "by a newer edition; the tiles it meets are drawn again from every chart there\n"
         "(at the paths the table keeps). --shard K/N makes part K of N disjoint parts\n"
         "(column ranges of the highest zoom; same charts and zooms for every part);\n"
         "--merge joins them.\n"),
         {Output(), {"--zoom", OptionKind::kZooms, UI_TEXT("--zoom takes MIN-MAX, from 0 to 24")}, Scheme(),
          {"--format", OptionKind::kChoice, UI_TEXT("--format takes png or webp"), 1, 0, "png,webp"},
          {"--shard", OptionKind::kText, UI_TEXT("--shard takes K/N")},
          {"--update", OptionKind::kText, UI_TEXT("--update takes the MBTiles file to change")}, Flag("--merge"),
          {"--memory", OptionKind::kText, ""}, Flag("--allow-damaged"), Flag("--skip-bad"), Force()}},
        {"make", "make",
         UI_TEXT("usage: orvik make INPUT -o CHART.CAP [--name N] [--number N] [--scale 1:N] [--colours K]\n"
         "                  [--projection mercator|transverse-mercator|auto] [--edition YYYY-MM-DD]\n"
         "                  [--nodata V] [--srs SRS] [--gcp PX,PY,LAT,LON ...] [--force]\n"
         "A chart from a georeferenced image (any raster GDAL reads with a CRS; a world file\n"
         "with --srs; a plain scan with three or more --gcp, pixel 0,0 the top-left pixel's\n"
         "centre). Written on WGS 84 in Mercator or Transverse Mercator (auto: the image's own\n"
         "grid where it is one, Transverse Mercator beyond 70 degrees or for a tall image),\n"
         "resampled by nearest neighbour, at most K colours (127), with day, dusk and night\n"
         "palettes and a coverage polygon of the valid pixels. The new chart is opened through\n"
         "the plug-in and kept only when it places every pixel within half a pixel of the\n"
         "image's own georeference (exit 1 otherwise). An existing output is replaced only\n"
         "with --force, which also accepts a control point beyond the residual bound.\n"),
         // Read and checked by the maker's own options (loader/make_options.cpp).
         {Output(), {"--name", OptionKind::kText, ""}, {"--number", OptionKind::kText, ""},
          {"--scale", OptionKind::kText, ""}, {"--colours", OptionKind::kText, ""},
          {"--projection", OptionKind::kText, ""}, {"--edition", OptionKind::kText, ""},
          {"--nodata", OptionKind::kText, ""}, {"--srs", OptionKind::kText, ""},
          {"--gcp", OptionKind::kText, "", 1, 0, "", true}, Force()}},
        {"serve", "serve",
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
         // Ranges checked by the command (loader/serve_command.cpp).
         {{"--bind", OptionKind::kText, ""},
          {"--port", OptionKind::kIntegers, UI_TEXT("--port takes a number from 0 to 65535"), 1},
          {"--scheme", OptionKind::kChoice, kSchemeMistake, 1, 0, "day,dusk,night"},
          {"--zoom", OptionKind::kZooms, UI_TEXT("--zoom takes MIN-MAX, from 0 to 24")},
          {"--cache", OptionKind::kPositiveInteger, UI_TEXT("--cache takes megabytes, from 1 to 65536")},
          {"--open-charts", OptionKind::kPositiveInteger, UI_TEXT("--open-charts takes a number from 1 to 1000")},
          {"--rescan", OptionKind::kIntegers, UI_TEXT("--rescan takes seconds, from 0 (only on SIGHUP) to 86400"), 1}}},
        {"plugin", "charts",
         UI_TEXT("usage: orvik plugin\n"
         "The plug-in's library path, names, versions and chart classes.\n"),
         {}},
        {"view", "viewer",
         UI_TEXT("usage: orvik view [CHART] [--size WxH] [--script FILE]\n"
         "The chart in a window (needs a display), opened to show all of it; --size is the\n"
         "whole window's size (without it the chart gets 800x600); with --script, steps\n"
         "from FILE. The keys are in the manual page (man orvik).\n"),
         {Size(8192), {"--script", OptionKind::kText, ""}}},
    };
    // The table lives until the program ends and is never changed, so a caller may keep a
    // reference or pointer to an entry. C++ sets up a static local once, even when several threads
    // make the first call together.
    return table;
}

// Kept apart from the table so that the commands need not list them, and no entry above repeats
// one of these names. A command can still ask for them among its own arguments, as RunExport does
// with --quiet to hold back a chart's warning.
const std::vector<OptionDefinition>& GlobalOptions() {
    // Base64 lets a file name of any bytes, even one that is not valid UTF-8, be given as plain
    // ASCII, which is why that option has a kind of its own. Of the two ways to ask for help only
    // the long one is listed, the form into which ParseArguments turns -h before it looks a name
    // up.
    static const std::vector<OptionDefinition> options = {
        {"--plugin", OptionKind::kText, ""}, Flag("--quiet"), Flag("--verbose"), {"--lang", OptionKind::kText, ""},
        {"--file-base64", OptionKind::kFileBase64, UI_TEXT("--file-base64 takes a file name in base64 (as file_bytes gives it)")},
        Flag("--help"), Flag("--version")};
    // Refers to the one static list, which stays valid as long as the command table does.
    return options;
}
