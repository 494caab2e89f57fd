// The end of a print run in one object, for the run in one process and the run in workers alike:
// every output complete under its temporary name, then put in place of the earlier file by atomic
// exchange, the numbering committed after the last one, every earlier file swapped back when any of
// it fails, and the earlier files removed only once all is committed.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/run/finish_journal.h"
#include "host/data/client_dataset.h"
#include "host/db/transaction.h"
#include "host/render/temp_file.h"

namespace livro {

/// Commits the numbering's transaction; a failure raises Exception saying that nothing was stored
/// and the earlier files were kept.
void CommitNumbering(DatabaseTransaction& numbering);
/// What the journal notes about the numbering of `establishments` (the run's list) before the
/// run stores it; read inside the run's write transaction.
JournalNumbering NumberingBefore(const PrintJob& job, Database& db,
                                 TkClientDataSet& establishments);

class RunFinish {
 public:
  /// The journal goes to `journalPath` (see JournalPathFor); `numbering`, when the run stores it,
  /// is what the journal says about it.
  RunFinish(std::string journalPath, std::optional<JournalNumbering> numbering);
  /// Not committed: the outputs are dropped, the earlier files stay as they were.
  ~RunFinish();
  RunFinish(const RunFinish&) = delete;
  RunFinish& operator=(const RunFinish&) = delete;

  /// An output, complete, under its temporary name; `what` names it for the tests' faults
  /// ("book", "split", "trace", "dump").
  void Add(TempFile file, const std::string& what);
  /// A complete file at `temp` in a folder of the run (a worker's part), for `final`.
  void Add(const std::string& temp, const std::string& final, const std::string& what);
  /// A step once everything is committed (removing pages an earlier, longer book left).
  void AfterCommit(std::function<void()> step);

  /// Puts every output in place, then runs `commit` (the numbering's; may be empty). When a
  /// placement or the commit fails, every earlier file is put back, the new ones removed, and
  /// the error passes. The interrupt signals wait meanwhile: one that arrived once this began is
  /// taken, not acted on; returns whether one did (the run ends as printed).
  bool Commit(const std::function<void()>& commit);

 private:
  struct Output;
  void Place(Output& output);
  void Undo() noexcept;
  void WriteJournalNow();

  std::string journalPath_;
  std::optional<JournalNumbering> numbering_;
  std::vector<Output> outputs_;
  std::vector<std::function<void()>> afterCommit_;
  bool committing_ = false;
  bool journalWritten_ = false;
};

}  // namespace livro
