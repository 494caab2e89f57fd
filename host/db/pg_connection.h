// The PostgreSQL back end: one libpq connection, shared with the queries prepared on it so that
// a query outliving the Database still finds it (internal to host/db).
#pragma once

#include <libpq-fe.h>

#include <cstdint>
#include <memory>
#include <string>

#include "host/db/connection.h"

namespace livro {

struct PgResultClear {
  void operator()(PGresult* result) const noexcept { PQclear(result); }
};
using PgResultPtr = std::unique_ptr<PGresult, PgResultClear>;

/// The connection itself and the counter that names its prepared statements.
struct PgSession {
  struct Finisher {
    void operator()(PGconn* conn) const noexcept { PQfinish(conn); }
  };
  std::unique_ptr<PGconn, Finisher> Conn;
  std::uint64_t NextStatement = 0;

  /// Raises EDatabaseError (Portuguese message, SQLSTATE) unless `result` succeeded; returns it.
  PgResultPtr check(PGresult* result, const std::string& sql) const;
};

class PgConnection : public DbConnection {
 public:
  /// Connects with a URI or conninfo; raises EDatabaseError when the server cannot be reached or
  /// refuses the login.
  explicit PgConnection(const std::string& conninfo);
  ~PgConnection() override;

  void ExecScript(const std::string& sql) override;
  std::unique_ptr<PreparedQuery> Prepare(const TSqlExpr& sql) override;
  DbBackend Backend() const override { return DbBackend::Postgres; }
  /// The server's lock_timeout (a wait of 0 is one millisecond there: 0 would wait for ever).
  void SetLockTimeout(int milliseconds) override;
  void Begin(TransactionKind kind, const std::string& name, int timeoutMs) override;
  void Commit(const std::string& name) override;
  void Rollback() override;
  bool InTransaction() const override;
  bool InWriteTransaction() const override;
  /// select ... for update on the rows, and a transaction lock on the key of `table` and the
  /// condition's values, which also holds when the rows are not there yet.
  void LockRows(const std::string& table, const TSqlExpr& condition, const std::string& name,
                int timeoutMs) override;

 private:
  std::shared_ptr<PgSession> session_;
  bool write_ = false;  // the open transaction is a write transaction
};

}  // namespace livro
