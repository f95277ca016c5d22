/*
 * Finds the running program's folder from the Linux /proc/self/exe link, or gives "." when the
 * link cannot be read.
 */
#include "toolkit/program_directory.h"

#include <unistd.h>

#include <climits>

std::string ProgramDirectory() {
    char buffer[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0) return ".";
    // readlink writes no terminating null, so the length must be passed.
    const std::string exe(buffer, static_cast<size_t>(n));
    const size_t slash = exe.rfind('/');
    return slash == std::string::npos ? "." : exe.substr(0, slash);
}
