// One open connection of a back end (SQLite or PostgreSQL) behind Database (internal to
// host/db).
#pragma once

#include <memory>
#include <string>

#include "host/db/database.h"

namespace livro {

class PreparedQuery;

class DbConnection {
 public:
  virtual ~DbConnection();
  /// Runs a script of statements without parameters.
  virtual void ExecScript(const std::string& sql) = 0;
  /// Prepares one statement; raises EDatabaseError when the back end rejects it.
  virtual std::unique_ptr<PreparedQuery> Prepare(const TSqlExpr& sql) = 0;
  virtual DbBackend Backend() const = 0;
  virtual sqlite3* SqliteHandle() const { return nullptr; }

  /// How long a statement waits for another connection's lock (0: it does not wait).
  virtual void SetLockTimeout(int milliseconds) = 0;
  /// Transactions; `name` (the database as shown to the user) and `timeoutMs` for messages.
  virtual void Begin(TransactionKind kind, const std::string& name, int timeoutMs) = 0;
  virtual void Commit(const std::string& name) = 0;
  virtual void Rollback() = 0;
  virtual bool InTransaction() const = 0;
  virtual bool InWriteTransaction() const = 0;
  /// Locks the rows of `table` matching `condition` inside the open write transaction (nothing
  /// to do where the write transaction already locks the whole database).
  virtual void LockRows(const std::string& table, const TSqlExpr& condition,
                        const std::string& name, int timeoutMs) = 0;
};

}  // namespace livro
