// Drawing a run's pages in this process: the module prints the book into the run's output, page
// dump and trace, the numbering's write lock taken first when the run stores it.
#pragma once

#include <fstream>
#include <memory>
#include <optional>

#include "app/book_data.h"
#include "app/book_output.h"
#include "app/run/drawn_run.h"
#include "app/run/run_book.h"
#include "app/run/run_numbering.h"
#include "host/render/page_dump.h"

namespace livro {

class ProcessDrawing final : public RunDrawing {
 public:
  /// `hooks.joined` is called before the pages are drawn, `hooks.follow` with the report and the
  /// tally; `part` a worker's part (it says no "no page" of its own).
  ProcessDrawing(const PrintJob& job, const PartFlags& part, RunBook& book, RunNumbering& numbering,
                 Database& db, HostUserInterface& ui, const PrintHooks& hooks);
  ~ProcessDrawing() override;

  std::optional<int> Draw() override;
  DrawnRun Gather() override;

 private:
  std::optional<BookDataCollector> bookData_;  // the figures the PDF carries
  std::unique_ptr<FileOutput> output_;
  std::optional<PageDump> dump_;
  std::optional<BookTally> tally_;
  std::optional<TempFile> traceFile_;
  std::ofstream trace_;
};

}  // namespace livro
