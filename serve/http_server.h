// The server's HTTP side as the rest of the server sees it: a request (the
// method, the path as sent and the few headers the server reads), a reply
// handed over at once or later from another thread, and the limits that
// keep a client from holding the server. The transport (libmicrohttpd)
// lives in a module of its own, so that orvik loads it only when it serves.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace orvik_serve {

struct HttpRequest {
    std::string method;
    std::string version;  // "HTTP/1.1"
    // The path as the client sent it, nothing unescaped, without the query.
    std::string path;
    std::string if_none_match;  // empty when absent
    std::string host;           // the Host header, empty when absent
};

using Body = std::shared_ptr<const std::vector<uint8_t>>;

struct HttpResponse {
    int status = 200;
    std::string content_type;
    Body body;  // null: no body
    std::vector<std::pair<std::string, std::string>> headers;
};

// Hands the response over; called exactly once, from any thread.
using HttpReply = std::function<void(HttpResponse)>;
// Answers a request through reply, at once or later.
using HttpHandler = std::function<void(const HttpRequest&, HttpReply)>;

struct HttpLimits {
    int threads = 4;                // threads that read and write connections
    int connections = 512;          // open connections in all
    int connections_per_ip = 128;   // from one address
    int idle_seconds = 15;          // a connection that sends or takes nothing for so long is closed
    size_t request_bytes = 16384;   // request line and headers together
};

class HttpServer {
public:
    virtual ~HttpServer() = default;
    // The port bound (the one chosen when 0 was asked for).
    virtual int port() const = 0;
    // Stops accepting, closes every connection and joins the threads. Every
    // reply still owed must have been made before.
    virtual void Stop() = 0;
};

// Starts a server on address (IPv4 or IPv6 text) and port; null with
// *error set when it cannot.
using HttpServerStart = HttpServer* (*)(const std::string& address, int port, const HttpLimits& limits,
                                        HttpHandler handler, std::string* error);

}  // namespace orvik_serve

// The transport's one entry point, exported by its module.
extern "C" orvik_serve::HttpServer* orvik_http_server_start(const std::string& address, int port,
                                                             const orvik_serve::HttpLimits& limits,
                                                             orvik_serve::HttpHandler handler, std::string* error);
