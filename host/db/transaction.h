// TkDatabaseTransaction: a database transaction that rolls back unless it is committed.
#pragma once

#include <string>

#include "host/db/database.h"

/// A transaction on `db`; inside an open one it is a savepoint of it (committed with the outer
/// transaction, undone alone when it is not committed).
///
///   TkDatabaseTransaction t(db, TkTransactionKind::Write);  // waits for the write lock
///   ... read the numbering, print, write ...
///   t.Commit();
class TkDatabaseTransaction {
 public:
  /// Begins a transaction of `kind` (raises the database's error when it cannot, also when the
  /// write lock is not granted within the connection's busy timeout).
  explicit TkDatabaseTransaction(TkDatabase& db, TkTransactionKind kind = TkTransactionKind::Write);
  /// Rolls back when not committed; never throws.
  ~TkDatabaseTransaction();
  TkDatabaseTransaction(const TkDatabaseTransaction&) = delete;
  TkDatabaseTransaction& operator=(const TkDatabaseTransaction&) = delete;

  /// Commits; afterwards the destructor does nothing.
  void Commit();

 private:
  TkDatabase& db_;
  std::string savepoint_;  // set when nested in an outer transaction
  bool done_ = false;
};
