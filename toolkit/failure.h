// How a command ends when it cannot do what it was asked: one line on
// standard error, "orvik: " and why, and the exit status that says what
// kind of failure it was.
#pragma once

#include <string>

enum ExitStatus {
    kExitOk = 0,
    kExitFailed = 1,       // a chart did not open, a file could not be written
    kExitMistake = 2,      // the command line, an impossible position or size
    kExitInterrupted = 130 // a scan ended by Ctrl-C
};

// Prints "orvik: LINE" and returns status, for `return Fail(...)`. The line
// goes through PrintableName: names in it are given as their bytes.
int Fail(int status, const std::string& line);

// A line on standard error that does not end the command: "orvik: note: ..."
// (the words "note:" in the user's language).
void Note(const std::string& line);

// A mistake on the command line: the line and the help to read,
// "orvik: LINE (see orvik COMMAND --help)"; exit status 2.
int Mistake(const std::string& line, const std::string& command);
