// The plain colour of the canvas where no chart lies, one per colour scheme,
// dark enough at night not to spoil the eyes.
#pragma once

#include <wx/colour.h>

#include "tolvar_plugin.h"

inline wxColour NoChartColour(int scheme) {
    switch (scheme) {
        case PI_GLOBAL_COLOR_SCHEME_DUSK: return wxColour(72, 72, 80);
        case PI_GLOBAL_COLOR_SCHEME_NIGHT: return wxColour(24, 24, 28);
        default: return wxColour(200, 200, 208);
    }
}
