#include "export/mbtiles_file.h"

#include "toolkit/ui_text.h"

#include <sqlite3.h>

#include <algorithm>
#include <memory>

#include "export/web_mercator.h"

namespace orvik_export {

MbtilesFile::~MbtilesFile() {
    if (m_insert) sqlite3_finalize(m_insert);
    if (m_add_stored) sqlite3_finalize(m_add_stored);
    if (m_db) {
        if (m_open_transaction) sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(m_db);
    }
}

bool MbtilesFile::Exec(const char* sql, std::string* error) {
    char* message = nullptr;
    if (sqlite3_exec(m_db, sql, nullptr, nullptr, &message) != SQLITE_OK) {
        *error = std::string("SQLite: ") + (message ? message : "error");
        sqlite3_free(message);
        return false;
    }
    return true;
}

bool MbtilesFile::Create(const std::string& path, std::string* error) {
    // Nothing is removed here: the caller hands a new (empty) file, the
    // temporary file of its output. Without a journal no second file is
    // made beside it; a failed run removes the temporary file whole.
    if (sqlite3_open_v2(path.c_str(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        *error = m_db ? std::string(sqlite3_errmsg(m_db)) : UiUtf8("SQLite cannot start");
        return false;
    }
    if (!Exec("PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF;"
              "CREATE TABLE metadata (name TEXT, value TEXT);"
              "CREATE TABLE tiles (zoom_level INTEGER, tile_column INTEGER, tile_row INTEGER, tile_data BLOB);"
              "CREATE UNIQUE INDEX tile_index ON tiles (zoom_level, tile_column, tile_row);"
              "CREATE UNIQUE INDEX name ON metadata (name);"
              "CREATE TABLE orvik_charts (number TEXT PRIMARY KEY, name TEXT, edition TEXT, source_edition TEXT,"
              " scale INTEGER, path TEXT, west REAL, south REAL, east REAL, north REAL, coverage TEXT,"
              " copyright TEXT);",
              error))
        return false;
    if (!Exec("BEGIN", error)) return false;
    m_open_transaction = true;
    if (sqlite3_prepare_v2(m_db, "INSERT INTO tiles (zoom_level, tile_column, tile_row, tile_data) VALUES (?, ?, ?, ?)",
                           -1, &m_insert, nullptr) != SQLITE_OK) {
        *error = std::string("SQLite: ") + sqlite3_errmsg(m_db);
        return false;
    }
    return true;
}

bool MbtilesFile::Fail(std::string* error) {
    *error = std::string("SQLite: ") + sqlite3_errmsg(m_db);
    return false;
}

bool MbtilesFile::Prepare(const char* sql, sqlite3_stmt** statement, std::string* error) {
    if (sqlite3_prepare_v2(m_db, sql, -1, statement, nullptr) != SQLITE_OK) return Fail(error);
    return true;
}

namespace {

struct Finalize {
    void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using Statement = std::unique_ptr<sqlite3_stmt, Finalize>;

std::string Text(sqlite3_stmt* s, int column) {
    const unsigned char* text = sqlite3_column_text(s, column);
    return text ? reinterpret_cast<const char*>(text) : "";
}

}  // namespace

bool MbtilesFile::Open(const std::string& path, bool writable, std::string* error) {
    const int flags = writable ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY;
    if (sqlite3_open_v2(path.c_str(), &m_db, flags, nullptr) != SQLITE_OK) {
        *error = "cannot open " + path + ": " + (m_db ? sqlite3_errmsg(m_db) : "SQLite cannot start");
        return false;
    }
    // The file was written without a journal; changes in place keep one.
    if (writable && !Exec("PRAGMA journal_mode=DELETE; PRAGMA synchronous=FULL;", error)) return false;
    sqlite3_stmt* raw = nullptr;
    if (!Prepare("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name IN ('tiles', 'metadata')", &raw,
                 error)) {
        *error = path + ": " + *error;
        return false;
    }
    Statement tables(raw);
    if (sqlite3_step(raw) != SQLITE_ROW || sqlite3_column_int(raw, 0) != 2) {
        *error = path + ": no MBTiles file (no tiles and metadata tables)";
        return false;
    }
    return true;
}

bool MbtilesFile::Begin(std::string* error) {
    if (m_insert) sqlite3_finalize(m_insert);
    m_insert = nullptr;
    if (!Exec("BEGIN IMMEDIATE", error)) return false;
    m_open_transaction = true;
    return Prepare("INSERT OR REPLACE INTO tiles (zoom_level, tile_column, tile_row, tile_data) VALUES (?, ?, ?, ?)",
                   &m_insert, error);
}

bool MbtilesFile::DeleteTiles(int zoom, int x_first, int x_last, int y_first, int y_last, std::string* error) {
    sqlite3_stmt* raw = nullptr;
    if (!Prepare("DELETE FROM tiles WHERE zoom_level = ? AND tile_column BETWEEN ? AND ? AND tile_row BETWEEN ? AND ?",
                 &raw, error))
        return false;
    Statement statement(raw);
    sqlite3_bind_int(raw, 1, zoom);
    sqlite3_bind_int(raw, 2, x_first);
    sqlite3_bind_int(raw, 3, x_last);
    sqlite3_bind_int(raw, 4, TmsRow(y_last, zoom));
    sqlite3_bind_int(raw, 5, TmsRow(y_first, zoom));
    if (sqlite3_step(raw) != SQLITE_DONE) return Fail(error);
    return true;
}

bool MbtilesFile::AddStoredTile(int zoom, int x, int tms_row, const std::vector<uint8_t>& data, bool* added,
                                bool* same, std::string* error) {
    if (!m_add_stored && !Prepare("INSERT INTO tiles (zoom_level, tile_column, tile_row, tile_data) VALUES (?, ?, ?, ?) "
                                  "ON CONFLICT (zoom_level, tile_column, tile_row) DO NOTHING",
                                  &m_add_stored, error))
        return false;
    sqlite3_stmt* raw = m_add_stored;
    sqlite3_reset(raw);
    sqlite3_bind_int(raw, 1, zoom);
    sqlite3_bind_int(raw, 2, x);
    sqlite3_bind_int(raw, 3, tms_row);
    sqlite3_bind_blob(raw, 4, data.data(), static_cast<int>(data.size()), SQLITE_STATIC);
    const int step = sqlite3_step(raw);
    sqlite3_reset(raw);  // lets go of the blob it was bound to
    if (step != SQLITE_DONE) return Fail(error);
    *added = sqlite3_changes(m_db) == 1;
    *same = false;
    if (*added) return true;
    if (!Prepare("SELECT tile_data FROM tiles WHERE zoom_level = ? AND tile_column = ? AND tile_row = ?", &raw, error))
        return false;
    Statement select(raw);
    sqlite3_bind_int(raw, 1, zoom);
    sqlite3_bind_int(raw, 2, x);
    sqlite3_bind_int(raw, 3, tms_row);
    if (sqlite3_step(raw) != SQLITE_ROW) return Fail(error);
    const auto* bytes = static_cast<const uint8_t*>(sqlite3_column_blob(raw, 0));
    const size_t size = static_cast<size_t>(sqlite3_column_bytes(raw, 0));
    *same = size == data.size() && (size == 0 || std::equal(data.begin(), data.end(), bytes));
    return true;
}

bool MbtilesFile::ForEachTile(
    const std::function<bool(int zoom, int x, int tms_row, const std::vector<uint8_t>& data)>& each,
    std::string* error) {
    sqlite3_stmt* raw = nullptr;
    if (!Prepare("SELECT zoom_level, tile_column, tile_row, tile_data FROM tiles ORDER BY 1, 2, 3", &raw, error))
        return false;
    Statement select(raw);
    std::vector<uint8_t> data;
    int step = 0;
    while ((step = sqlite3_step(raw)) == SQLITE_ROW) {
        const auto* bytes = static_cast<const uint8_t*>(sqlite3_column_blob(raw, 3));
        data.assign(bytes, bytes + sqlite3_column_bytes(raw, 3));
        if (!each(sqlite3_column_int(raw, 0), sqlite3_column_int(raw, 1), sqlite3_column_int(raw, 2), data)) return true;
    }
    if (step != SQLITE_DONE) return Fail(error);
    return true;
}

bool MbtilesFile::NearestTile(int zoom, int x, int y, int* tile_x, int* tile_y, std::string* error) {
    sqlite3_stmt* raw = nullptr;
    if (!Prepare("SELECT tile_column, tile_row FROM tiles WHERE zoom_level = ? "
                 "ORDER BY abs(tile_column - ?) + abs(tile_row - ?), tile_column, tile_row LIMIT 1",
                 &raw, error))
        return false;
    Statement select(raw);
    sqlite3_bind_int(raw, 1, zoom);
    sqlite3_bind_int(raw, 2, x);
    sqlite3_bind_int(raw, 3, TmsRow(y, zoom));
    if (sqlite3_step(raw) != SQLITE_ROW) return false;
    *tile_x = sqlite3_column_int(raw, 0);
    *tile_y = TmsRow(sqlite3_column_int(raw, 1), zoom);
    return true;
}

bool MbtilesFile::ReadMetadata(std::map<std::string, std::string>* entries, std::string* error) {
    sqlite3_stmt* raw = nullptr;
    if (!Prepare("SELECT name, value FROM metadata", &raw, error)) return false;
    Statement select(raw);
    int step = 0;
    while ((step = sqlite3_step(raw)) == SQLITE_ROW) (*entries)[Text(raw, 0)] = Text(raw, 1);
    if (step != SQLITE_DONE) return Fail(error);
    return true;
}

bool MbtilesFile::HasCharts() {
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(m_db, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'orvik_charts'", -1, &raw,
                           nullptr) != SQLITE_OK)
        return false;
    Statement select(raw);
    return sqlite3_step(raw) == SQLITE_ROW;
}

bool MbtilesFile::ReadCharts(std::vector<ChartRecord>* charts, std::string* error) {
    charts->clear();
    if (!HasCharts()) return false;
    sqlite3_stmt* raw = nullptr;
    if (!Prepare("SELECT number, name, edition, source_edition, scale, path, west, south, east, north, coverage, "
                 "copyright FROM orvik_charts ORDER BY scale, number",
                 &raw, error))
        return false;
    Statement select(raw);
    int step = 0;
    while ((step = sqlite3_step(raw)) == SQLITE_ROW) {
        ChartRecord c;
        c.number = Text(raw, 0);
        c.name = Text(raw, 1);
        c.edition = Text(raw, 2);
        c.source_edition = Text(raw, 3);
        c.scale = sqlite3_column_int(raw, 4);
        c.path = Text(raw, 5);
        c.west = sqlite3_column_double(raw, 6);
        c.south = sqlite3_column_double(raw, 7);
        c.east = sqlite3_column_double(raw, 8);
        c.north = sqlite3_column_double(raw, 9);
        c.coverage = Text(raw, 10);
        c.copyright = Text(raw, 11);
        charts->push_back(std::move(c));
    }
    if (step != SQLITE_DONE) return Fail(error);
    return true;
}

bool MbtilesFile::PutChart(const ChartRecord& c, std::string* error) {
    sqlite3_stmt* raw = nullptr;
    if (!Prepare("INSERT OR REPLACE INTO orvik_charts (number, name, edition, source_edition, scale, path, west, south, "
                 "east, north, coverage, copyright) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                 &raw, error))
        return false;
    Statement insert(raw);
    const std::string* texts[] = {&c.number, &c.name, &c.edition, &c.source_edition};
    for (int i = 0; i < 4; i++) sqlite3_bind_text(raw, i + 1, texts[i]->c_str(), -1, SQLITE_STATIC);
    sqlite3_bind_int(raw, 5, c.scale);
    sqlite3_bind_text(raw, 6, c.path.c_str(), -1, SQLITE_STATIC);
    sqlite3_bind_double(raw, 7, c.west);
    sqlite3_bind_double(raw, 8, c.south);
    sqlite3_bind_double(raw, 9, c.east);
    sqlite3_bind_double(raw, 10, c.north);
    sqlite3_bind_text(raw, 11, c.coverage.c_str(), -1, SQLITE_STATIC);
    sqlite3_bind_text(raw, 12, c.copyright.c_str(), -1, SQLITE_STATIC);
    if (sqlite3_step(raw) != SQLITE_DONE) return Fail(error);
    return true;
}

bool MbtilesFile::AddTile(int zoom, int x, int y, const std::vector<uint8_t>& data, std::string* error) {
    sqlite3_reset(m_insert);
    sqlite3_bind_int(m_insert, 1, zoom);
    sqlite3_bind_int(m_insert, 2, x);
    sqlite3_bind_int(m_insert, 3, TmsRow(y, zoom));
    sqlite3_bind_blob(m_insert, 4, data.data(), static_cast<int>(data.size()), SQLITE_TRANSIENT);
    if (sqlite3_step(m_insert) != SQLITE_DONE) {
        *error = std::string("SQLite: ") + sqlite3_errmsg(m_db);
        return false;
    }
    return true;
}

bool MbtilesFile::SetMetadata(const std::vector<std::pair<std::string, std::string>>& entries, std::string* error) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(m_db, "INSERT OR REPLACE INTO metadata (name, value) VALUES (?, ?)", -1, &statement,
                           nullptr) != SQLITE_OK) {
        *error = std::string("SQLite: ") + sqlite3_errmsg(m_db);
        return false;
    }
    bool ok = true;
    for (const auto& entry : entries) {
        sqlite3_reset(statement);
        sqlite3_bind_text(statement, 1, entry.first.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(statement, 2, entry.second.c_str(), -1, SQLITE_TRANSIENT);
        if (sqlite3_step(statement) != SQLITE_DONE) {
            *error = std::string("SQLite: ") + sqlite3_errmsg(m_db);
            ok = false;
            break;
        }
    }
    sqlite3_finalize(statement);
    return ok;
}

bool MbtilesFile::Commit(std::string* error) {
    if (!m_open_transaction) {
        *error = UiUtf8("internal error: no transaction");
        return false;
    }
    if (!Exec("COMMIT", error)) return false;
    m_open_transaction = false;
    return true;
}

bool MbtilesFile::Close(std::string* error) {
    if (m_insert) sqlite3_finalize(m_insert);
    if (m_add_stored) sqlite3_finalize(m_add_stored);
    m_insert = m_add_stored = nullptr;
    if (!m_db) return true;
    const int result = sqlite3_close(m_db);
    m_db = nullptr;
    if (result != SQLITE_OK) {
        *error = "SQLite: " + UiUtf8("the file could not be closed");
        return false;
    }
    return true;
}

}  // namespace orvik_export
