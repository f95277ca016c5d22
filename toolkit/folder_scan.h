// Finds chart files below a folder, as the host does when it builds its
// chart database, and names what it cannot look into rather than leaving it
// out: a folder it may not read, a link to nothing or a loop of links, and
// a pipe, device or socket under a chart's name. Links to folders are
// followed, each folder once: one that leads back to a folder above it is
// a loop and named as such.
#pragma once

#include <string>
#include <vector>

struct FoundFile {
    std::string path;     // the file system's bytes
    std::string failure;  // empty for a chart file; else why it cannot be one (the user's language)
};

// Every regular file below folder whose name matches mask ("*.CAP"; the
// match ignores case, since charts copied from other systems often come in
// lower case), and every failure, sorted by path.
std::vector<FoundFile> FindChartFiles(const std::string& folder, const std::string& mask);

bool IsDirectory(const std::string& path);
