// The numbering's write transaction of a print run.
#include "app/run/run_numbering.h"

#include "app/run/run_finish.h"

namespace livro {

void RunNumbering::Begin(const PrintJob& job, Database& db, TkClientDataSet& establishments) {
  transaction_.emplace(db, TransactionKind::Write);
  before_ = NumberingBefore(job, db, establishments);
}

std::function<void()> RunNumbering::Commit() {
  if (!transaction_) return {};
  return [this] { CommitNumbering(*transaction_); };
}

}  // namespace livro
