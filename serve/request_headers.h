// The request headers the server reads, checked before use: If-None-Match
// (entity tags) and Host (which the TileJSON names in its tile URLs).
#pragma once

#include <string>

namespace orvik_serve {

constexpr size_t kMaxHeaderValueBytes = 1024;

// An If-None-Match value: "*" or a list of entity tags, weak or strong,
// separated by commas. Empty (absent) is valid.
bool ValidIfNoneMatch(const std::string& value);
// Whether the value names etag (weak comparison, as for GET).
bool IfNoneMatchNames(const std::string& value, const std::string& etag);

// A Host value: a name or an IPv4 address, or an IPv6 address in
// brackets, with an optional port.
bool ValidHost(const std::string& value);

}  // namespace orvik_serve
