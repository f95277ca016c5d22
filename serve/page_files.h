// The map page's own files, built into the program from serve/page/.
#pragma once

#include <string>
#include <vector>

namespace orvik_serve {

struct PageFile {
    const char* name;  // "" for the page at /, else its name below /assets/
    const char* content_type;
    std::string text;
};

const std::vector<PageFile>& PageFiles();

}  // namespace orvik_serve
