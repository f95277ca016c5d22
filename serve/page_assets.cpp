/*
 * Builds a table of ready-to-send files in memory and looks them up by name. Load fills the
 * placeholders of the built-in files, stores them through Add, then reads the map library's files
 * from a folder and stores those the same way. Add works out each entity tag once, so a request
 * only has to look it up. Find returns pointers into the table and nothing here locks, so loading
 * has to be finished before requests are answered.
 */
#include "serve/page_assets.h"

#include <fstream>
#include <iterator>

#include "serve/entity_tags.h"
#include "serve/page_files.h"

namespace orvik_serve {

namespace {

// An empty file counts as read, with no bytes. When the file does not open, *out is left as it
// was.
bool ReadFile(const std::string& path, std::vector<uint8_t>* out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

std::vector<uint8_t> Bytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

// Goes through the input once, so the ampersands it writes are not escaped again. Both kinds of
// quote are covered, so a word can also stand inside a quoted attribute.
std::string HtmlEscaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&#39;"; break;
            default: out += c;
        }
    }
    return out;
}

}  // namespace

void PageAssets::Add(const std::string& name, const std::string& type, std::vector<uint8_t> bytes) {
    Asset a;
    a.content_type = type;
    // The tag is taken before the next line moves the bytes away.
    a.etag = BytesETag(bytes);
    a.body = std::make_shared<const std::vector<uint8_t>>(std::move(bytes));
    m_assets[name] = std::move(a);
}

bool PageAssets::Load(const std::string& folder, const std::map<std::string, std::string>& words,
                      std::string* missing) {
    for (const PageFile& f : PageFiles()) {
        std::string text = f.text;
        for (const auto& w : words) {
            const std::string key = "@@" + w.first + "@@", value = HtmlEscaped(w.second);
            // The search goes on after the inserted value, so a value that contains its own key
            // cannot keep the loop running for ever.
            for (size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + value.size()))
                text.replace(at, key.size(), value);
        }
        Add(f.name, f.content_type, Bytes(text));
    }
    struct Leaflet {
        const char* name;
        const char* type;
    };
    static const Leaflet kLeaflet[] = {
        {"leaflet.js", "text/javascript; charset=utf-8"},
        {"leaflet.css", "text/css; charset=utf-8"},
        {"images/layers.png", "image/png"},
        {"images/layers-2x.png", "image/png"},
    };
    bool all = true;
    for (const Leaflet& l : kLeaflet) {
        std::vector<uint8_t> bytes;
        if (ReadFile(folder + "/" + l.name, &bytes)) {
            Add(l.name, l.type, std::move(bytes));
        } else {
            // Only the first missing file is named; the loop still loads the others.
            if (all) *missing = folder + "/" + l.name;
            all = false;
        }
    }
    // Adding under the empty name replaces the page stored by the first loop.
    if (!all) {
        // The page without its map library: it says what to install.
        Add("", "text/html; charset=utf-8",
            Bytes("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>orvik</title></head><body>\n"
                  "<p>The map page needs Leaflet (Debian package libjs-leaflet), which this machine lacks. "
                  "The tiles are served all the same: see /tiles/day.json.</p>\n</body></html>\n"));
    }
    return all;
}

const Asset* PageAssets::Find(const std::string& name) const {
    auto it = m_assets.find(name);
    return it == m_assets.end() ? nullptr : &it->second;
}

}  // namespace orvik_serve
