// An MBTiles 1.3 file (SQLite): the tiles table, the metadata table and
// every insert inside one transaction, with bound parameters only.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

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
    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_insert = nullptr;
    bool m_open_transaction = false;
};

}  // namespace orvik_export
