/*
 * Writes map tiles and name/value metadata into an SQLite file over one connection, with one
 * reused insert statement. Create has to succeed first: it makes the tables, begins the
 * transaction and prepares the statement that AddTile binds. AddTile and SetMetadata then add rows
 * inside that transaction, Commit ends it, and Close lets go of the statement and the connection.
 * The bool methods return false with a message in *error.
 */
#include "export/mbtiles_file.h"

#include "toolkit/ui_text.h"

#include <sqlite3.h>

#include "export/web_mercator.h"

namespace orvik_export {

// Close leaves both pointers null, so after it this does nothing. A transaction flag still set
// here means that Commit was not reached or did not succeed.
MbtilesFile::~MbtilesFile() {
    if (m_insert) sqlite3_finalize(m_insert);
    if (m_db) {
        if (m_open_transaction) sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(m_db);
    }
}

bool MbtilesFile::Exec(const char* sql, std::string* error) {
    char* message = nullptr;
    if (sqlite3_exec(m_db, sql, nullptr, nullptr, &message) != SQLITE_OK) {
        *error = std::string("SQLite: ") + (message ? message : "error");
        // SQLite allocated the message, so SQLite's own free must release it; null is accepted.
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
              "CREATE UNIQUE INDEX name ON metadata (name);",
              error))
        return false;
    if (!Exec("BEGIN", error)) return false;
    m_open_transaction = true;
    // Prepared after the tables exist, since SQLite resolves table and column names while it
    // compiles the statement.
    if (sqlite3_prepare_v2(m_db, "INSERT INTO tiles (zoom_level, tile_column, tile_row, tile_data) VALUES (?, ?, ?, ?)",
                           -1, &m_insert, nullptr) != SQLITE_OK) {
        *error = std::string("SQLite: ") + sqlite3_errmsg(m_db);
        return false;
    }
    return true;
}

bool MbtilesFile::AddTile(int zoom, int x, int y, const std::vector<uint8_t>& data, std::string* error) {
    // A statement that has been stepped refuses new bindings until it is reset.
    sqlite3_reset(m_insert);
    sqlite3_bind_int(m_insert, 1, zoom);
    sqlite3_bind_int(m_insert, 2, x);
    // TMS rows count from the south: at zoom 3, row 1 from the north is stored as row 6.
    sqlite3_bind_int(m_insert, 3, TmsRow(y, zoom));
    sqlite3_bind_blob(m_insert, 4, data.data(), static_cast<int>(data.size()), SQLITE_TRANSIENT);
    // A second tile with the same zoom, column and row breaks the unique index and fails here.
    if (sqlite3_step(m_insert) != SQLITE_DONE) {
        *error = std::string("SQLite: ") + sqlite3_errmsg(m_db);
        return false;
    }
    return true;
}

bool MbtilesFile::SetMetadata(const std::vector<std::pair<std::string, std::string>>& entries, std::string* error) {
    sqlite3_stmt* statement = nullptr;
    // REPLACE works through the unique index on name: of two entries with one name, the later
    // stays.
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
            // Leaves the loop rather than the method, so that the statement is still finalized
            // below.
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
    // The statement goes first: sqlite3_close refuses a connection that still has unfinalized
    // statements.
    if (m_insert) sqlite3_finalize(m_insert);
    m_insert = nullptr;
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
