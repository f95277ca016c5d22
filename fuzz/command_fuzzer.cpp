// The commands' own code on any bytes: the bytes as a chart in a folder,
// then the folder scanned in each report format (text, JSON lines, CSV,
// GeoJSON) and, for a chart that opens and holds at most 16 million pixels,
// `export` (palette and R,G,B) and `tiles` of a few zooms into a temporary
// folder, all through the commands' entry points with the plug-in loaded as
// the program loads it. The reports are read back: every JSON line parses,
// the GeoJSON is one document whose longitudes lie within [-180, 180], and
// every CSV row has the header's columns.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>
#include <wx/init.h>
#include <wx/log.h>

#include "loader/command_table.h"
#include "loader/commands.h"
#include "raster/line_cache_budget.h"
#include "toolkit/command_line.h"
#include "toolkit/file_names.h"
#include "toolkit/log_capture.h"
#include "toolkit/plugin_loader.h"

namespace {

std::string g_folder;
PluginLoader* g_loader = nullptr;
LogCapture* g_log = nullptr;

// Runs one command with its standard output in a file; returns what it wrote.
std::string Run(const std::vector<std::string>& words, int* status) {
    std::vector<std::string> all = {"orvik", "--quiet"};
    all.insert(all.end(), words.begin(), words.end());
    std::vector<char*> argv;
    for (std::string& w : all) argv.push_back(&w[0]);
    argv.push_back(nullptr);
    ParsedCommandLine parsed = ParseCommandLine(static_cast<int>(all.size()), argv.data(), CommandTable(), GlobalOptions());
    if (!parsed.mistake.empty() || !parsed.definition) std::abort();  // the target's own words
    const std::string out_path = g_folder + "/stdout";
    std::fflush(stdout);
    const int saved = dup(1);
    const int fd = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(fd, 1);
    close(fd);
    CommandContext context{*g_loader, *g_log, parsed.line};
    const std::string& c = parsed.line.command;
    *status = c == "info" ? RunInfo(context) : c == "export" ? RunExport(context) : RunTiles(context);
    std::fflush(stdout);
    dup2(saved, 1);
    close(saved);
    std::ifstream in(out_path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::stringstream s(text);
    for (std::string line; std::getline(s, line);) lines.push_back(line);
    return lines;
}

void CheckLongitudes(const nlohmann::json& v) {
    if (v.is_array() && v.size() == 2 && v[0].is_number() && v[1].is_number()) {
        const double lon = v[0].get<double>(), lat = v[1].get<double>();
        if (!(lon >= -180 && lon <= 180 && lat >= -90 && lat <= 90)) std::abort();
        return;
    }
    if (v.is_array())
        for (const auto& e : v) CheckLongitudes(e);
}

// CSV fields of one row, quotes honoured.
size_t CsvFields(const std::string& row) {
    size_t fields = 1;
    bool quoted = false;
    for (char ch : row) {
        if (ch == '"') quoted = !quoted;
        else if (ch == ',' && !quoted) fields++;
    }
    return fields;
}

void Scan(const std::string& chart) {
    int status = 0;
    Run({"info", g_folder + "/charts"}, &status);
    for (const std::string& line : Lines(Run({"info", "--json", g_folder + "/charts"}, &status)))
        if (!nlohmann::json::accept(line)) std::abort();
    const nlohmann::json geojson = nlohmann::json::parse(Run({"info", "--geojson", g_folder + "/charts"}, &status));
    for (const auto& feature : geojson.at("features"))
        if (!feature.at("geometry").is_null()) CheckLongitudes(feature["geometry"].at("coordinates"));
    const std::vector<std::string> rows = Lines(Run({"info", "--csv", chart}, &status));
    for (const std::string& row : rows)
        if (!rows.empty() && CsvFields(row) != CsvFields(rows[0])) std::abort();
}

// At exit: the folder removed, the plug-in and the toolkit shut down as
// the program shuts them down.
void Finish() {
    for (const char* name : {"/charts/fuzzed.CAP", "/stdout", "/out.tif", "/out.mbtiles", "/charts", ""})
        std::remove((g_folder + name).c_str());
    delete g_loader;
    g_loader = nullptr;
    delete wxLog::SetActiveTarget(nullptr);
    g_log = nullptr;
    wxUninitialize();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    wxInitialize();
    UseLosslessFileNames();
    setenv(kLineCacheBudgetVariable, "64", 1);
    setenv("ORVIK_THREADS", "2", 1);
    char pattern[] = "/tmp/orvik-command-fuzz-XXXXXX";
    if (!mkdtemp(pattern)) std::abort();
    g_folder = pattern;
    mkdir((g_folder + "/charts").c_str(), 0700);
    std::atexit(Finish);
    g_log = new LogCapture(false);
    delete wxLog::SetActiveTarget(g_log);
    g_loader = new PluginLoader;
    if (!g_loader->Load(PluginLoader::DefaultLibraryPath())) {
        std::fprintf(stderr, "%s\n", g_loader->error().c_str());
        std::abort();
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string chart = g_folder + "/charts/fuzzed.CAP";
    {
        std::ofstream f(chart, std::ios::binary | std::ios::trunc);
        f.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    Scan(chart);
    // Export and tiles only for rasters whose output stays small: their
    // work follows the pixels a chart claims, which is what they are for.
    PlugInChartBase* probe = g_loader->CreateChart();
    const bool opens = probe && probe->Init(PathFromBytes(chart), 0) == 0;
    const double pixels = opens ? static_cast<double>(probe->GetSize_X()) * probe->GetSize_Y() : 0;
    delete probe;
    if (!opens || pixels > 16e6) return 0;
    int status = 0;
    const int zoom = size > 0 ? data[0] % 6 : 0;
    const std::string zooms = std::to_string(zoom) + "-" + std::to_string(zoom + 1);
    for (const char* rgb : {"--allow-damaged", "--rgb"})
        Run({"export", chart, "-o", g_folder + "/out.tif", "--force", rgb}, &status);
    Run({"tiles", chart, "-o", g_folder + "/out.mbtiles", "--force", "--allow-damaged", "--zoom", zooms}, &status);
    Run({"tiles", chart, "-o", g_folder + "/out.mbtiles", "--force", "--format", "webp", "--zoom", zooms}, &status);
    return 0;
}
