/*
 * Turns script text into a list of ScriptStep records without running anything. ReadScript loads a
 * file and passes its text to ParseScript, which cuts it into lines and words and hands each
 * non-empty line to ParseStep. Word counts and number ranges are tested here, and the first bad
 * line stops the parse. The error text grows on its way out: ParseStep says what is wrong,
 * ParseScript puts the line number in front, and ReadScript the path.
 */
#include "viewer/script_steps.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "toolkit/position_text.h"
#include "toolkit/ui_text.h"
#include "toolkit/command_line.h"
#include "toolkit/view_options.h"

namespace {

// The whole word must be a decimal number from low to high: "12px" fails because strtol stops at
// the p. An empty word needs its own test, since strtol then leaves end on the terminator as if
// all had been read. *out is written only on success.
bool ToInt(const std::string& word, int low, int high, int* out) {
    // strtol sets errno on overflow but never clears it, so an older error would otherwise be
    // taken for this word's.
    errno = 0;
    char* end = nullptr;
    const long v = std::strtol(word.c_str(), &end, 10);
    if (word.empty() || *end != '\0' || errno != 0 || v < low || v > high) return false;
    *out = static_cast<int>(v);
    return true;
}

// Needs at least one word in w. The kind and some arguments may already be in *s when false is
// returned, so the caller must drop a failed step.
bool ParseStep(const std::vector<std::string>& w, ScriptStep* s, std::string* what) {
    const std::string& verb = w[0];
    const size_t n = w.size();
    if (verb == "size") {
        s->kind = ScriptStep::kSize;
        if (n == 3 && ToInt(w[1], 1, 16384, &s->width) && ToInt(w[2], 1, 16384, &s->height)) return true;
        *what = UiUtf8("size takes W H (1 to 16384 pixels)");
    } else if (verb == "center") {
        s->kind = ScriptStep::kCenter;
        // Longitude may run past 180 either way, so a centre beyond the date line can be written
        // as it lies, such as 190. A NaN fails these comparisons.
        if (n == 3 && ParseNumberText(w[1], &s->a) && ParseNumberText(w[2], &s->b) && s->a >= -90 && s->a <= 90 &&
            s->b >= -540 && s->b <= 540)
            return true;
        *what = UiUtf8("center takes LAT LON in degrees");
    } else if (verb == "scale") {
        s->kind = ScriptStep::kScale;
        std::string text = n == 2 ? w[1] : "";
        // The "1:" is optional: "1:25000" and "25000" both give a = 25000.
        if (text.rfind("1:", 0) == 0) text = text.substr(2);
        if (n == 2 && ParseNumberText(text, &s->a) && s->a > 0) return true;
        *what = UiUtf8("scale takes 1:N");
    } else if (verb == "ppm") {
        s->kind = ScriptStep::kPPM;
        if (n == 2 && ParseNumberText(w[1], &s->a) && s->a > 0) return true;
        *what = UiUtf8("ppm takes a positive number of view pixels per metre");
    } else if (verb == "pan") {
        s->kind = ScriptStep::kPan;
        if (n == 3 && ToInt(w[1], -100000, 100000, &s->width) && ToInt(w[2], -100000, 100000, &s->height))
            return true;
        *what = UiUtf8("pan takes DX DY in view pixels");
    } else if (verb == "zoom") {
        // Holds for in and out; chart and native replace it with kinds of their own below.
        s->kind = ScriptStep::kZoom;
        if (n == 2 && (w[1] == "in" || w[1] == "out")) {
            s->in = w[1] == "in";
            return true;
        }
        if (n == 2 && w[1] == "chart") {
            s->kind = ScriptStep::kZoomChart;
            return true;
        }
        if (n == 2 && w[1] == "native") {
            s->kind = ScriptStep::kZoomNative;
            return true;
        }
        *what = UiUtf8("zoom takes in, out, chart or native");
    } else if (verb == "overlays") {
        s->kind = ScriptStep::kOverlays;
        if (n == 2 && (w[1] == "on" || w[1] == "off")) {
            s->in = w[1] == "on";
            return true;
        }
        *what = UiUtf8("overlays takes on or off");
    } else if (verb == "goto") {
        s->kind = ScriptStep::kGoto;
        // The position was split at its spaces, so its words are joined again with one space
        // between: "50 00.3 N 1 02.0 W" arrives as six words.
        for (size_t i = 1; i < n; i++) s->path += (i > 1 ? " " : "") + w[i];
        if (ParsePosition(s->path, &s->a, &s->b) && s->a >= -90 && s->a <= 90) return true;
        *what = UiUtf8("goto takes a position such as 50 00.3 N 1 02.0 W or 50.005 -1.033");
    } else if (verb == "measure") {
        s->kind = ScriptStep::kMeasure;
        if (n == 5 && ParseNumberText(w[1], &s->a) && ParseNumberText(w[2], &s->b) && ParseNumberText(w[3], &s->c) &&
            ParseNumberText(w[4], &s->d) && std::fabs(s->a) <= 90 && std::fabs(s->c) <= 90)
            return true;
        *what = UiUtf8("measure takes LAT1 LON1 LAT2 LON2");
    } else if (verb == "state") {
        s->kind = ScriptStep::kState;
        if (n == 1) return true;
        *what = UiUtf8("state takes nothing");
    } else if (verb == "scheme") {
        s->kind = ScriptStep::kScheme;
        // "rgb" and "0" are turned away before ParseScheme is asked about them.
        if (n == 2 && w[1] != "rgb" && w[1] != "0" && ParseScheme(w[1], &s->scheme)) return true;
        *what = UiUtf8("scheme takes day, dusk or night");
    } else if (verb == "screenshot") {
        s->kind = ScriptStep::kScreenshot;
        // A file name is a single word: one with a space in it gives three words and is refused.
        if (n == 2) {
            s->path = w[1];
            return true;
        }
        *what = UiUtf8("screenshot takes one FILE.png");
    } else if (verb == "window") {
        s->kind = ScriptStep::kWindowShot;
        if (n == 2) {
            s->path = w[1];
            return true;
        }
        *what = UiUtf8("window takes one FILE.png");
    } else if (verb == "wait") {
        s->kind = ScriptStep::kWait;
        if (n == 2) {
            s->path = w[1];
            return true;
        }
        *what = UiUtf8("wait takes one FILE");
    } else if (verb == "quit") {
        s->kind = ScriptStep::kQuit;
        if (n == 1) return true;
        *what = UiUtf8("quit takes nothing");
    } else {
        *what = UiUtf8("unknown step") + " " + verb;
    }
    // Reached only with *what set: each branch returns true earlier or leaves its message.
    return false;
}

}  // namespace

// Replaces what *steps held. On an error the steps before the bad line stay in it; an empty text
// gives no steps and succeeds.
bool ParseScript(const std::string& text, std::vector<ScriptStep>* steps, std::string* error) {
    std::istringstream in(text);
    std::string line;
    int number = 0;
    steps->clear();
    while (std::getline(in, line)) {
        // Counted before blank and comment lines are skipped, so that the number matches the file.
        number++;
        // The first # ends the line even inside a word: "window a#1.png" names the file "a".
        const size_t hash = line.find('#');
        if (hash != std::string::npos) line.erase(hash);
        // Reading by >> drops every kind of white space, the carriage return of a CRLF line
        // included.
        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string word; words >> word;) w.push_back(word);
        if (w.empty()) continue;
        // A fresh step for each line; goto appends to path and relies on it being empty.
        ScriptStep step;
        step.line = number;
        std::string what;
        if (!ParseStep(w, &step, &what)) {
            *error = std::to_string(number) + ": " + what;
            return false;
        }
        steps->push_back(step);
    }
    return true;
}

bool ReadScript(const std::string& path, std::vector<ScriptStep>* steps, std::string* error) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        *error = UiUtf8("cannot read") + " " + path;
        return false;
    }
    std::ostringstream text;
    // An empty file puts text in a failed state, but str() still gives an empty string, which
    // parses as a script without steps.
    text << file.rdbuf();
    if (!ParseScript(text.str(), steps, error)) {
        *error = path + ":" + *error;
        return false;
    }
    return true;
}
