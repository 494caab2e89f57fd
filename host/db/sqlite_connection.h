// The SQLite back end: a file or in-memory connection (internal to host/db).
#pragma once

#include <memory>
#include <string>

#include "host/db/connection.h"

namespace livro {

class SqliteConnection : public DbConnection {
 public:
  /// Opens the file (creating it, unless `create` is false); ":memory:" for an in-memory
  /// database.
  explicit SqliteConnection(const std::string& path, bool create = true);
  ~SqliteConnection() override;

  void ExecScript(const std::string& sql) override;
  std::unique_ptr<PreparedQuery> Prepare(const TSqlExpr& sql) override;
  DbBackend Backend() const override { return DbBackend::Sqlite; }
  sqlite3* SqliteHandle() const override { return db_.get(); }
  void SetLockTimeout(int milliseconds) override;
  void Begin(TransactionKind kind, const std::string& name, int timeoutMs) override;
  void Commit(const std::string& name) override;
  void Rollback() override;
  bool InTransaction() const override;
  bool InWriteTransaction() const override;
  /// Nothing: the write transaction already holds the whole database.
  void LockRows(const std::string&, const TSqlExpr&, const std::string&, int) override {}

 private:
  struct Closer {
    void operator()(sqlite3* db) const noexcept;
  };
  /// The database's texts are stored as UTF-8 (not UTF-16).
  bool StoresUtf8() const;
  /// Raises EDatabaseError for a result code other than SQLITE_OK, with the statement `sql`.
  void check(int rc, const std::string& sql = {}) const;
  std::unique_ptr<sqlite3, Closer> db_;
};

}  // namespace livro
