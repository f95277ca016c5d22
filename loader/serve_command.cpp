// orvik serve: tiles, TileJSON, the catalogue and a map page over HTTP,
// drawn on request from the charts of the folders.
#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/stat.h>

#include <wx/log.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>

#include "export/web_mercator.h"
#include "loader/commands.h"
#include "loader/file_names.h"
#include "loader/program_directory.h"
#include "loader/serve_charts.h"
#include "loader/ui_text.h"
#include "loader/view_options.h"
#include "serve/http_module.h"
#include "serve/page_assets.h"
#include "serve/serve_app.h"

namespace {

using namespace orvik_serve;

int Mistake(const std::string& what) {
    std::fprintf(stderr, "orvik: %s (%s orvik serve --help)\n", what.c_str(), UiUtf8("see").c_str());
    return 2;
}

bool ParseWhole(const std::string& text, long low, long high, long* value) {
    if (text.empty() || text.size() > 9) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    *value = std::strtol(text.c_str(), nullptr, 10);
    return *value >= low && *value <= high;
}

bool ParseZoomRange(const std::string& text, int* min_zoom, int* max_zoom) {
    const size_t dash = text.find('-');
    long a = 0, b = 0;
    if (dash == std::string::npos || !ParseWhole(text.substr(0, dash), 0, kMaxTileZoom, &a) ||
        !ParseWhole(text.substr(dash + 1), 0, kMaxTileZoom, &b) || a > b)
        return false;
    *min_zoom = static_cast<int>(a);
    *max_zoom = static_cast<int>(b);
    return true;
}

bool IsAddress(const std::string& text, bool* v6) {
    in6_addr a6;
    in_addr a4;
    *v6 = inet_pton(AF_INET6, text.c_str(), &a6) == 1;
    return *v6 || inet_pton(AF_INET, text.c_str(), &a4) == 1;
}

// The zooms the charts suggest: from 4 below the coarsest chart's native
// zoom to the finest chart's, as orvik tiles chooses for one chart.
void DefaultZooms(const CatalogueState& state, int* min_zoom, int* max_zoom) {
    int coarsest = kMaxTileZoom, finest = 0;
    for (const auto& c : state.charts) {
        const ChartInfo& i = c->info();
        const int z = orvik_export::FinestZoomFor((i.south + i.north) / 2, i.pixel_metres);
        coarsest = std::min(coarsest, z);
        finest = std::max(finest, z);
    }
    if (state.charts.empty()) coarsest = finest = 0;
    *min_zoom = std::max(0, coarsest - 4);
    *max_zoom = finest;
}

// The URLs a device on the network opens: the bound address, or each of
// the machine's addresses when bound to all of them.
std::vector<std::string> Urls(const std::string& bind, bool v6, int port) {
    auto url = [port](const std::string& host, bool is_v6) {
        return "http://" + (is_v6 ? "[" + host + "]" : host) + ":" + std::to_string(port) + "/";
    };
    if (bind != "0.0.0.0" && bind != "::") return {url(bind, v6)};
    std::vector<std::string> out;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) == 0) {
        for (ifaddrs* a = list; a; a = a->ifa_next) {
            if (!a->ifa_addr) continue;
            char text[INET6_ADDRSTRLEN] = {};
            if (a->ifa_addr->sa_family == AF_INET) {
                inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(a->ifa_addr)->sin_addr, text, sizeof text);
                out.push_back(url(text, false));
            } else if (v6 && a->ifa_addr->sa_family == AF_INET6) {
                const auto* in6 = reinterpret_cast<sockaddr_in6*>(a->ifa_addr);
                if (IN6_IS_ADDR_LINKLOCAL(&in6->sin6_addr)) continue;
                inet_ntop(AF_INET6, &in6->sin6_addr, text, sizeof text);
                out.push_back(url(text, true));
            }
        }
        freeifaddrs(list);
    }
    if (out.empty()) out.push_back(url(bind, v6));
    return out;
}

// The page's words in the user's language.
std::map<std::string, std::string> PageWords(Scheme scheme) {
    std::map<std::string, std::string> words = {
        {"title", UiUtf8(UI_TEXT("Charts"))},
        {"day", UiUtf8(UI_TEXT("Day"))},
        {"dusk", UiUtf8(UI_TEXT("Dusk"))},
        {"night", UiUtf8(UI_TEXT("Night"))},
        {"outlines", UiUtf8(UI_TEXT("Chart outlines"))},
        {"scale", UiUtf8(UI_TEXT("Scale"))},
        {"edition", UiUtf8(UI_TEXT("Edition"))},
        {"number", UiUtf8(UI_TEXT("Number"))},
        {"none", UiUtf8(UI_TEXT("The charts could not be loaded"))},
        {"lang", UiUtf8(UI_TEXT("en"))},
        {"scheme", SchemeName(scheme)},
    };
    return words;
}

}  // namespace

int RunServe(CommandContext& c) {
    if (c.args.values.empty()) return Mistake(UiUtf8("serve takes one or more folders of charts"));
    const std::string bind = c.args.Get("--bind", "127.0.0.1");
    bool v6 = false;
    if (!IsAddress(bind, &v6)) return Mistake(UiUtf8("--bind takes an IP address, such as 0.0.0.0 or 192.168.1.10"));
    long port = 8080, cache_mb = 128, open_charts = 8, rescan = 30;
    if (c.args.Has("--port") && !ParseWhole(c.args.Get("--port"), 0, 65535, &port))
        return Mistake(UiUtf8("--port takes a number from 0 to 65535"));
    if (c.args.Has("--cache") && !ParseWhole(c.args.Get("--cache"), 1, 65536, &cache_mb))
        return Mistake(UiUtf8("--cache takes megabytes, from 1 to 65536"));
    if (c.args.Has("--open-charts") && !ParseWhole(c.args.Get("--open-charts"), 1, 1000, &open_charts))
        return Mistake(UiUtf8("--open-charts takes a number from 1 to 1000"));
    if (c.args.Has("--rescan") && !ParseWhole(c.args.Get("--rescan"), 0, 86400, &rescan))
        return Mistake(UiUtf8("--rescan takes seconds, from 0 (only on SIGHUP) to 86400"));
    Scheme scheme = Scheme::kDay;
    if (c.args.Has("--scheme") && !ParseSchemeName(c.args.Get("--scheme"), &scheme))
        return Mistake(UiUtf8("--scheme takes day, dusk or night"));
    int min_zoom = 0, max_zoom = 0;
    const bool zooms_given = c.args.Has("--zoom");
    if (zooms_given && !ParseZoomRange(c.args.Get("--zoom"), &min_zoom, &max_zoom))
        return Mistake(UiUtf8("--zoom takes MIN-MAX, from 0 to 24"));

    for (const std::string& folder : c.args.values) {
        struct stat st;
        if (stat(folder.c_str(), &st) != 0) {
            std::fprintf(stderr, "orvik: %s%s\n", UiUtf8("no such file: ").c_str(), PrintableName(folder).c_str());
            return 1;
        }
    }
    std::string error;
    const std::string dir = ProgramDirectory();
    const HttpServerStart start =
        LoadHttpModule({dir + "/commands/orvik_http.so", dir + "/../lib/orvik/commands/orvik_http.so"}, &error);
    if (!start) {
        std::fprintf(stderr, "orvik: %s\n", error.c_str());
        return 1;
    }
    // Each fully open chart keeps its decoded lines within a budget of its
    // own; a server keeps several open for long, so the budget is smaller
    // than a single command's unless the user set one.
    setenv("ORVIK_LINE_CACHE_MB", "64", 0);

    // The signals are taken by the main thread alone: blocked before any
    // thread starts, so that every thread inherits the mask.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    signal(SIGPIPE, SIG_IGN);

    PluginChartOpener opener(c);
    const bool quiet = c.args.Has("--quiet");
    ChartCatalogue catalogue(opener, c.args.values, static_cast<int>(open_charts), [](const std::string& reason) {
        std::fprintf(stderr, "orvik: %s\n", reason.c_str());
    });
    catalogue.Rescan();
    const auto state = catalogue.Current();
    if (!zooms_given) DefaultZooms(*state, &min_zoom, &max_zoom);

    TileCache cache(static_cast<size_t>(cache_mb) << 20);
    const int threads = DrawingThreads();
    TileWorkers workers(threads, static_cast<size_t>(threads) * 32);
    TileSettings settings;
    settings.min_zoom = min_zoom;
    settings.max_zoom = max_zoom;
    TileService tiles(catalogue, cache, workers, settings);
    PageAssets assets;
    std::string missing;
    if (!assets.Load(PageAssets::kLeafletFolder, PageWords(scheme), &missing))
        std::fprintf(stderr, "orvik: %s %s\n", UiUtf8("the map page needs Leaflet (libjs-leaflet); missing:").c_str(),
                     missing.c_str());

    HttpLimits limits;
    limits.threads = std::clamp(threads, 2, 8);
    ServeApp app(catalogue, tiles, cache, assets);
    const std::string host = v6 ? "[" + bind + "]" : bind;
    app.SetDefaultBase("http://" + host + ":" + std::to_string(port));
    std::unique_ptr<HttpServer> server(start(
        bind, static_cast<int>(port), limits,
        [&app](const HttpRequest& request, HttpReply reply) { app.Handle(request, std::move(reply)); }, &error));
    if (!server) {
        std::fprintf(stderr, "orvik: %s\n", error.c_str());
        workers.Stop();
        return 1;
    }
    app.SetDefaultBase("http://" + host + ":" + std::to_string(server->port()));

    std::printf("%s %zu, %s %d %s %d\n", UiUtf8("Charts:").c_str(), state->charts.size(), UiUtf8("zoom").c_str(),
                min_zoom, UiUtf8("to").c_str(), max_zoom);
    const bool loopback = bind.rfind("127.", 0) == 0 || bind == "::1";
    for (const std::string& url : Urls(bind, v6, server->port()))
        std::printf("%s %s\n", UiUtf8("Serving at").c_str(), url.c_str());
    if (!loopback)
        std::printf("%s\n", UiUtf8("Open to the network: every device that reaches this address can see the charts.").c_str());
    std::printf("%s\n", UiUtf8("Ctrl-C stops the server; SIGHUP looks for new charts at once.").c_str());
    std::fflush(stdout);

    auto last_scan = std::chrono::steady_clock::now();
    for (;;) {
        timespec wait{1, 0};
        siginfo_t info;
        const int got = sigtimedwait(&signals, &info, &wait);
        if (got == SIGINT || got == SIGTERM) break;
        {
            // Messages the plug-in logged on other threads reach the log here.
            std::lock_guard<std::mutex> lock(opener.plugin_lock());
            wxLog::FlushActive();
            c.log.Clear();
        }
        const auto now = std::chrono::steady_clock::now();
        const bool due = rescan > 0 && now - last_scan >= std::chrono::seconds(rescan);
        if (got != SIGHUP && !due) continue;
        last_scan = now;
        const ChartCatalogue::Changes changes = catalogue.Rescan();
        if (changes.any()) {
            tiles.CatalogueChanged();
            if (!quiet)
                std::printf("%s %d, %s %d, %s %d\n", UiUtf8("Charts added:").c_str(), changes.added,
                            UiUtf8("replaced:").c_str(), changes.replaced, UiUtf8("removed:").c_str(), changes.removed);
            std::fflush(stdout);
        }
    }
    if (!quiet) std::printf("%s\n", UiUtf8("Stopping.").c_str());
    // Waiting requests are answered before the connections close.
    workers.Stop();
    server->Stop();
    return 0;
}
