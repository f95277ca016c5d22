#include "loader/export_text.h"

std::string ExportText(const char* text) { return std::string(OrvikTranslate(text).utf8_str()); }
