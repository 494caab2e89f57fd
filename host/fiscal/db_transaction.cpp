// TkDatabaseTransaction: begin, commit, and roll back on the way out when not committed.
#include "host/fiscal/db_transaction.h"

TkDatabaseTransaction::TkDatabaseTransaction(TkDatabase& db) : db_(db) {
  db_.ExecScript("BEGIN");
}

TkDatabaseTransaction::~TkDatabaseTransaction() {
  if (done_) return;
  try {
    db_.ExecScript("ROLLBACK");
  } catch (...) {
    // The connection already ended the transaction (or is gone); nothing is left to undo.
  }
}

void TkDatabaseTransaction::Commit() {
  db_.ExecScript("COMMIT");
  done_ = true;
}
