// The databases a server offers: each `--db` (an SQLite file, a folder of SQLite files or a
// PostgreSQL server) under a short name the page chooses it by.
#pragma once

#include <string>
#include <vector>

struct ServedDatabase {
  std::string id;      // the page's name for it; also its subfolder in the output folder
  std::string label;   // shown in the page: the file's name, or the server's database name
  std::string target;  // what Database::Open takes
  bool server = false;
};

/// The databases the `--db` texts name, in order; a folder gives its *.db, *.sqlite and
/// *.sqlite3 files by name. Raises UsageError for a file that does not exist, a folder without
/// databases, or no database at all.
std::vector<ServedDatabase> ServedDatabases(const std::vector<std::string>& options);

/// The database `id` names, or the first one when `id` is empty; null when none has that id.
const ServedDatabase* FindServedDatabase(const std::vector<ServedDatabase>& databases,
                                         const std::string& id);
