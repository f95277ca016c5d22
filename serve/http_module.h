// The HTTP transport's module, loaded when the server starts: libmicrohttpd
// is loaded with it, so that no other command of orvik loads it.
#pragma once

#include <string>
#include <vector>

#include "serve/http_server.h"

namespace orvik_serve {

// The module's start function, from the first of candidates that loads;
// null with *error set when none does. The module stays loaded.
HttpServerStart LoadHttpModule(const std::vector<std::string>& candidates, std::string* error);

}  // namespace orvik_serve
