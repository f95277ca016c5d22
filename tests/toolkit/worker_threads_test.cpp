// The commands' thread count: ORVIK_THREADS, else the CPUs the process may
// use (as taskset or a container's cpuset sets them), never the machine's.
#include "toolkit/worker_threads.h"

#include <sched.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

namespace {

// Checks the rule for the thread count directly through CountFor, then in a real process. For the
// latter, CountUnderTaskset starts this same test program again with its CPUs restricted, and the
// disabled test prints the count ForCommand gives there.
TEST(WorkerThreadsTest, TheSettingWinsWhenItIsAWholeNumberFromOne) {
    struct Case {
        const char* setting;
        int cpus, expected;
    } cases[] = {
        {nullptr, 4, 4}, {"3", 4, 3},   {"1", 15, 1},     {"0", 4, 4},   {"-2", 4, 4},
        {"2x", 4, 4},    {"", 6, 6},    {"999", 4, 64},   {nullptr, 0, 1}, {nullptr, 200, 64},
        {"99999999999999999999", 4, 4},
    };
    // Results stay between 1 and 64: "999" and 200 CPUs both give 64, and 0 CPUs gives 1. The
    // twenty-digit setting is too large for a 64-bit integer and counts as unusable, so it falls
    // back to the 4 CPUs instead of being cut to 64.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting ? c.setting : "(unset)");
        EXPECT_EQ(WorkerThreads::CountFor(c.setting, c.cpus), c.expected);
    }
}

// Prints what the command would use; run by the next test under taskset.
TEST(WorkerThreadsTest, DISABLED_PrintCount) { std::printf("for-command=%d\n", WorkerThreads::ForCommand()); }

int CountUnderTaskset(const std::string& cpus, const char* setting) {
    // A setting inherited from the caller's environment would override the CPU count, so it is
    // removed when none is wanted.
    std::string command = setting ? std::string("ORVIK_THREADS=") + setting + " " : std::string("env -u ORVIK_THREADS ");
    // The process number is filled in here because /proc/self would mean taskset itself by the
    // time it is resolved.
    command += "taskset -c " + cpus + " /proc/" + std::to_string(getpid()) +
               "/exe --gtest_also_run_disabled_tests --gtest_filter=WorkerThreadsTest.DISABLED_PrintCount";
    FILE* p = popen(command.c_str(), "r");
    if (!p) return -1;
    char line[256];
    int count = -1;
    while (std::fgets(line, sizeof line, p))
        if (std::sscanf(line, "for-command=%d", &count) == 1) break;
    // Reads the child's remaining output, so that it does not write into a closed pipe.
    while (std::fgets(line, sizeof line, p)) {
    }
    pclose(p);
    return count;
}

TEST(WorkerThreadsTest, TasksetBoundsTheCountAndTheSettingOverridesIt) {
    if (std::system("taskset -V >/dev/null 2>&1") != 0) GTEST_SKIP() << "no taskset";
    cpu_set_t set;
    CPU_ZERO(&set);
    // The CPUs are picked from those this process may use, as taskset could not bind the child to
    // one outside a container's set.
    ASSERT_EQ(sched_getaffinity(0, sizeof set, &set), 0);
    std::string first, two;
    int found = 0;
    for (int cpu = 0; cpu < CPU_SETSIZE && found < 2; cpu++)
        if (CPU_ISSET(cpu, &set)) {
            (found == 0 ? first : two) = std::to_string(cpu);
            found++;
        }
    EXPECT_EQ(CountUnderTaskset(first, nullptr), 1);
    EXPECT_EQ(CountUnderTaskset(first, "3"), 3);
    EXPECT_EQ(CountUnderTaskset(first, "none"), 1);
    // With a single CPU available there is no pair to test.
    if (found == 2) {
        EXPECT_EQ(CountUnderTaskset(first + "," + two, nullptr), 2);
    }
}

}  // namespace
