// An MBTiles 1.3 file (SQLite): the tiles table, the metadata table, the
// charts table (chart_editions.h) and every insert inside a transaction,
// with bound parameters only.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "export/chart_editions.h"

struct sqlite3;
struct sqlite3_stmt;

namespace orvik_export {

class MbtilesFile {
public:
    MbtilesFile() = default;
    ~MbtilesFile();
    MbtilesFile(const MbtilesFile&) = delete;
    MbtilesFile& operator=(const MbtilesFile&) = delete;

    // Makes the tables in a new or empty file and begins the transaction.
    bool Create(const std::string& path, std::string* error);
    // Opens a file made before, to change in place (writable: with a
    // rollback journal and full syncs, so that a transaction cut short by a
    // signal or a failure leaves the file as it was; the next open rolls it
    // back) or to read. Refused when it is no MBTiles file.
    bool Open(const std::string& path, bool writable, std::string* error);
    // A transaction of its own (after Open); a tile added then replaces the
    // one at its place.
    bool Begin(std::string* error);
    // Removes the tiles of zoom in columns x_first .. x_last and rows
    // y_first .. y_last (counted from the north).
    bool DeleteTiles(int zoom, int x_first, int x_last, int y_first, int y_last, std::string* error);
    // Adds a tile as stored (TMS row), unless one is at its place: then
    // *same tells whether its bytes are these.
    bool AddStoredTile(int zoom, int x, int tms_row, const std::vector<uint8_t>& data, bool* added, bool* same,
                       std::string* error);
    // Every tile, as stored (TMS row), in zoom, column, row order; stops
    // when each returns false.
    bool ForEachTile(const std::function<bool(int zoom, int x, int tms_row, const std::vector<uint8_t>& data)>& each,
                     std::string* error);
    // The tile of zoom nearest (x, y) that exists (y counted from the
    // north); false when the zoom has none.
    bool NearestTile(int zoom, int x, int y, int* tile_x, int* tile_y, std::string* error);
    bool ReadMetadata(std::map<std::string, std::string>* entries, std::string* error);
    // The charts table: false with an empty list when the file has none.
    bool HasCharts();
    bool ReadCharts(std::vector<ChartRecord>* charts, std::string* error);
    // Adds or replaces the chart of its number.
    bool PutChart(const ChartRecord& chart, std::string* error);
    // y counted from the north, as the tile arithmetic counts it; stored as
    // the MBTiles (TMS) row.
    bool AddTile(int zoom, int x, int y, const std::vector<uint8_t>& data, std::string* error);
    bool SetMetadata(const std::vector<std::pair<std::string, std::string>>& entries, std::string* error);
    // Commits. Without it the destructor rolls back and the file stays empty.
    bool Commit(std::string* error);
    // Closes the file after Commit, so that every byte is written before
    // the file is put in place.
    bool Close(std::string* error);

private:
    bool Exec(const char* sql, std::string* error);
    bool Prepare(const char* sql, sqlite3_stmt** statement, std::string* error);
    bool Fail(std::string* error);
    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_insert = nullptr;
    sqlite3_stmt* m_add_stored = nullptr;  // AddStoredTile's, kept for the run
    bool m_open_transaction = false;
};

}  // namespace orvik_export
