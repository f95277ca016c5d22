// Texts of the export commands: marked for the catalogue and shown in the
// user's language when orvik runs with --lang.
#pragma once

#include <string>

#include "messages/translate.h"

// The translation of a marked text, as UTF-8 for printf.
std::string ExportText(const char* text);

struct Arguments;

// --scheme of the export commands (day when absent); false, with the reason
// printed, when it is not day, dusk or night.
bool ReadExportScheme(const Arguments& args, int* scheme);
