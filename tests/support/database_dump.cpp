// Dumps a database through the SQLite C interface: tables by name, rows by all their columns.
#include "support/database_dump.h"

#include <sqlite3.h>

#include <memory>
#include <stdexcept>
#include <vector>

namespace {

// Opens a SQLite file read-only and writes out its tables in name order, with the rows sorted, so
// that two states can be compared as strings. The deleters tie each handle to a scope. The
// connection is declared before the statements and so outlives them, which matters because
// sqlite3_close refuses a connection that still has unfinalized statements.
struct DbCloser {
  void operator()(sqlite3* db) const noexcept { sqlite3_close(db); }
};
struct StmtCloser {
  void operator()(sqlite3_stmt* s) const noexcept { sqlite3_finalize(s); }
};
using Stmt = std::unique_ptr<sqlite3_stmt, StmtCloser>;

Stmt Prepare(sqlite3* db, const std::string& sql) {
  sqlite3_stmt* raw = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &raw, nullptr) != SQLITE_OK)
    throw std::runtime_error(sqlite3_errmsg(db));
  return Stmt(raw);
}

// A null prints as NULL, the same as a column holding that word.
std::string Text(sqlite3_stmt* s, int column) {
  const unsigned char* t = sqlite3_column_text(s, column);
  return t == nullptr ? "NULL" : reinterpret_cast<const char*>(t);
}

}  // namespace

std::string DumpDatabaseFile(const std::string& path) {
  sqlite3* raw = nullptr;
  if (sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    // SQLite can hand back a handle even when opening fails, and it still has to be closed.
    sqlite3_close(raw);
    return "(no database)";
  }
  std::unique_ptr<sqlite3, DbCloser> db(raw);
  std::vector<std::string> tables;
  for (Stmt s = Prepare(raw, "select name from sqlite_master where type = 'table' order by name");
       sqlite3_step(s.get()) == SQLITE_ROW;)
    tables.push_back(Text(s.get(), 0));
  std::string dump;
  for (const std::string& table : tables) {
    Stmt s = Prepare(raw, "select * from \"" + table + "\"");
    const int n = sqlite3_column_count(s.get());
    std::string order;
    // Column positions serve as sort keys: three columns give "1, 2, 3".
    for (int i = 1; i <= n; ++i) order += (i > 1 ? ", " : "") + std::to_string(i);
    s = Prepare(raw, "select * from \"" + table + "\" order by " + order);
    dump += "== " + table + "\n";
    while (sqlite3_step(s.get()) == SQLITE_ROW) {
      for (int i = 0; i < n; ++i) dump += (i > 0 ? "|" : "") + Text(s.get(), i);
      dump += "\n";
    }
  }
  return dump;
}
