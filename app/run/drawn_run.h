// What a print run drew, in one process or in workers, for its finish and its report: the counts,
// the outputs complete under their temporary names and what the closing line names.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/app_error.h"
#include "app/print_command.h"
#include "app/run/run_book.h"
#include "app/run/run_numbering.h"
#include "host/render/temp_file.h"

namespace livro {

/// An output complete under its temporary name: a file of the run, or a file at `Temp` in a
/// folder of the run (a worker's part) for `Final`.
struct DrawnOutput {
  std::optional<TempFile> File;
  std::string Temp, Final;
  std::string What;  // "book", "split", "trace", "dump" (the finish's tests name faults by it)
};

struct DrawnRun {
  int Status = kExitPrinted;  // kExitCancelled, kExitNothingPrinted: nothing to finish
  int Pages = 0, FirstPassPages = 0, Books = 0, Establishments = 0;
  std::vector<DrawnOutput> BookFiles;  // signed and named in the manifest
  std::vector<DrawnOutput> Others;     // the trace, the page dump
  std::vector<std::string> Files;      // the book's files, as the closing line names them
  std::function<void()> AfterCommit;   // removes what earlier, longer outputs left (may be empty)
};

/// The way a run draws its pages: Draw, then (once the check is settled) Gather.
class RunDrawing {
 public:
  virtual ~RunDrawing() = default;
  /// Draws the pages; a status ends the run before any is drawn (the numbering not confirmed).
  virtual std::optional<int> Draw() = 0;
  /// Says the run's messages and hands over what was drawn; the outputs only when printed.
  virtual DrawnRun Gather() = 0;

 protected:
  /// What either way of drawing draws from.
  RunDrawing(const PrintJob& job, const PartFlags& part, RunBook& book, RunNumbering& numbering,
             Database& db, HostUserInterface& ui, const PrintHooks& hooks)
      : job_(job),
        part_(part),
        book_(book),
        numbering_(numbering),
        db_(db),
        ui_(ui),
        hooks_(hooks) {}

  const PrintJob& job_;
  const PartFlags& part_;
  RunBook& book_;
  RunNumbering& numbering_;
  Database& db_;
  HostUserInterface& ui_;
  const PrintHooks& hooks_;
};

}  // namespace livro
