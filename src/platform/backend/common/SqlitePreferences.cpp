#include "platform/backend/common/SqlitePreferences.h"

#include "platform/Log.h"

#include <sqlite3.h>

#include <chrono>
#include <climits>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <system_error>
#include <utility>

namespace cw {

namespace {

namespace fs = std::filesystem;

constexpr const char* kFileName = "preferences.db";
constexpr int kApplicationId = 0x43575046; // "CWPF", marks the file as ours
constexpr int kSchemaVersion = 1;

// Compared verbatim with sqlite_master.sql when opening, so don't reformat it: a new layout needs a new
// kSchemaVersion and a migration. The value column has no declared type (no affinity), so SQLite keeps
// each value's storage class as bound: a REAL is never turned into an INTEGER, text never into a number.
constexpr const char* kCreateTable =
    "CREATE TABLE preferences (key TEXT NOT NULL PRIMARY KEY, type TEXT NOT NULL, value, "
    "CHECK (typeof(key) = 'text'), "
    "CHECK ((type = 'int' AND typeof(value) = 'integer') OR "
    "(type = 'float' AND typeof(value) IN ('real', 'null')) OR "
    "(type = 'string' AND typeof(value) = 'text'))) WITHOUT ROWID";

struct DbCloser {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using DbPtr = std::unique_ptr<sqlite3, DbCloser>;

struct StmtFinalizer {
    void operator()(sqlite3_stmt* stmt) const { sqlite3_finalize(stmt); }
};
using StmtPtr = std::unique_ptr<sqlite3_stmt, StmtFinalizer>;

// SQLite takes UTF-8 file names on every platform.
std::string utf8(const fs::path& path) {
    const std::u8string s = path.u8string();
    return std::string(reinterpret_cast<const char*>(s.data()), s.size());
}

std::string quoted(const fs::path& path) {
    return "'" + utf8(path) + "'";
}

fs::path withSuffix(const fs::path& path, const std::string& suffix) {
    fs::path result = path;
    result += suffix;
    return result;
}

bool isCorruption(int rc) {
    rc &= 0xff;
    return rc == SQLITE_CORRUPT || rc == SQLITE_NOTADB || rc == SQLITE_FORMAT;
}

// Binds a string_view; an empty view may have a null data() which SQLite would bind as NULL.
int bindText(sqlite3_stmt* stmt, int index, std::string_view text) {
    return sqlite3_bind_text64(stmt, index, text.empty() ? "" : text.data(), text.size(), SQLITE_STATIC,
                               SQLITE_UTF8);
}

std::string columnText(sqlite3_stmt* stmt, int column) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
    return text ? std::string(text, std::size_t(sqlite3_column_bytes(stmt, column))) : std::string();
}

// What opening an existing file found.
enum class Found {
    Ours,    // our schema, contents loaded
    Empty,   // an empty (possibly just created) database: needs the schema
    Corrupt, // not SQLite, damaged, or someone else's database: move it aside
    Failed,  // could not be read (locked, I/O error, ...): give up without touching it
};

struct Inspection {
    Found found;
    std::string reason; // for Corrupt and Failed
};

class SqlitePreferences final : public Preferences {
public:
    SqlitePreferences(fs::path file, std::chrono::milliseconds busyTimeout)
        : file_(std::move(file)), busyTimeout_(busyTimeout) {}

    // Opens the file; on failure sets error to one sentence.
    bool open(std::string& error);

    // Reads the file into the store and says whether it is ours.
    Inspection inspect();

    // Creates the schema in an empty database.
    bool createSchema(std::string& error);

    // Prepares the write statements and proves that the file (and its journal) can be written.
    bool prepareWrites(std::string& error);

    void close() {
        upsert_.reset();
        delete_.reset();
        deleteAll_.reset();
        db_.reset();
        unloadAll();
    }

protected:
    // One IMMEDIATE transaction for the whole batch, committed with synchronous=FULL; any failure rolls
    // it all back, so the file holds either all of it or none.
    bool writeBatch(const Batch& batch, std::string& error) override {
        if (!exec("BEGIN IMMEDIATE")) {
            error = sqlite3_errmsg(db_.get());
            return false;
        }
        bool ok = !batch.wipe || step(deleteAll_.get());
        for (const auto& [key, value] : batch.changes) {
            if (!ok) break;
            ok = value ? bindValue(key, *value) && step(upsert_.get())
                       : bindText(delete_.get(), 1, key) == SQLITE_OK && step(delete_.get());
        }
        if (ok && exec("COMMIT")) return true;
        error = sqlite3_errmsg(db_.get()); // before the rollback replaces it
        if (!sqlite3_get_autocommit(db_.get())) exec("ROLLBACK");
        return false;
    }
    std::string where() const override { return quoted(file_); }

private:
    bool exec(const char* sql) {
        return sqlite3_exec(db_.get(), sql, nullptr, nullptr, nullptr) == SQLITE_OK;
    }

    StmtPtr prepare(const char* sql, int* rc = nullptr) {
        sqlite3_stmt* stmt = nullptr;
        const int result = sqlite3_prepare_v2(db_.get(), sql, -1, &stmt, nullptr);
        if (rc) *rc = result;
        return StmtPtr(result == SQLITE_OK ? stmt : nullptr);
    }

    bool bindValue(const std::string& key, const Value& value) {
        sqlite3_stmt* stmt = upsert_.get();
        bindText(stmt, 1, key);
        if (const int* i = std::get_if<int>(&value)) {
            sqlite3_bind_text(stmt, 2, "int", -1, SQLITE_STATIC);
            sqlite3_bind_int(stmt, 3, *i);
        } else if (const float* f = std::get_if<float>(&value)) {
            sqlite3_bind_text(stmt, 2, "float", -1, SQLITE_STATIC);
            if (std::isnan(*f))
                sqlite3_bind_null(stmt, 3); // SQLite would store NaN as NULL anyway
            else
                sqlite3_bind_double(stmt, 3, double(*f)); // exact
        } else {
            sqlite3_bind_text(stmt, 2, "string", -1, SQLITE_STATIC);
            bindText(stmt, 3, std::get<std::string>(value));
        }
        return true;
    }

    // Runs a prepared write and resets it.
    bool step(sqlite3_stmt* stmt) {
        const bool ok = sqlite3_step(stmt) == SQLITE_DONE;
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt); // drop the SQLITE_STATIC pointers into the batch's strings
        return ok;
    }

    Inspection readError(const char* doing) {
        const int rc = sqlite3_errcode(db_.get());
        std::string reason = std::string(doing) + ": " + sqlite3_errmsg(db_.get());
        return {isCorruption(rc) ? Found::Corrupt : Found::Failed, std::move(reason)};
    }

    // Steps a one-column, one-row PRAGMA; nullopt (with the error left in db_) on failure.
    std::optional<std::int64_t> pragmaInt(const char* sql) {
        StmtPtr stmt = prepare(sql);
        if (!stmt || sqlite3_step(stmt.get()) != SQLITE_ROW) return std::nullopt;
        return sqlite3_column_int64(stmt.get(), 0);
    }

    fs::path file_;
    std::chrono::milliseconds busyTimeout_;
    DbPtr db_; // declared before the statements so it is closed after them
    StmtPtr upsert_;
    StmtPtr delete_;
    StmtPtr deleteAll_;
};

bool SqlitePreferences::open(std::string& error) {
    sqlite3* raw = nullptr;
    const int rc =
        sqlite3_open_v2(utf8(file_).c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    db_.reset(raw); // a handle is returned (and must be closed) even when opening fails
    if (rc != SQLITE_OK) {
        error = "Cannot open the preferences file " + quoted(file_) + " (" +
                (raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc)) + ").";
        db_.reset();
        return false;
    }
    // SQLite silently falls back to read-only when the file is write-protected.
    if (sqlite3_db_readonly(db_.get(), "main") == 1) {
        error = "The preferences file " + quoted(file_) + " is read-only.";
        db_.reset();
        return false;
    }
    sqlite3_extended_result_codes(db_.get(), 1);
    sqlite3_busy_timeout(db_.get(), int(busyTimeout_.count()));
#ifdef SQLITE_DBCONFIG_DEFENSIVE
    sqlite3_db_config(db_.get(), SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
#endif
    return true;
}

Inspection SqlitePreferences::inspect() {
    // Preparing the first statement reads the schema, so a non-SQLite file already fails here.
    {
        StmtPtr check = prepare("PRAGMA integrity_check");
        if (!check) return readError("cannot read the schema");
        int rc = sqlite3_step(check.get());
        if (rc != SQLITE_ROW) return readError("integrity check failed");
        std::string first = columnText(check.get(), 0);
        if (first != "ok" || (rc = sqlite3_step(check.get())) != SQLITE_DONE) {
            if (rc != SQLITE_ROW && rc != SQLITE_DONE) return readError("integrity check failed");
            return {Found::Corrupt, "integrity check: " + first};
        }
    }

    const auto applicationId = pragmaInt("PRAGMA application_id");
    if (!applicationId) return readError("cannot read the application id");
    const auto userVersion = pragmaInt("PRAGMA user_version");
    if (!userVersion) return readError("cannot read the schema version");

    int objects = 0;
    bool ourTable = false;
    {
        StmtPtr schema = prepare("SELECT type, name, sql FROM sqlite_master");
        if (!schema) return readError("cannot read the schema");
        int rc;
        while ((rc = sqlite3_step(schema.get())) == SQLITE_ROW) {
            ++objects;
            ourTable = columnText(schema.get(), 0) == "table" &&
                       columnText(schema.get(), 1) == "preferences" &&
                       columnText(schema.get(), 2) == kCreateTable;
        }
        if (rc != SQLITE_DONE) return readError("cannot read the schema");
    }

    if (objects == 0) {
        if (*applicationId == 0 && *userVersion == 0) return {Found::Empty, {}};
        return {Found::Corrupt, "an empty database that is marked as some other application's"};
    }
    if (objects != 1 || !ourTable || *applicationId != kApplicationId)
        return {Found::Corrupt, "not a carwash preferences database"};
    if (*userVersion != kSchemaVersion)
        return {Found::Corrupt, "unsupported preferences schema version " + std::to_string(*userVersion)};

    StmtPtr rows = prepare("SELECT key, type, value FROM preferences");
    if (!rows) return readError("cannot read the preferences");
    int rc;
    while ((rc = sqlite3_step(rows.get())) == SQLITE_ROW) {
        sqlite3_stmt* row = rows.get();
        if (sqlite3_column_type(row, 0) != SQLITE_TEXT) return {Found::Corrupt, "a key that is not text"};
        const std::string key = columnText(row, 0);
        const std::string type = columnText(row, 1);
        const int valueType = sqlite3_column_type(row, 2);
        if (type == "int" && valueType == SQLITE_INTEGER) {
            const std::int64_t v = sqlite3_column_int64(row, 2);
            if (v < INT_MIN || v > INT_MAX)
                return {Found::Corrupt, "integer preference '" + key + "' out of range"};
            load(key, int(v));
        } else if (type == "float" && valueType == SQLITE_FLOAT) {
            load(key, float(sqlite3_column_double(row, 2)));
        } else if (type == "float" && valueType == SQLITE_NULL) {
            load(key, std::numeric_limits<float>::quiet_NaN());
        } else if (type == "string" && valueType == SQLITE_TEXT) {
            load(key, columnText(row, 2));
        } else {
            return {Found::Corrupt, "preference '" + key + "' has an invalid type or value"};
        }
    }
    if (rc != SQLITE_DONE) return readError("cannot read the preferences");
    return {Found::Ours, {}};
}

bool SqlitePreferences::createSchema(std::string& error) {
    const std::string sql = std::string("BEGIN IMMEDIATE; ") + kCreateTable +
                            "; PRAGMA application_id = " + std::to_string(kApplicationId) +
                            "; PRAGMA user_version = " + std::to_string(kSchemaVersion) + "; COMMIT;";
    if (exec(sql.c_str())) return true;
    error = "Cannot write the preferences file " + quoted(file_) + " (" + sqlite3_errmsg(db_.get()) + ").";
    exec("ROLLBACK");
    return false;
}

bool SqlitePreferences::prepareWrites(std::string& error) {
    // The default rollback journal: one file at rest, and each commit is durable with synchronous=FULL
    // (a per-connection setting; these pragmas read the schema, so they come after inspect()).
    // Rewriting the schema version is a real (harmless) write, which proves that the file and the folder
    // (where the journal is created) are writable before the game relies on it.
    exec("PRAGMA trusted_schema = OFF"); // unknown to old SQLite versions, which ignore it
    if (!exec("PRAGMA synchronous = FULL") || pragmaInt("PRAGMA synchronous") != 2) {
        error = "Cannot make writes to the preferences file " + quoted(file_) + " durable (" +
                sqlite3_errmsg(db_.get()) + ").";
        return false;
    }
    if (!exec("PRAGMA journal_mode = DELETE") ||
        !exec(("PRAGMA user_version = " + std::to_string(kSchemaVersion)).c_str())) {
        error =
            "Cannot write the preferences file " + quoted(file_) + " (" + sqlite3_errmsg(db_.get()) + ").";
        return false;
    }
    upsert_ = prepare("INSERT OR REPLACE INTO preferences (key, type, value) VALUES (?1, ?2, ?3)");
    delete_ = prepare("DELETE FROM preferences WHERE key = ?1");
    deleteAll_ = prepare("DELETE FROM preferences");
    if (!upsert_ || !delete_ || !deleteAll_) {
        error =
            "Cannot prepare the preferences file " + quoted(file_) + " (" + sqlite3_errmsg(db_.get()) + ").";
        return false;
    }
    return true;
}

bool pathExists(const fs::path& path) {
    std::error_code ec;
    return fs::symlink_status(path, ec).type() != fs::file_type::not_found;
}

constexpr const char* kCompanions[] = {"-journal", "-wal", "-shm"};

// Renames file (and any SQLite side files next to it) to file.corrupt-<unix-seconds>[-N], never replacing
// an existing file. Returns the new path, or nullopt with error set.
std::optional<fs::path> moveAside(const fs::path& file, std::string& error) {
    const auto now = std::chrono::system_clock::now().time_since_epoch(); // the Unix epoch since C++20
    const fs::path base = withSuffix(
        file, ".corrupt-" + std::to_string(std::chrono::duration_cast<std::chrono::seconds>(now).count()));
    fs::path target = base;
    for (int n = 1;; ++n) {
        bool taken = pathExists(target);
        for (const char* companion : kCompanions)
            taken = taken || pathExists(withSuffix(target, companion));
        if (!taken) break;
        target = withSuffix(base, "-" + std::to_string(n));
    }

    std::error_code ec;
    fs::rename(file, target, ec);
    if (ec) {
        error = "Cannot move the unreadable preferences file " + quoted(file) + " aside to " +
                quoted(target) + " (" + ec.message() + ").";
        return std::nullopt;
    }
    // A journal left next to the new, empty file would be "rolled back" into it, so it moves too.
    for (const char* companion : kCompanions) {
        const fs::path side = withSuffix(file, companion);
        if (!pathExists(side)) continue;
        fs::rename(side, withSuffix(target, companion), ec);
        if (ec) {
            error = "Cannot move " + quoted(side) + " aside to " + quoted(withSuffix(target, companion)) +
                    " (" + ec.message() + ").";
            return std::nullopt;
        }
    }
    return target;
}

} // namespace

std::unique_ptr<Preferences> openSqlitePreferences(const std::filesystem::path& dataDir, std::string* error,
                                                   std::chrono::milliseconds busyTimeout) {
    std::string message;
    auto fail = [&]() -> std::unique_ptr<Preferences> {
        if (error) *error = std::move(message);
        return nullptr;
    };

    std::error_code ec;
    fs::path dir = fs::absolute(dataDir, ec); // also keeps a relative "file:..." from being read as a URI
    if (ec) dir = dataDir;
    fs::create_directories(dir, ec);
    if (ec) {
        message = "Cannot create the data folder " + quoted(dir) + " (" + ec.message() + ").";
        return fail();
    }
    if (!fs::is_directory(dir, ec)) {
        message = "The data folder " + quoted(dir) + " is not a folder.";
        return fail();
    }

    // SQLite would create the missing target of a dangling link, wherever it points.
    const fs::path file = dir / kFileName;
    if (fs::symlink_status(file, ec).type() == fs::file_type::symlink && !fs::exists(file, ec)) {
        const fs::path target = fs::read_symlink(file, ec);
        message = "The preferences file " + quoted(file) + " is a symbolic link to " + quoted(target) +
                  ", which does not exist; not creating a file outside the data folder.";
        return fail();
    }

    auto store = std::make_unique<SqlitePreferences>(file, busyTimeout);
    if (!store->open(message)) return fail();
    Inspection inspection = store->inspect();

    if (inspection.found == Found::Corrupt) {
        store->close(); // release the file (and its locks) before renaming it
        const auto aside = moveAside(file, message);
        if (!aside) return fail();
        logWarning("The preferences file " + quoted(file) + " was unreadable (" + inspection.reason +
                   "); moved it to " + quoted(*aside) + " and starting with empty preferences.");
        if (!store->open(message)) return fail();
        inspection = store->inspect();
        if (inspection.found != Found::Empty) {
            message = "Cannot start a new preferences file " + quoted(file) + " (" +
                      (inspection.reason.empty() ? "it was recreated meanwhile" : inspection.reason) + ").";
            return fail();
        }
    }

    switch (inspection.found) {
    case Found::Failed:
        message =
            "Cannot read the preferences file " + quoted(dir / kFileName) + " (" + inspection.reason + ").";
        return fail();
    case Found::Empty:
        if (!store->createSchema(message)) return fail();
        break;
    case Found::Ours:
    case Found::Corrupt: // handled above
        break;
    }
    if (!store->prepareWrites(message)) return fail();
    return store;
}

} // namespace cw
