/*
 * Turns the values of a command into a flat list of chart files, keeping their order: plain paths
 * pass through and folders are replaced by what a scan with the plug-in's mask finds.
 */
#include "toolkit/chart_inputs.h"

#include "toolkit/chart_open.h"
#include "toolkit/file_names.h"

std::string ChartSearchMask(CommandContext& context) {
    // The probe is never opened; it exists to be asked for its mask and is deleted on return.
    ChartHandle probe(context.loader.CreateChart());
    return probe ? PathToBytes(probe->GetFileSearchMask()) : std::string("*.CAP");
}

std::vector<FoundFile> ExpandChartInputs(CommandContext& context, const std::vector<std::string>& values) {
    std::vector<FoundFile> files;
    std::string mask;
    for (const std::string& value : values) {
        if (!IsDirectory(value)) {
            files.push_back({value, ""});
            continue;
        }
        // Asked for at the first folder and then reused, so a list of plain files creates no chart
        // object.
        if (mask.empty()) mask = ChartSearchMask(context);
        const std::vector<FoundFile> found = FindChartFiles(value, mask);
        files.insert(files.end(), found.begin(), found.end());
    }
    return files;
}

bool AnyFolder(const std::vector<std::string>& values) {
    for (const std::string& value : values)
        if (IsDirectory(value)) return true;
    return false;
}

std::vector<std::string> ChartPaths(const std::vector<FoundFile>& files) {
    std::vector<std::string> paths;
    for (const FoundFile& f : files) paths.push_back(f.path);
    return paths;
}
