/*
 * Answers a tile request in the cheapest way open to it: from the cache, then by the entity tag of
 * the charts that meet the tile, and last by a job on the workers. Requests for a tile already in
 * hand join its list in m_pending, guarded by m_mutex, and Draw answers the whole list when it
 * ends. A request works on one snapshot of the catalogue, and the snapshot's generation decides
 * whether a cached tile still counts.
 */
#include "serve/tile_service.h"

#include "serve/entity_tags.h"
#include "serve/request_headers.h"
#include "serve/tile_drawing.h"

#include <algorithm>

#include "export/tile_set.h"
#include "export/web_mercator.h"

namespace orvik_serve {

namespace {

// A chart's native zoom from its header, as the command's default zooms take it.
int NativeZoom(const ChartInfo& i) { return orvik_export::FinestZoomFor((i.south + i.north) / 2, i.pixel_metres); }

const char* ContentType(orvik_export::TileFormat format) {
    return format == orvik_export::TileFormat::kPng ? "image/png" : "image/webp";
}

}  // namespace

HttpResponse TextResponse(int status, const std::string& text) {
    HttpResponse r;
    r.status = status;
    r.content_type = "text/plain; charset=utf-8";
    r.body = std::make_shared<const std::vector<uint8_t>>(text.begin(), text.end());
    return r;
}

TileService::TileService(ChartCatalogue& catalogue, TileCache& cache, TileWorkers& workers, TileSettings settings)
    : m_catalogue(catalogue), m_cache(cache), m_workers(workers), m_settings(settings) {}

// The tag is compared before the body is looked at, so an empty tile the client already holds
// gives 304, not 204. All three outcomes carry ETag and Cache-Control. The body is shared with the
// cached tile, not copied.
HttpResponse TileService::Respond(const CachedTile& tile, const TileAddress& address,
                                  const std::string& if_none_match) const {
    HttpResponse r;
    r.headers = {{"ETag", tile.etag}, {"Cache-Control", "public, max-age=" + std::to_string(m_settings.max_age_seconds)}};
    if (IfNoneMatchNames(if_none_match, tile.etag)) {
        r.status = 304;
        return r;
    }
    if (!tile.body) {
        r.status = 204;
        return r;
    }
    r.status = 200;
    r.content_type = ContentType(address.format);
    r.body = tile.body;
    return r;
}

// The reply comes either before this returns or later from another thread, so the caller must not
// count on either.
void TileService::Handle(const TileAddress& tile, const std::string& if_none_match, HttpReply reply) {
    if (tile.z < m_settings.min_zoom || tile.z > m_settings.max_zoom) {
        reply(TextResponse(404, "no tiles at this zoom\n"));
        return;
    }
    const uint64_t key = TileKey(tile);
    std::shared_ptr<const CatalogueState> state = m_catalogue.Current();
    // A tile left from an older catalogue is a miss: one cached at generation 4 is passed over
    // once the snapshot says 5.
    if (auto cached = m_cache.Find(key); cached && cached->generation == state->generation) {
        reply(Respond(*cached, tile, if_none_match));
        return;
    }
    ChartList charts = ChartsMeetingTile(*state, tile.z, tile.x, tile.y);
    std::string etag = TileETag(tile, charts);
    if (charts.empty() || IfNoneMatchNames(if_none_match, etag)) {
        // Nothing to draw, or the client has it: answered without drawing.
        CachedTile known{nullptr, etag, state->generation};
        // Only the empty tile is cached here. When charts do meet the tile, the null body just
        // means it was not drawn, and caching it would give other clients a 204 for a tile with
        // pixels.
        if (charts.empty()) m_cache.Put(key, std::make_shared<const CachedTile>(known));
        reply(Respond(known, tile, if_none_match));
        return;
    }
    // Held from the lookup until Submit has answered, so no second request can join a list whose
    // job is then refused. A worker that finishes at once waits for this lock before it takes the
    // list.
    std::lock_guard<std::mutex> lock(m_mutex);
    auto pending = m_pending.find(key);
    if (pending != m_pending.end()) {
        pending->second.push_back(Waiter{if_none_match, std::move(reply)});
        return;
    }
    // The reply is copied, not moved, because a refusal below still needs it.
    m_pending[key].push_back(Waiter{if_none_match, reply});
    const bool taken = m_workers.Submit([this, tile, key, state, charts, etag](bool run) {
        if (run) {
            Draw(tile, key, state, charts, etag);
            return;
        }
        std::vector<Waiter> waiters;
        {
            // The list is taken under the lock but answered after it, so replies do not hold up
            // other requests.
            std::lock_guard<std::mutex> l(m_mutex);
            waiters.swap(m_pending[key]);
            m_pending.erase(key);
        }
        for (Waiter& w : waiters) w.reply(TextResponse(503, "the server is stopping\n"));
    });
    if (!taken) {
        m_pending.erase(key);
        HttpResponse busy = TextResponse(503, "too many tiles asked for at once; try again\n");
        busy.headers.push_back({"Retry-After", "1"});
        reply(std::move(busy));
    }
}

void TileService::Draw(const TileAddress& tile, uint64_t key, std::shared_ptr<const CatalogueState> state,
                       ChartList charts, std::string etag) {
    // The charts fully open for the drawing, held until it is done.
    std::vector<std::shared_ptr<OpenedChart>> opened;
    std::vector<TileSource> sources;
    const Scheme scheme = tile.scheme;
    // Each chart up to its own native zoom, the finest of the catalogue up
    // to the highest, as orvik tiles draws them.
    int finest = 0;
    // The finest zoom is taken over the whole catalogue, not just this tile's charts. With native
    // zooms 12 and 15 it is 15 even for a tile that meets only the first, so TopZoom gets the same
    // value across the map.
    for (const auto& c : state->charts) finest = std::max(finest, NativeZoom(c->info()));
    for (const auto& c : charts) {
        std::shared_ptr<OpenedChart> o = m_catalogue.Open(c);
        if (!o) continue;
        opened.push_back(o);
        OpenedChart* chart = o.get();
        const int deepest = DeepestReduction(chart->chart(), m_settings.min_zoom);
        TileSource s;
        s.chart = &chart->chart();
        s.coverage = chart->Coverage();
        // The reader holds a plain pointer, valid because opened keeps the chart until Draw
        // returns.
        s.read_rows = [chart, scheme](int left, int first, int columns, int rows, uint8_t* rgb) {
            return chart->chart().ReadSchemeRows(scheme, left, first, columns, rows, rgb);
        };
        // The catalogue's generation too: a chart replaced under the same
        // path never meets the old one's reductions.
        s.id = (state->generation << 32) | (static_cast<uint64_t>(c->id()) * kSchemes + static_cast<uint64_t>(scheme));
        s.deepest_level = deepest;
        s.top_zoom = orvik_export::TopZoom(NativeZoom(c->info()), finest, m_settings.min_zoom, m_settings.max_zoom);
        sources.push_back(std::move(s));
    }
    std::vector<uint8_t> encoded;
    std::string error;
    const DrawnTile drawn = DrawTile(m_drawer, sources, tile.z, tile.x, tile.y, tile.format, &encoded, &error);
    HttpResponse failed;
    std::shared_ptr<const CachedTile> result;
    if (drawn == DrawnTile::kFailed) {
        failed = TextResponse(500, error + "\n");
    } else {
        Body body = drawn == DrawnTile::kTile ? std::make_shared<const std::vector<uint8_t>>(std::move(encoded)) : nullptr;
        // A null body marks an empty tile, which Respond turns into 204. A failure leaves result
        // null and is never cached, so a later request draws again.
        result = std::make_shared<const CachedTile>(CachedTile{body, etag, state->generation});
        // A tile of a catalogue replaced meanwhile is answered, not kept.
        if (m_catalogue.Current()->generation == state->generation) m_cache.Put(key, result);
    }
    std::vector<Waiter> waiters;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        waiters.swap(m_pending[key]);
        m_pending.erase(key);
    }
    for (Waiter& w : waiters) w.reply(result ? Respond(*result, tile, w.if_none_match) : failed);
}

}  // namespace orvik_serve
