// The map page and everything it loads, held in memory: the page's own
// files (built into the program) and Leaflet as Debian installs it
// (libjs-leaflet), read once at start. A request names an asset by the
// table's own names, never a file.
#pragma once

#include <map>
#include <string>

#include "serve/http_server.h"

namespace orvik_serve {

struct Asset {
    std::string content_type;
    Body body;
    std::string etag;
};

class PageAssets {
public:
    // Debian's Leaflet.
    static constexpr const char* kLeafletFolder = "/usr/share/javascript/leaflet";

    // Reads Leaflet from folder and fills the page's words ("@@key@@" in
    // the page: the scheme it opens in, its texts in the user's language);
    // false with *missing naming what could not be read (the page then
    // says so; tiles are served all the same).
    bool Load(const std::string& leaflet_folder, const std::map<std::string, std::string>& words,
              std::string* missing);

    // "" for the page itself, else the name after /assets/.
    const Asset* Find(const std::string& name) const;

private:
    void Add(const std::string& name, const std::string& type, std::vector<uint8_t> bytes);
    std::map<std::string, Asset> m_assets;
};

}  // namespace orvik_serve
