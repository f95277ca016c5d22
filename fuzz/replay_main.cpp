// Runs a fuzz target over files instead of under the fuzzer, so that the
// regression files and corpora replay in ordinary and sanitizer builds and
// in the tests. Folders are read one level deep.
//   REPLAY [--rss] [--rss-limit-mb N] FILE|FOLDER ...
// With --rss each file runs in a child process and the largest peak
// resident memory of a child is reported with its file; with
// --rss-limit-mb a child whose peak exceeds N MiB fails the replay, as it
// fails a fuzzing run.
#include <dirent.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

bool ReadFile(const std::string& path, std::vector<uint8_t>* bytes) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    bytes->clear();
    uint8_t buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes->insert(bytes->end(), buffer, buffer + n);
    std::fclose(f);
    return true;
}

void Collect(const std::string& path, std::vector<std::string>* files) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return;
    if (!S_ISDIR(st.st_mode)) {
        files->push_back(path);
        return;
    }
    DIR* dir = opendir(path.c_str());
    if (!dir) return;
    while (dirent* entry = readdir(dir)) {
        if (entry->d_name[0] == '.') continue;
        const std::string child = path + "/" + entry->d_name;
        if (stat(child.c_str(), &st) == 0 && S_ISREG(st.st_mode)) files->push_back(child);
    }
    closedir(dir);
}

}  // namespace

int main(int argc, char** argv) {
    bool measure = false;
    long limit_kb = 0;
    std::vector<std::string> files;
    for (int i = 1; i < argc; i++) {
        if (std::strcmp(argv[i], "--rss") == 0) {
            measure = true;
        } else if (std::strcmp(argv[i], "--rss-limit-mb") == 0 && i + 1 < argc) {
            measure = true;
            limit_kb = std::atol(argv[++i]) * 1024;
        } else {
            Collect(argv[i], &files);
        }
    }
    std::sort(files.begin(), files.end());
    LLVMFuzzerInitialize(&argc, &argv);
    long worst_kb = 0;
    std::string worst_file;
    std::vector<uint8_t> bytes;
    for (const std::string& file : files) {
        if (!ReadFile(file, &bytes)) {
            std::fprintf(stderr, "cannot read %s\n", file.c_str());
            return 1;
        }
        if (!measure) {
            LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
            continue;
        }
        const pid_t child = fork();
        if (child == 0) {
            LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
            _exit(0);
        }
        int status = 0;
        rusage usage{};
        if (child < 0 || wait4(child, &status, 0, &usage) < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            std::fprintf(stderr, "%s: the target failed\n", file.c_str());
            return 1;
        }
        if (limit_kb > 0 && usage.ru_maxrss > limit_kb) {
            std::fprintf(stderr, "%s: peak resident memory %ld kB, above the limit of %ld kB\n", file.c_str(),
                         usage.ru_maxrss, limit_kb);
            return 1;
        }
        if (usage.ru_maxrss > worst_kb) {
            worst_kb = usage.ru_maxrss;
            worst_file = file;
        }
    }
    std::printf("%zu files replayed\n", files.size());
    if (measure) std::printf("largest peak resident memory: %ld kB (%s)\n", worst_kb, worst_file.c_str());
    return 0;
}
