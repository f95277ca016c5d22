/*
 * Turns each HTTP request into a response. Handle checks the method, the presence of a host, the
 * path and If-None-Match in that order, then switches on the route. Tiles are answered through a
 * callback given to the tile service, the other routes before Handle returns, and both ways add
 * the common headers. The app holds references to its services, so they must outlive it; its own
 * changing state is the default base, kept under the mutex.
 */
#include "serve/serve_app.h"

#include "serve/entity_tags.h"
#include "serve/request_headers.h"
#include "serve/request_path.h"
#include "serve/service_json.h"

namespace orvik_serve {

namespace {

// What every answer carries: no sniffing of types, no referrer sent on,
// and a page that loads nothing from beyond this server.
void AddCommonHeaders(HttpResponse* r) {
    r->headers.push_back({"X-Content-Type-Options", "nosniff"});
    r->headers.push_back({"Referrer-Policy", "no-referrer"});
    // A search from the end limited to position 0 is a prefix test, so the charset after the type
    // does not matter. Scripts fall under default-src, so inline scripts are blocked while inline
    // styles are allowed.
    if (r->content_type.rfind("text/html", 0) == 0)
        r->headers.push_back({"Content-Security-Policy",
                              "default-src 'self'; img-src 'self' data:; style-src 'self' 'unsafe-inline'; "
                              "frame-ancestors 'none'"});
}

// The 304 carries the same tag and cache rule as the full answer but no body. The text is already
// built by then, so a match saves the sending, not the work.
HttpResponse Document(const std::string& type, const std::string& text, const std::string& etag,
                      const std::string& if_none_match, const std::string& cache_control) {
    HttpResponse r;
    r.headers = {{"ETag", etag}, {"Cache-Control", cache_control}};
    if (IfNoneMatchNames(if_none_match, etag)) {
        r.status = 304;
        return r;
    }
    r.content_type = type;
    r.body = std::make_shared<const std::vector<uint8_t>>(text.begin(), text.end());
    return r;
}

}  // namespace

void ServeApp::SetDefaultBase(const std::string& base) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_default_base = base;
}

void ServeApp::Handle(const HttpRequest& request, HttpReply reply) {
    // Holds reply by reference, so it may be used only while Handle runs.
    auto answer = [&reply](HttpResponse r) {
        AddCommonHeaders(&r);
        reply(std::move(r));
    };
    if (request.method != "GET" && request.method != "HEAD") {
        HttpResponse r = TextResponse(405, "only GET and HEAD\n");
        // HTTP requires a 405 answer to list the methods allowed.
        r.headers.push_back({"Allow", "GET, HEAD"});
        answer(std::move(r));
        return;
    }
    // HTTP/1.1 asks every request to name its host.
    if (request.version == "HTTP/1.1" && request.host.empty()) {
        answer(TextResponse(400, "no Host\n"));
        return;
    }
    const PathMatch match = MatchPath(request.path);
    // The route means something only with status 200. A path that is too long keeps its 414 but
    // shares the "bad request" text.
    if (match.status != 200) {
        answer(TextResponse(match.status, match.status == 404 ? "not found\n" : "bad request\n"));
        return;
    }
    if (!ValidIfNoneMatch(request.if_none_match)) {
        answer(TextResponse(400, "bad If-None-Match\n"));
        return;
    }
    const std::string& inm = request.if_none_match;
    switch (match.route) {
        case Route::kTile:
            // Copies reply instead of using answer, so that the callback stays valid after Handle
            // has returned.
            m_tiles.Handle(match.tile, inm, [reply](HttpResponse r) {
                AddCommonHeaders(&r);
                reply(std::move(r));
            });
            return;
        case Route::kTileJson: {
            // The host is checked in this route because its text goes into the document's tile
            // URLs.
            if (!request.host.empty() && !ValidHost(request.host)) {
                answer(TextResponse(400, "bad Host\n"));
                return;
            }
            std::string base = "http://" + request.host;
            // Only a request that is not HTTP/1.1 gets here without a host. The braces keep the
            // lock to the copying of the base.
            if (request.host.empty()) {
                std::lock_guard<std::mutex> lock(m_mutex);
                base = m_default_base;
            }
            const auto state = m_catalogue.Current();
            const std::string text = TileJson(*state, m_tiles.settings(), match.scheme, base);
            // The tag covers the whole text, base included, so clients that use different host
            // names get different tags. With no-cache a client may store the document but must ask
            // again before using it.
            answer(Document("application/json", text, BytesETag(std::vector<uint8_t>(text.begin(), text.end())), inm, "no-cache"));
            return;
        }
        case Route::kCatalogue: {
            const auto state = m_catalogue.Current();
            // Text and tag come from the same state, so a catalogue replaced meanwhile cannot pair
            // an old body with a new tag.
            answer(Document("application/geo+json", CatalogueGeoJson(*state), CatalogueETag(*state), inm, "no-cache"));
            return;
        }
        case Route::kHealth: {
            const auto state = m_catalogue.Current();
            Health h;
            h.charts = static_cast<int>(state->charts.size());
            // The open count and the cache size are read apart from the state, so the figures may
            // belong to slightly different moments.
            h.open_charts = m_catalogue.open_count();
            h.cache_bytes = m_cache.bytes();
            h.cache_budget = m_cache.budget();
            h.generation = state->generation;
            HttpResponse r = TextResponse(200, HealthJson(h));
            r.content_type = "application/json";
            r.headers.push_back({"Cache-Control", "no-store"});
            answer(std::move(r));
            return;
        }
        case Route::kPage:
        case Route::kAsset: {
            // The empty name is reached only through "/", since MatchPath refuses empty segments.
            const Asset* a = m_assets.Find(match.route == Route::kPage ? "" : match.asset);
            if (!a) {
                answer(TextResponse(404, "not found\n"));
                return;
            }
            HttpResponse r;
            r.headers = {{"ETag", a->etag}, {"Cache-Control", "no-cache"}};
            if (IfNoneMatchNames(inm, a->etag)) {
                r.status = 304;
            } else {
                r.content_type = a->content_type;
                // Shares the bytes held in the table instead of copying them.
                r.body = a->body;
            }
            answer(std::move(r));
            return;
        }
    }
}

}  // namespace orvik_serve
