/*
 * Copies a translated text into a std::string as UTF-8 bytes.
 */
#include "toolkit/ui_text.h"

std::string UiUtf8(const char* utf8) { return std::string(UiText(utf8).utf8_str()); }
