// Lines decoded ahead of a call on the decoding threads. The calling thread
// claims every row first, so the cache's bookkeeping stays on one thread;
// the workers only read bytes by position and decode them into the rows
// they were handed.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <new>

#include "raster/chart_raster.h"
#include "raster/task_split.h"
#include "raster/decode_pool.h"
#include "raster/decode_threads.h"
#include "raster/run_decoder.h"

namespace {

// Lines a task decodes: enough to keep the hand-off cheap, few enough to
// share a call's lines out evenly.
constexpr size_t kMinLinesPerTask = 4;

}  // namespace

void ChartRaster::DecodeLinesAhead(const std::vector<int>& lines) {
    if (!m_use_line_cache || !m_line_cache.Exists() || m_index.IsEmpty() || !m_file || m_width <= 0) return;
    size_t missing = 0;
    for (int y : lines)
        if (y >= 0 && y < m_height && !m_line_cache.IsKept(y)) missing++;
    if (missing == 0) return;
    DecodePool* pool = DecodeThreads::Pool(static_cast<long long>(missing) * m_width);
    if (!pool) return;

    // Rows claimed in the order the call asks for the lines, while there is
    // room: no kept line is released here, so the call's own requests then
    // find the same table it would have built.
    std::vector<int> claimed;
    std::vector<unsigned char*> rows;
    claimed.reserve(missing);
    rows.reserve(missing);
    for (int y : lines) {
        if (y < 0 || y >= m_height || m_line_cache.IsKept(y)) continue;
        if (!claimed.empty() && y <= claimed.back()) {
            if (y == claimed.back()) continue;  // asked for again: claimed already
            break;  // out of order: the call reads the rest itself
        }
        if (!m_line_cache.HasRoom()) break;
        unsigned char* row = m_line_cache.Claim(y);
        if (!row) break;
        claimed.push_back(y);
        rows.push_back(row);
    }
    if (claimed.empty()) return;

    const int threads = pool->Threads();
    if (m_worker_readers.size() < static_cast<size_t>(threads - 1)) m_worker_readers.resize(static_cast<size_t>(threads - 1));
    const TaskSplit split(claimed.size(), threads, kMinLinesPerTask);
    // The first line, in the call's order, that could not be read.
    std::atomic<size_t> first_failure{claimed.size()};
    const RasterFile& file = *m_file;
    pool->Run(split.Tasks(), [&](int worker, int task) {
        LineReader& reader = worker == 0 ? m_reader : m_worker_readers[static_cast<size_t>(worker - 1)];
        const size_t begin = split.Begin(task);
        const size_t end = split.End(task);
        bool prepared = reader.BufferSize() >= 4 * m_width || reader.Prepare(m_width);
        for (size_t i = begin; i < end; i++) {
            int64_t stored = 0;
            if (!prepared || !reader.Read(file, m_index, claimed[i], &stored)) {
                size_t seen = first_failure.load(std::memory_order_relaxed);
                while (i < seen && !first_failure.compare_exchange_weak(seen, i, std::memory_order_relaxed)) {
                }
                break;
            }
            DecodeStoredLine(reader.Bytes(), reader.Bytes() + stored, m_depth, rows[i], m_width);
        }
    });

    // From the first failure on, the call reads the lines itself, as it
    // would have: it stops, counts or retries exactly as without threads.
    const size_t failed = first_failure.load();
    for (size_t i = 0; i < claimed.size(); i++) {
        if (i < failed) {
            m_line_cache.MarkKept(claimed[i]);
            m_lines_decoded_ahead++;
        } else
            m_line_cache.Unclaim(claimed[i]);
    }
}

bool ChartRaster::KeepsAll(const std::vector<int>& lines) const {
    if (!m_use_line_cache || !m_line_cache.Exists() || m_index.IsEmpty() || !m_file) return false;
    for (int y : lines)
        if (y < 0 || y >= m_height || !m_line_cache.IsKept(y)) return false;
    return true;
}

std::vector<const unsigned char*> ChartRaster::UseKeptLines(const std::vector<int>& lines) {
    std::vector<const unsigned char*> kept;
    try {
        kept.assign(static_cast<size_t>(m_height), nullptr);
    } catch (const std::bad_alloc&) {
        return kept;
    }
    for (int y : lines) kept[static_cast<size_t>(y)] = m_line_cache.Find(y);
    return kept;
}
