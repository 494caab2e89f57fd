// Drawing a run's pages in worker processes: shares of the establishment list printed in
// parallel (each a `print-part` process of this program), their parts joined into the run's
// outputs in establishment order and the numbering they hand over written as one process writes
// it. A failed or killed worker fails the run: nothing is stored and no earlier file is touched.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/print_part.h"
#include "app/run/drawn_run.h"
#include "app/run/run_book.h"
#include "app/run/run_numbering.h"
#include "app/run/worker_set.h"
#include "host/render/temp_file.h"

namespace livro {

/// Whether the run prints in workers: --jobs above 1, a database other than the built-in sample,
/// no --dump-pages and more than one establishment.
bool UsesWorkers(const PrintJob& job, TkClientDataSet& establishments);

class WorkersDrawing final : public RunDrawing {
 public:
  /// `part.EntriesChecked`: the run's check tests the entries' stored values; `part.Snapshot`
  /// the state of the database the workers read. `hooks.joined` is called once every worker
  /// reads it, `hooks.workersProgress` as they draw.
  WorkersDrawing(const PrintJob& job, const PartFlags& part, RunBook& book, RunNumbering& numbering,
                 Database& db, HostUserInterface& ui, const PrintHooks& hooks);
  ~WorkersDrawing() override;

  /// Takes the numbering's write lock and asks the module's confirmation first when the run
  /// stores it (kExitCancelled when not confirmed).
  std::optional<int> Draw() override;
  DrawnRun Gather() override;

  struct Codes {
    int Company = 0, Establishment = 0;
  };

 private:
  std::vector<Codes> codes_;
  std::optional<TempFolder> folder_;  // the parts' files, until the run ends
  std::vector<std::string> traces_;
  std::unique_ptr<WorkerSet> workers_;
};

}  // namespace livro
