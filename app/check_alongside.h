// The check of a print's database run beside the print, on a thread and connections of its own.
#pragma once

#include <exception>
#include <functional>
#include <optional>
#include <thread>

#include "host/db/database.h"
#include "host/fiscal/check/check_finding.h"
#include "host/fiscal/check/check_scope.h"

namespace livro {

/// The run goes on while its database is checked; it waits for the report before it finishes
/// anything (a book, a trace, stored numbering), so a check with errors still stops it with
/// nothing printed. The thread never takes the interrupt signals: they reach the run's own.
class CheckAlongside {
 public:
  /// Starts checking `scope` on the database that `open` connects to, on up to `connections`
  /// connections (see RunDatabaseCheck).
  CheckAlongside(std::function<Database()> open, CheckScope scope, int connections);
  /// Waits for the thread, whatever became of the run.
  ~CheckAlongside();
  CheckAlongside(const CheckAlongside&) = delete;
  CheckAlongside& operator=(const CheckAlongside&) = delete;

  /// The report, once the check has ended; raises what stopped the check.
  const CheckReport& Wait();

 private:
  std::optional<CheckReport> report_;
  std::exception_ptr error_;
  std::thread thread_;  // last: starts once the members it fills exist
};

}  // namespace livro
