/*
 * Opens a SQLite file and hands the connection to the caller, who must close it, only once the
 * schema version stored in its meta table matches the expected one. A connection that fails on the
 * way is closed here and null is returned. A separate prefix test tells which password hash forms
 * are accepted.
 */
#include "pairvect/gelimagedb/GelImageStore.h"

#include "pairvect/gelimagedb/GelImageDatabase.h"

sqlite3* OpenGelImageDb(const std::string& path, bool writable, std::string& error)
{
    if (path.empty())
    {
        error = "no database file named";
        return nullptr;
    }
    // SQLite reads names beginning with "file:" as URIs, which may ask to create the file.
    const std::string name = path.front() == '/' ? path : "./" + path;
    sqlite3* db = nullptr;
    // Without SQLITE_OPEN_CREATE a missing file is an error, and FULLMUTEX serializes threads
    // sharing the connection.
    const int flags = (writable ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY)
                      | SQLITE_OPEN_FULLMUTEX | SQLITE_OPEN_EXRESCODE;
    if (sqlite3_open_v2(name.c_str(), &db, flags, nullptr) != SQLITE_OK)
    {
        error = db ? sqlite3_errmsg(db) : "out of memory";
        sqlite3_close(db);
        return nullptr;
    }
    sqlite3_stmt* statement = nullptr;
    std::string version;
    if (sqlite3_prepare_v2(db, "SELECT value FROM meta WHERE name = 'schema_version'", -1,
                           &statement, nullptr)
            == SQLITE_OK
        && sqlite3_step(statement) == SQLITE_ROW
        && sqlite3_column_type(statement, 0) == SQLITE_TEXT)
        version = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
    else
        error = std::string("not a gel image database: ") + sqlite3_errmsg(db);
    // Finalizing must come before sqlite3_close, which refuses with SQLITE_BUSY while a statement
    // is open.
    sqlite3_finalize(statement);
    if (version != kGelImageDbSchemaVersion)
    {
        if (!version.empty())
            error = "unknown schema version " + version;
        sqlite3_close(db);
        return nullptr;
    }
    return db;
}

bool IsAcceptedPasswordHash(const std::string& hash)
{
    return hash.starts_with("$y$") || hash.starts_with("$6$");
}
