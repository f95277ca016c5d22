# Writes OUTPUT, a C++ source holding the map page's files (serve/page/) as
# texts, so that the program serves them without reading a file.
#   cmake -DPAGE_DIR=... -DOUTPUT=... -P embed_page.cmake
set(out "// Made by serve/embed_page.cmake from serve/page/: do not edit.\n")
string(APPEND out "#include \"serve/page_files.h\"\n\nnamespace orvik_serve {\n\n")
string(APPEND out "const std::vector<PageFile>& PageFiles() {\n    static const std::vector<PageFile> files = {\n")
macro(embed file name type)
  file(READ ${PAGE_DIR}/${file} text)
  string(APPEND out "        {\"${name}\", \"${type}; charset=utf-8\", R\"orvik_page(${text})orvik_page\"},\n")
endmacro()
embed(index.html "" "text/html")
embed(map.js map.js "text/javascript")
embed(map.css map.css "text/css")
string(APPEND out "    };\n    return files;\n}\n\n}  // namespace orvik_serve\n")
file(WRITE ${OUTPUT}.new "${out}")
file(COPY_FILE ${OUTPUT}.new ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.new)
