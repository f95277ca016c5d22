/*
 * Picks the first readable sample chart, beside the program or under share; if neither is
 * readable, the path beside the program is still returned.
 */
#include <unistd.h>

#include "toolkit/command_context.h"
#include "toolkit/program_directory.h"

std::string DefaultSampleChart() {
    const std::string dir = ProgramDirectory();
    for (const std::string& candidate : {dir + "/samples/sample.CAP", dir + "/../share/orvik/sample.CAP"}) {
        if (access(candidate.c_str(), R_OK) == 0) return candidate;
    }
    return dir + "/samples/sample.CAP";
}
