// The PostgreSQL back end: one libpq connection, shared with the queries prepared on it so that
// a query outliving the TkDatabase still finds it (internal to host/db).
#pragma once

#include <libpq-fe.h>

#include <cstdint>
#include <memory>
#include <string>

#include "host/db/connection.h"

struct TkPgResultClear {
  void operator()(PGresult* result) const noexcept { PQclear(result); }
};
using TkPgResultPtr = std::unique_ptr<PGresult, TkPgResultClear>;

/// The connection itself and the counter that names its prepared statements.
struct TkPgSession {
  struct Finisher {
    void operator()(PGconn* conn) const noexcept { PQfinish(conn); }
  };
  std::unique_ptr<PGconn, Finisher> Conn;
  std::uint64_t NextStatement = 0;

  /// Raises EDatabaseError (Portuguese message, SQLSTATE) unless `result` succeeded; returns it.
  TkPgResultPtr check(PGresult* result, const std::string& sql) const;
};

class TkPgConnection : public TkConnection {
 public:
  /// Connects with a URI or conninfo; raises EDatabaseError when the server cannot be reached or
  /// refuses the login.
  explicit TkPgConnection(const std::string& conninfo);
  ~TkPgConnection() override;

  void ExecScript(const std::string& sql) override;
  std::unique_ptr<TkPreparedQuery> Prepare(const TSqlExpr& sql) override;
  TkDbBackend Backend() const override { return TkDbBackend::Postgres; }
  /// The server's lock_timeout (a wait of 0 is one millisecond there: 0 would wait for ever).
  void SetLockTimeout(int milliseconds) override;
  void Begin(TkTransactionKind kind, const std::string& name, int timeoutMs) override;
  void Commit(const std::string& name) override;
  void Rollback() override;
  bool InTransaction() const override;
  bool InWriteTransaction() const override;
  /// select ... for update on the rows, and a transaction lock on the key of `table` and the
  /// condition's values, which also holds when the rows are not there yet.
  void LockRows(const std::string& table, const TSqlExpr& condition, const std::string& name,
                int timeoutMs) override;

 private:
  std::shared_ptr<TkPgSession> session_;
  bool write_ = false;  // the open transaction is a write transaction
};
