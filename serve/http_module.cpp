/*
 * Tries the candidate paths in order and returns the start function of the first module that loads
 * and exports it.
 */
#include "serve/http_module.h"

#include <dlfcn.h>
#include <unistd.h>

namespace orvik_serve {

// On success *error still holds text, so the returned pointer alone tells the outcome.
HttpServerStart LoadHttpModule(const std::vector<std::string>& candidates, std::string* error) {
    *error = "the HTTP module is missing";
    for (const std::string& path : candidates) {
        if (access(path.c_str(), F_OK) != 0) continue;
        void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            // Read once into a variable, because dlerror clears the message it returns.
            const char* why = dlerror();
            *error = why ? why : "cannot load " + path;
            continue;
        }
        void* start = dlsym(handle, "orvik_http_server_start");
        if (!start) {
            *error = path + " has no orvik_http_server_start";
            dlclose(handle);
            continue;
        }
        return reinterpret_cast<HttpServerStart>(start);
    }
    return nullptr;
}

}  // namespace orvik_serve
