// The steps of a print run, in their order.
#include "app/run/print_run.h"

#include <memory>
#include <optional>

#include "app/output_paths.h"
#include "app/run/draw_in_process.h"
#include "app/run/draw_in_workers.h"
#include "app/run/finish_run.h"
#include "app/run/run_book.h"
#include "app/run/run_check.h"
#include "app/run/run_database.h"
#include "app/run/run_numbering.h"
#include "app/run/run_paths.h"
#include "app/run/run_report.h"
#include "host/db/db_activity.h"
#include "host/db/stored_values.h"

namespace livro {

namespace {

// Keeps the default connection pointing at the run's database while it lasts.
class DatabaseScope {
 public:
  explicit DatabaseScope(Database& db) { kDMSQLDataSet().SetDatabase(&db); }
  DatabaseScope(const DatabaseScope&) = delete;
  DatabaseScope& operator=(const DatabaseScope&) = delete;
  ~DatabaseScope() { kDMSQLDataSet().SetDatabase(nullptr); }
};

// The steps once the database is open and checked, or being checked beside the run.
PrintOutcome DrawAndFinish(const PrintJob& job, const PartFlags& part, HostUserInterface& ui,
                           const PrintHooks& hooks, Database& db, PrintRunCheck& check) {
  // The entries' stored values were tested by the check, or will be before anything is finished.
  std::optional<StoredValuesChecked> checkedEntries;
  if (part.EntriesChecked) checkedEntries.emplace(db, "LCTOFIS");
  DatabaseScope dbScope(db);
  const DbActivity reading("ler o banco de dados " + db.Name());

  RunBook book(job, part, db, check.Before(), hooks.say);
  RunNumbering numbering;
  std::unique_ptr<RunDrawing> drawing;
  if (!part.Part && UsesWorkers(job, book.Establishments())) {
    drawing = std::make_unique<WorkersDrawing>(job, part, book, numbering, db, ui, hooks);
  } else {
    drawing = std::make_unique<ProcessDrawing>(job, part, book, numbering, db, ui, hooks);
  }
  if (const std::optional<int> ended = drawing->Draw()) return EndedRun(*ended);
  // Nothing is finished before the check has ended without errors: the temporaries go.
  if (const std::optional<int> refused = check.Settle(hooks.say)) return EndedRun(*refused);
  DrawnRun drawn = drawing->Gather();
  SayRunNotes(book, drawn, hooks.say);
  bool lateInterrupt = false;
  if (drawn.Status == kExitPrinted) lateInterrupt = FinishRun(job, book, numbering, db, drawn);
  return ReportRun(drawn, lateInterrupt);
}

}  // namespace

PrintOutcome RunPrintJob(const PrintJob& job, const PartFlags& part, HostUserInterface& ui,
                         const PrintHooks& hooks) {
  CheckRunPaths(RunPaths(job, nullptr));
  RunDatabase database(job, part, hooks.say);
  PrintRunCheck check(job, database.Db(), database.Snapshot());
  if (const std::optional<int> refused = check.Refused()) return EndedRun(*refused);

  PrintHooks runHooks = hooks;
  PartFlags run = part;
  run.EntriesChecked = check.TestsEntries() || part.EntriesChecked;
  if (RunSnapshot* snapshot = database.Snapshot()) {
    run.Snapshot = snapshot->Token();
    runHooks.joined = [&check, snapshot] {
      check.WaitJoined();
      snapshot->ReleaseWriters();
    };
  }
  try {
    return DrawAndFinish(job, run, ui, runHooks, database.Db(), check);
  } catch (...) {
    // The check's errors explain a run that failed on what they found.
    std::optional<int> refused;
    try {
      refused = check.Settle(hooks.say);
    } catch (...) {
      // the run's own error is the one to tell
    }
    if (refused) return EndedRun(*refused);
    throw;
  }
}

}  // namespace livro
