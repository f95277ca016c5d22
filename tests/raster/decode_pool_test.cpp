// The decoding pool on its own: every task of a run runs once, on a worker
// number the pool gave out, and the run returns only when all have; the
// process's pool exists only while a holder does.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <vector>

#include "raster/decode_pool.h"
#include "raster/decode_threads.h"
#include "raster/task_split.h"

namespace {

TEST(DecodePool, EveryTaskRunsOnceBeforeTheRunReturns) {
    for (int threads : {1, 2, 5}) {
        DecodePool pool(threads);
        ASSERT_EQ(pool.Threads(), threads);
        // Runs after one another reuse the same workers; sizes below, at and
        // far above the thread count.
        for (int tasks : {0, 1, 3, 5, 64, 1000, 7}) {
            SCOPED_TRACE(::testing::Message() << threads << " threads, " << tasks << " tasks");
            std::vector<std::atomic<int>> runs(static_cast<size_t>(tasks));
            std::atomic<int> bad_worker{0};
            pool.Run(tasks, [&](int worker, int task) {
                if (worker < 0 || worker >= threads) bad_worker++;
                runs[static_cast<size_t>(task)]++;
            });
            for (int i = 0; i < tasks; i++) ASSERT_EQ(runs[static_cast<size_t>(i)].load(), 1) << i;
            EXPECT_EQ(bad_worker.load(), 0);
        }
    }
}

TEST(DecodePool, TasksOfOneRunShareTheWorkers) {
    DecodePool pool(4);
    // Each task waits until another has started, so the run cannot finish
    // on one thread alone.
    std::atomic<int> started{0};
    std::vector<std::atomic<int>> by_worker(4);
    pool.Run(2, [&](int worker, int) {
        by_worker[static_cast<size_t>(worker)]++;
        started++;
        while (started.load() < 2) {
        }
    });
    int workers_used = 0;
    for (auto& n : by_worker) workers_used += n.load() > 0;
    EXPECT_EQ(workers_used, 2);
}

TEST(DecodeThreads, ThePoolLivesAsLongAsItsHolder) {
    EXPECT_EQ(DecodeThreads::Pool(1 << 30), nullptr);  // no holder: the caller decodes alone
    {
        const DecodeThreads single(1, 0);
        EXPECT_EQ(DecodeThreads::Pool(1 << 30), nullptr);
    }
    {
        const DecodeThreads holder(3, 1000);
        EXPECT_EQ(DecodeThreads::Pool(999), nullptr);  // too small to share out
        DecodePool* pool = DecodeThreads::Pool(1000);
        ASSERT_NE(pool, nullptr);
        EXPECT_EQ(pool->Threads(), 3);
        EXPECT_EQ(DecodeThreads::Pool(5000), pool);  // started once
    }
    EXPECT_EQ(DecodeThreads::Pool(1 << 30), nullptr);
}

// Every item in exactly one task, in order; as many tasks a thread where
// the items allow, the sizes at most one apart; no task below its minimum.
TEST(TaskSplit, CoversEveryItemInEvenTasks) {
    struct Case {
        size_t count;
        int threads;
        size_t min_per_task;
        int tasks;
    };
    const Case cases[] = {
        {1080, 8, 1, 32}, {1080, 3, 1, 12}, {7, 8, 1, 7}, {1, 8, 1, 1},
        {0, 8, 1, 1},     {100, 8, 4, 25},  {3, 8, 4, 1}, {1000, 1, 1000, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << " items, " << c.threads << " threads, min " << c.min_per_task);
        const TaskSplit split(c.count, c.threads, c.min_per_task);
        EXPECT_EQ(split.Tasks(), c.tasks);
        EXPECT_EQ(split.Begin(0), 0u);
        EXPECT_EQ(split.End(split.Tasks() - 1), c.count);
        size_t smallest = c.count, largest = 0;
        for (int t = 0; t < split.Tasks(); t++) {
            if (t > 0) {
                EXPECT_EQ(split.Begin(t), split.End(t - 1));
            }
            const size_t size = split.End(t) - split.Begin(t);
            smallest = std::min(smallest, size);
            largest = std::max(largest, size);
        }
        EXPECT_LE(largest - smallest, 1u);
        if (c.count >= c.min_per_task) {
            EXPECT_GE(smallest, c.min_per_task);
        }
    }
}

}  // namespace
