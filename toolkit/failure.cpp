#include "toolkit/failure.h"

#include <cstdio>

#include "toolkit/file_names.h"
#include "toolkit/ui_text.h"

int Fail(int status, const std::string& line) {
    std::fflush(stdout);
    // Names in the line are shown as every name is: escaped, on one line.
    std::fputs(("orvik: " + PrintableName(line) + "\n").c_str(), stderr);
    return status;
}

int Mistake(const std::string& line, const std::string& command) {
    const std::string help = command.empty() ? "orvik --help" : "orvik " + command + " --help";
    return Fail(kExitMistake, line + " (" + UiUtf8("see") + " " + help + ")");
}

void Note(const std::string& line) {
    std::fflush(stdout);
    std::fputs(("orvik: " + UiUtf8("note:") + " " + PrintableName(line) + "\n").c_str(), stderr);
}
