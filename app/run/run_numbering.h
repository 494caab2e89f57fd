// The numbering a print run stores: the write lock held from before the stored numbering is read
// until the book is on disk and the numbering committed, so a second run waits for this one and
// then continues from what it stored.
#pragma once

#include <functional>
#include <optional>

#include "app/job/print_job.h"
#include "app/run/finish_journal.h"
#include "host/data/client_dataset.h"
#include "host/db/database.h"
#include "host/db/transaction.h"

namespace livro {

class RunNumbering {
 public:
  /// Takes the write lock on `db` and notes what is stored of the numbering of `establishments`.
  void Begin(const PrintJob& job, Database& db, TkClientDataSet& establishments);
  /// Whether the run stores the numbering (Begin was called).
  bool Stores() const { return transaction_.has_value(); }
  /// What the finish's journal says about the numbering before the run (none when not stored).
  const std::optional<JournalNumbering>& Before() const { return before_; }
  /// The finish's commit of the numbering (empty when not stored).
  std::function<void()> Commit();

 private:
  std::optional<DatabaseTransaction> transaction_;
  std::optional<JournalNumbering> before_;
};

}  // namespace livro
