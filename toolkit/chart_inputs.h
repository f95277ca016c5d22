// The charts a command is given: each value a chart file, or a folder
// searched below for the plug-in's chart files (its own search mask, in
// any letter case), as the host builds its chart database. The one place
// the commands turn their values into charts.
#pragma once

#include <string>
#include <vector>

#include "toolkit/command_context.h"
#include "toolkit/folder_scan.h"

// The plug-in's chart file mask ("*.CAP" when it gives none).
std::string ChartSearchMask(CommandContext& context);

// Every chart of the values in their order, each folder's charts sorted by
// path; what a folder scan cannot look into stands among them with its
// failure (FoundFile::failure not empty).
std::vector<FoundFile> ExpandChartInputs(CommandContext& context, const std::vector<std::string>& values);

// The paths of the files, failures too (for an output's check against its
// inputs).
std::vector<std::string> ChartPaths(const std::vector<FoundFile>& files);

// Whether any value is a folder.
bool AnyFolder(const std::vector<std::string>& values);
