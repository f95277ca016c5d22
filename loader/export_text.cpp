/*
 * Looks up message translations as UTF-8 for printf and reads the --scheme option, setting day
 * first so that a missing option still leaves a scheme.
 */
#include "loader/export_text.h"

#include <cstdio>

#include "loader/arguments.h"
#include "loader/view_options.h"

std::string ExportText(const char* text) { return std::string(OrvikTranslate(text).utf8_str()); }

bool ReadExportScheme(const Arguments& args, int* scheme) {
    *scheme = PI_GLOBAL_COLOR_SCHEME_DAY;
    if (args.Has("--scheme") && !ParseScheme(args.Get("--scheme"), scheme)) {
        std::fprintf(stderr, "orvik: %s\n", ExportText(ORVIK_TEXT("--scheme takes day, dusk or night")).c_str());
        return false;
    }
    return true;
}
