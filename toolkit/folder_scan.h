// Finds chart files below a folder, as the host does when it builds its
// chart database.
#pragma once

#include <string>
#include <vector>

// Every regular file below folder whose name matches mask ("*.CAP"); the
// match ignores case, since charts copied from other systems often come in
// lower case. Sorted by path.
std::vector<std::string> FindChartFiles(const std::string& folder, const std::string& mask);

bool IsDirectory(const std::string& path);
