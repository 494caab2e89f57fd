// DatabaseTransaction: a database transaction that rolls back unless it is committed.
#pragma once

#include <string>

#include "host/db/database.h"

namespace livro {

/// A transaction on `db`; inside an open one it is a savepoint of it (committed with the outer
/// transaction, undone alone when it is not committed).
///
///   DatabaseTransaction t(db, TransactionKind::Write);  // waits for the write lock
///   ... read the numbering, print, write ...
///   t.Commit();
class DatabaseTransaction {
 public:
  /// Begins a transaction of `kind` (raises the database's error when it cannot, also when the
  /// write lock is not granted within the connection's busy timeout).
  explicit DatabaseTransaction(Database& db, TransactionKind kind = TransactionKind::Write);
  /// Rolls back when not committed; never throws.
  ~DatabaseTransaction();
  DatabaseTransaction(const DatabaseTransaction&) = delete;
  DatabaseTransaction& operator=(const DatabaseTransaction&) = delete;

  /// Commits; afterwards the destructor does nothing.
  void Commit();

 private:
  Database& db_;
  std::string savepoint_;  // set when nested in an outer transaction
  bool done_ = false;
};

}  // namespace livro
