// The first step of a print run: its database opened, what a killed run on the same outputs left
// undone or completed, and the one state of the database the run, its check and its workers read.
#pragma once

#include <optional>
#include <string>

#include "app/job/print_job.h"
#include "app/print_command.h"
#include "host/db/database.h"
#include "host/db/run_snapshot.h"

namespace livro {

class RunDatabase {
 public:
  /// Opens the database of `job` (the built-in sample without --db). A run (not a worker's part)
  /// recovers interrupted runs first, saying what it did, and takes a state of its own unless it
  /// stores the numbering (it holds the write lock instead); a part joins the run's state.
  RunDatabase(const PrintJob& job, const PartFlags& part, const PrintMessageSink& say);
  RunDatabase(const RunDatabase&) = delete;
  RunDatabase& operator=(const RunDatabase&) = delete;

  Database& Db() { return db_; }
  /// The run's own state of the database (none for a part or a run that stores).
  RunSnapshot* Snapshot() { return snapshot_ ? &*snapshot_ : nullptr; }

 private:
  Database db_;
  std::optional<RunSnapshot> snapshot_;  // after db_: ends before it
};

}  // namespace livro
