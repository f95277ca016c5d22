// Runs a program and prints its peak resident memory (ru_maxrss, KiB) and
// exit status on standard output, "PEAK_KIB STATUS"; the program's own
// standard output goes to standard error.
//   orvik_peak_rss PROGRAM [ARGUMENT ...]
// A process starts with the high-water mark of the memory it was forked
// from, so the caller (a large test process) starts this small one, which
// forks the program from itself.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: orvik_peak_rss PROGRAM [ARGUMENT ...]\n");
        return 2;
    }
    std::fflush(stdout);
    const pid_t child = fork();
    if (child < 0) return 1;
    if (child == 0) {
        dup2(2, 1);
        execv(argv[1], argv + 1);
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) != child) return 1;
    std::printf("%ld %d\n", usage.ru_maxrss, WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    return 0;
}
