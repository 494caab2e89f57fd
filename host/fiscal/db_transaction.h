// TkDatabaseTransaction: a database transaction that rolls back unless it is committed.
#pragma once

#include "host/db/database.h"

class TkDatabaseTransaction {
 public:
  /// Begins a transaction on `db` (raises the database's error when it cannot).
  explicit TkDatabaseTransaction(TkDatabase& db);
  /// Rolls back when not committed; never throws.
  ~TkDatabaseTransaction();
  TkDatabaseTransaction(const TkDatabaseTransaction&) = delete;
  TkDatabaseTransaction& operator=(const TkDatabaseTransaction&) = delete;

  /// Commits; afterwards the destructor does nothing.
  void Commit();

 private:
  TkDatabase& db_;
  bool done_ = false;
};
