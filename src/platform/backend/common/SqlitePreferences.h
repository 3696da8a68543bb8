#pragma once
// The durable preferences store: one SQLite file, <dataDir>/preferences.db, with one row per key
// (key, type, value). Every write, and every transaction of writes (Preferences.h), is one SQLite
// transaction committed with synchronous=FULL, so it is on disk when the call returns, whole or not at
// all; all values are also held in memory, so reads never touch the file. A write that fails (a full
// disk) is rolled back and stays pending until a later write or retrySave() gets it on disk.
//
// A file that is not a SQLite database, fails PRAGMA integrity_check, or holds a schema other than ours
// is renamed to preferences.db.corrupt-<unix-seconds> (with a -N suffix if that name is taken), a warning
// naming both paths is logged, and the store starts empty.
//
// Floats are stored as REAL and round-trip exactly (including -0 and infinities); SQLite cannot store
// NaN, so a NaN is kept as NULL and reads back as a quiet NaN after reopening.
//
// A preferences.db that is a symbolic link to nothing is refused: SQLite would create the file wherever
// the link points.
//
// Single-threaded: use one instance from one thread. Don't open two stores on the same folder.
#include "platform/Preferences.h"

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

namespace cw {

// How long a statement waits for another connection's lock on the file before it gives up.
inline constexpr std::chrono::milliseconds kDefaultPreferencesBusyTimeout{2000};

// Opens or creates <dataDir>/preferences.db, creating dataDir if needed. Returns nullptr if the folder
// cannot be created, or the file cannot be opened or written (also when another process keeps it locked
// for longer than busyTimeout); *error (if given) is then set to one sentence saying why, and nothing
// already on disk has been changed.
std::unique_ptr<Preferences>
openSqlitePreferences(const std::filesystem::path& dataDir, std::string* error = nullptr,
                      std::chrono::milliseconds busyTimeout = kDefaultPreferencesBusyTimeout);

} // namespace cw
