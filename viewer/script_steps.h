// The steps of a viewer script, one a line; "#" starts a comment.
// "wait FILE" keeps the window up until FILE exists, so that another program
// can look at it.
#pragma once

#include <string>
#include <vector>

struct ScriptStep {
    enum Kind {
        kSize, kCenter, kScale, kPPM, kPan, kZoom, kZoomChart, kScheme, kScreenshot, kWait, kQuit,
        kOverlays, kGoto, kMeasure, kState, kWindowShot, kZoomNative
    };
    Kind kind = kQuit;
    int line = 0;                 // 1-based line in the script file
    int width = 0, height = 0;    // size; pan: dx, dy in width, height
    double a = 0, b = 0;          // center: lat, lon; scale: N; ppm: P
    double c = 0, d = 0;          // measure: the second end's lat, lon
    bool in = false;              // zoom in; overlays on
    int scheme = 1;               // the host's scheme number
    std::string path;             // screenshot file; wait: the file waited for; goto: the position
};

// Parses the script text. On an error returns false with "LINE: what" in
// *error.
bool ParseScript(const std::string& text, std::vector<ScriptStep>* steps, std::string* error);

// Reads and parses a script file.
bool ReadScript(const std::string& path, std::vector<ScriptStep>* steps, std::string* error);
