// The HTTP transport over libmicrohttpd: a pool of threads polling the
// connections with epoll, so that a slow or silent client costs a socket,
// not a thread. A request whose answer takes work (a tile to draw) is
// suspended and resumed when its reply comes from the worker.
#include <arpa/inet.h>
#include <microhttpd.h>
#include <netinet/in.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>

#include "serve/http_server.h"

namespace orvik_serve {

namespace {

// One request's state between the access handler's calls. Held by the
// connection and by the reply, so that a late reply never touches freed
// memory.
struct Exchange {
    std::mutex mutex;
    MHD_Connection* connection = nullptr;
    bool handled = false;    // handed to the handler
    bool body_seen = false;  // a GET or HEAD that came with a body
    bool answered = false;   // the handler's reply came
    bool suspended = false;  // the connection waits for it
    bool queued = false;     // the response went to the connection
    HttpResponse response;
};

class MhdServer : public HttpServer {
public:
    MhdServer(HttpHandler handler) : m_handler(std::move(handler)) {}
    ~MhdServer() override { Stop(); }

    bool Start(const std::string& address, int port, const HttpLimits& limits, std::string* error);
    int port() const override { return m_port; }
    void Stop() override;

private:
    static MHD_Result Access(void* self, MHD_Connection* connection, const char* url, const char* method,
                             const char* version, const char* upload, size_t* upload_size, void** context);
    static void Completed(void* self, MHD_Connection* connection, void** context, MHD_RequestTerminationCode code);
    MHD_Result Queue(MHD_Connection* connection, const HttpResponse& response);

    HttpHandler m_handler;
    MHD_Daemon* m_daemon = nullptr;
    int m_port = 0;
    std::atomic<int> m_suspended{0};
};

// Paths reach the server as sent: an escaped "/" or "." must not turn into
// a separator behind the validation's back.
size_t KeepEscapes(void*, MHD_Connection*, char* text) { return std::strlen(text); }

void QuietLogger(void*, const char*, va_list) {}

void FreeBody(void* holder) { delete static_cast<Body*>(holder); }

std::string Header(MHD_Connection* connection, const char* name) {
    const char* value = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, name);
    return value ? value : "";
}

bool MhdServer::Start(const std::string& address, int port, const HttpLimits& limits, std::string* error) {
    sockaddr_in v4{};
    sockaddr_in6 v6{};
    const sockaddr* where = nullptr;
    unsigned flags = MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_EPOLL | MHD_ALLOW_SUSPEND_RESUME;
    if (inet_pton(AF_INET, address.c_str(), &v4.sin_addr) == 1) {
        v4.sin_family = AF_INET;
        v4.sin_port = htons(static_cast<uint16_t>(port));
        where = reinterpret_cast<const sockaddr*>(&v4);
    } else if (inet_pton(AF_INET6, address.c_str(), &v6.sin6_addr) == 1) {
        v6.sin6_family = AF_INET6;
        v6.sin6_port = htons(static_cast<uint16_t>(port));
        where = reinterpret_cast<const sockaddr*>(&v6);
        flags |= MHD_USE_IPv6;
    } else {
        *error = "not an IP address: " + address;
        return false;
    }
    m_daemon = MHD_start_daemon(
        flags, static_cast<uint16_t>(port), nullptr, nullptr, &MhdServer::Access, this,
        MHD_OPTION_SOCK_ADDR, where,
        MHD_OPTION_THREAD_POOL_SIZE, static_cast<unsigned>(limits.threads),
        MHD_OPTION_CONNECTION_LIMIT, static_cast<unsigned>(limits.connections),
        MHD_OPTION_PER_IP_CONNECTION_LIMIT, static_cast<unsigned>(limits.connections_per_ip),
        MHD_OPTION_CONNECTION_TIMEOUT, static_cast<unsigned>(limits.idle_seconds),
        MHD_OPTION_CONNECTION_MEMORY_LIMIT, limits.request_bytes,
        MHD_OPTION_UNESCAPE_CALLBACK, &KeepEscapes, nullptr,
        MHD_OPTION_NOTIFY_COMPLETED, &MhdServer::Completed, this,
        MHD_OPTION_EXTERNAL_LOGGER, &QuietLogger, nullptr,
        MHD_OPTION_END);
    if (!m_daemon) {
        *error = "cannot listen on " + address + " port " + std::to_string(port) + ": " + std::strerror(errno);
        return false;
    }
    const MHD_DaemonInfo* info = MHD_get_daemon_info(m_daemon, MHD_DAEMON_INFO_BIND_PORT);
    m_port = info ? info->port : port;
    return true;
}

void MhdServer::Stop() {
    if (!m_daemon) return;
    // Every suspended connection has had its reply by now (the owner answers
    // all before it stops); a short wait covers a reply on its way.
    for (int i = 0; i < 200 && m_suspended.load() > 0; i++) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    MHD_stop_daemon(m_daemon);
    m_daemon = nullptr;
}

MHD_Result MhdServer::Queue(MHD_Connection* connection, const HttpResponse& r) {
    MHD_Response* response = nullptr;
    if (r.body && !r.body->empty()) {
        auto* holder = new Body(r.body);
        response = MHD_create_response_from_buffer_with_free_callback_cls(
            r.body->size(), const_cast<uint8_t*>(r.body->data()), &FreeBody, holder);
        if (!response) delete holder;
    } else {
        response = MHD_create_response_from_buffer(0, nullptr, MHD_RESPMEM_PERSISTENT);
    }
    if (!response) return MHD_NO;
    if (!r.content_type.empty()) MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, r.content_type.c_str());
    for (const auto& h : r.headers) MHD_add_response_header(response, h.first.c_str(), h.second.c_str());
    const MHD_Result result = MHD_queue_response(connection, static_cast<unsigned>(r.status), response);
    MHD_destroy_response(response);
    return result;
}

MHD_Result MhdServer::Access(void* self_pointer, MHD_Connection* connection, const char* url, const char* method,
                             const char* version, const char*, size_t* upload_size, void** context) {
    auto* self = static_cast<MhdServer*>(self_pointer);
    auto* held = static_cast<std::shared_ptr<Exchange>*>(*context);
    const bool read_only = method && (std::strcmp(method, "GET") == 0 || std::strcmp(method, "HEAD") == 0);
    if (!held) {
        held = new std::shared_ptr<Exchange>(std::make_shared<Exchange>());
        (*held)->connection = connection;
        *context = held;
        // A GET or HEAD is answered once the whole request is in, so that
        // the connection can take the next one; anything else at once, and
        // the connection closes without reading what it sends.
        if (read_only) return MHD_YES;
    }
    Exchange& e = **held;
    {
        std::unique_lock<std::mutex> lock(e.mutex);
        if (e.queued) {
            *upload_size = 0;
            return MHD_YES;
        }
        if (e.handled) {
            // Called again after the resume.
            if (!e.answered) return MHD_YES;
            e.queued = true;
            const HttpResponse response = std::move(e.response);
            lock.unlock();
            return self->Queue(connection, response);
        }
    }
    if (read_only && *upload_size > 0) {
        // No request here takes a body: it is dropped as it comes (nothing
        // is kept) and the request refused once it is in.
        *upload_size = 0;
        e.body_seen = true;
        return MHD_YES;
    }
    if (e.body_seen) {
        std::lock_guard<std::mutex> lock(e.mutex);
        e.handled = e.answered = e.queued = true;
        HttpResponse refused;
        refused.status = 413;
        return self->Queue(connection, refused);
    }

    HttpRequest request;
    request.method = method ? method : "";
    request.version = version ? version : "";
    request.path = url ? url : "";
    request.if_none_match = Header(connection, MHD_HTTP_HEADER_IF_NONE_MATCH);
    request.host = Header(connection, MHD_HTTP_HEADER_HOST);
    e.handled = true;
    std::weak_ptr<Exchange> weak = *held;
    self->m_handler(request, [weak, self](HttpResponse response) {
        std::shared_ptr<Exchange> x = weak.lock();
        if (!x) return;
        std::lock_guard<std::mutex> lock(x->mutex);
        if (x->answered) return;
        x->answered = true;
        x->response = std::move(response);
        if (x->suspended) {
            x->suspended = false;
            MHD_resume_connection(x->connection);
            self->m_suspended--;
        }
    });
    std::unique_lock<std::mutex> lock(e.mutex);
    if (e.answered) {
        e.queued = true;
        const HttpResponse response = std::move(e.response);
        lock.unlock();
        *upload_size = 0;
        return self->Queue(connection, response);
    }
    self->m_suspended++;
    e.suspended = true;
    MHD_suspend_connection(connection);
    return MHD_YES;
}

void MhdServer::Completed(void*, MHD_Connection*, void** context, MHD_RequestTerminationCode) {
    delete static_cast<std::shared_ptr<Exchange>*>(*context);
    *context = nullptr;
}

}  // namespace

}  // namespace orvik_serve

extern "C" __attribute__((visibility("default"))) orvik_serve::HttpServer* orvik_http_server_start(
    const std::string& address, int port, const orvik_serve::HttpLimits& limits, orvik_serve::HttpHandler handler,
    std::string* error) {
    auto server = std::make_unique<orvik_serve::MhdServer>(std::move(handler));
    if (!server->Start(address, port, limits, error)) return nullptr;
    return server.release();
}
