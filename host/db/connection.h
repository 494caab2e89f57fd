// One open connection of a back end (SQLite or PostgreSQL) behind TkDatabase (internal to
// host/db).
#pragma once

#include <memory>
#include <string>

#include "host/db/database.h"

class TkPreparedQuery;

class TkConnection {
 public:
  virtual ~TkConnection();
  /// Runs a script of statements without parameters.
  virtual void ExecScript(const std::string& sql) = 0;
  /// Prepares one statement; raises EDatabaseError when the back end rejects it.
  virtual std::unique_ptr<TkPreparedQuery> Prepare(const TSqlExpr& sql) = 0;
  virtual TkDbBackend Backend() const = 0;
  virtual sqlite3* SqliteHandle() const { return nullptr; }
};
