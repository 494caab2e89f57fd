// DatabaseTransaction: begin (or a savepoint), commit, and roll back when not committed.
#include "host/db/transaction.h"

livro::DatabaseTransaction::DatabaseTransaction(livro::Database& db, livro::TransactionKind kind)
    : db_(db) {
  if (db_.InTransaction()) {
    savepoint_ = db_.NewSavepointName();
    db_.ExecScript("SAVEPOINT " + savepoint_);
  } else {
    db_.BeginTransaction(kind);
  }
}

livro::DatabaseTransaction::~DatabaseTransaction() {
  if (done_) return;
  try {
    if (savepoint_.empty()) {
      db_.RollbackTransaction();
    } else {
      db_.ExecScript("ROLLBACK TO " + savepoint_ + "; RELEASE " + savepoint_);
    }
  } catch (...) {
    // The connection already ended the transaction (or is gone); nothing is left to undo.
  }
}

void livro::DatabaseTransaction::Commit() {
  if (savepoint_.empty()) {
    db_.CommitTransaction();
  } else {
    db_.ExecScript("RELEASE " + savepoint_);
  }
  done_ = true;
}
