// The database check of a print run: made before the print when the run asks before storing
// (no other connection may reach the database then), else beside the print on connections of its
// own; settled once the pages are drawn, before anything is finished.
#pragma once

#include <future>
#include <optional>

#include "app/check_alongside.h"
#include "app/job/print_job.h"
#include "app/print_command.h"
#include "host/db/database.h"
#include "host/db/run_snapshot.h"
#include "host/fiscal/check/check_finding.h"

namespace livro {

class PrintRunCheck {
 public:
  /// Checks the scope of `job` on `db` (nothing with --no-check). Beside the print, the check's
  /// connections read `snapshot` when given. A check made now that finds errors writes them on
  /// standard error and Refused() gives the status.
  PrintRunCheck(const PrintJob& job, Database& db, const RunSnapshot* snapshot);
  PrintRunCheck(const PrintRunCheck&) = delete;
  PrintRunCheck& operator=(const PrintRunCheck&) = delete;
  ~PrintRunCheck();

  /// The exit status of a check made before the print that found errors.
  std::optional<int> Refused() const { return refused_; }
  /// The report of the check made before the print, if it was.
  const std::optional<CheckReport>& Before() const { return before_; }
  /// Whether the entries' stored values are tested by the check (now or before anything is
  /// finished).
  bool TestsEntries() const { return before_.has_value() || beside_.has_value(); }
  /// Waits until the check beside the print reads the run's state (returns at once otherwise).
  void WaitJoined();
  /// Waits for the check beside the print, once: its errors refuse the run (written on standard
  /// error, their status returned); otherwise its description is said.
  std::optional<int> Settle(const PrintMessageSink& say);

 private:
  std::promise<void> joined_;
  std::future<void> hasJoined_;
  std::optional<CheckReport> before_;
  std::optional<int> refused_;
  std::optional<CheckAlongside> beside_;  // after joined_: its thread ends first
  bool settled_ = false;
};

}  // namespace livro
