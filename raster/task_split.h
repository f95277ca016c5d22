// Consecutive items shared out as tasks of nearly equal size for the
// decoding threads: a few tasks a thread, so that a thread held up is
// evened out by the others, and as many for each thread, so that no thread
// is left with one task more than the rest at the end.
#pragma once

#include <algorithm>
#include <cstddef>

class TaskSplit {
public:
    static constexpr int kTasksPerThread = 4;

    // count items for threads threads, at least min_per_task items a task
    // where there are that many.
    TaskSplit(size_t count, int threads, size_t min_per_task = 1)
        : m_count(count),
          m_tasks(static_cast<int>(std::max<size_t>(
              1, std::min<size_t>(static_cast<size_t>(std::max(threads, 1)) * kTasksPerThread,
                                  count / std::max<size_t>(min_per_task, 1))))) {}

    int Tasks() const { return m_tasks; }
    // Items [Begin(task), End(task)).
    size_t Begin(int task) const { return m_count * static_cast<size_t>(task) / static_cast<size_t>(m_tasks); }
    size_t End(int task) const { return Begin(task + 1); }

private:
    size_t m_count;
    int m_tasks;
};
