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
#include "loader/serve_charts.h"
#include "serve/page_assets.h"
#include "serve/serve_app.h"
#include "toolkit/failure.h"
#include "toolkit/file_names.h"
#include "toolkit/ui_text.h"

namespace {

using namespace orvik_serve;

int Mistake(const std::string& what) { return ::Mistake(what, "serve"); }

// An integer option within [low, high] (the table read it as an integer),
// or fallback when it is not given.
bool ReadWhole(const CommandLine& args, const char* name, long low, long high, long fallback, long* value) {
    if (!args.Has(name)) {
        *value = fallback;
        return true;
    }
    const double v = args.Number(name);
    *value = static_cast<long>(v);
    return v >= low && v <= high;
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
    long port = 0, cache_mb = 0, open_charts = 0, rescan = 0;
    if (!ReadWhole(c.args, "--port", 0, 65535, 8080, &port))
        return Mistake(UiUtf8("--port takes a number from 0 to 65535"));
    if (!ReadWhole(c.args, "--cache", 1, 65536, 128, &cache_mb))
        return Mistake(UiUtf8("--cache takes megabytes, from 1 to 65536"));
    if (!ReadWhole(c.args, "--open-charts", 1, 1000, 8, &open_charts))
        return Mistake(UiUtf8("--open-charts takes a number from 1 to 1000"));
    if (!ReadWhole(c.args, "--rescan", 0, 86400, 30, &rescan))
        return Mistake(UiUtf8("--rescan takes seconds, from 0 (only on SIGHUP) to 86400"));
    Scheme scheme = Scheme::kDay;
    if (c.args.Has("--scheme")) ParseSchemeName(c.args.Get("--scheme"), &scheme);  // the table took only these
    int min_zoom = 0, max_zoom = 0;
    const bool zooms_given = c.args.Has("--zoom");
    if (zooms_given) {
        min_zoom = c.args.First("--zoom");
        max_zoom = c.args.Second("--zoom");
    }

    for (const std::string& folder : c.args.values) {
        struct stat st;
        if (stat(folder.c_str(), &st) != 0) return Fail(kExitFailed, UiUtf8("no such file: ") + folder);
    }
    std::string error;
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
    ChartCatalogue catalogue(opener, c.args.values, static_cast<int>(open_charts),
                             [](const std::string& reason) { Fail(kExitFailed, reason); });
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
        Fail(kExitFailed, UiFormat("the map page needs Leaflet (libjs-leaflet); missing: {}", missing));

    HttpLimits limits;
    limits.threads = std::clamp(threads, 2, 8);
    ServeApp app(catalogue, tiles, cache, assets);
    const std::string host = v6 ? "[" + bind + "]" : bind;
    app.SetDefaultBase("http://" + host + ":" + std::to_string(port));
    std::unique_ptr<HttpServer> server(orvik_http_server_start(
        bind, static_cast<int>(port), limits,
        [&app](const HttpRequest& request, HttpReply reply) { app.Handle(request, std::move(reply)); }, &error));
    if (!server) {
        workers.Stop();
        return Fail(kExitFailed, error);
    }
    app.SetDefaultBase("http://" + host + ":" + std::to_string(server->port()));

    std::fputs(UiFormat("Charts: {}, zoom {} to {}\n", state->charts.size(), min_zoom, max_zoom).c_str(), stdout);
    const bool loopback = bind.rfind("127.", 0) == 0 || bind == "::1";
    for (const std::string& url : Urls(bind, v6, server->port()))
        std::fputs(UiFormat("Serving at {}\n", url).c_str(), stdout);
    if (!loopback)
        std::fputs(UiUtf8("Open to the network: every device that reaches this address can see the charts.\n").c_str(),
                   stdout);
    std::fputs(UiUtf8("Ctrl-C stops the server; SIGHUP looks for new charts at once.\n").c_str(), stdout);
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
                std::fputs(UiFormat("Charts added: {}, replaced: {}, removed: {}\n", changes.added, changes.replaced,
                                    changes.removed)
                               .c_str(),
                           stdout);
            std::fflush(stdout);
        }
    }
    if (!quiet) std::fputs(UiUtf8("Stopping.\n").c_str(), stdout);
    // Waiting requests are answered before the connections close.
    workers.Stop();
    server->Stop();
    return kExitOk;
}

ORVIK_COMMAND(serve, RunServe)
