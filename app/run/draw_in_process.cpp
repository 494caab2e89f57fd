// The module printing a run's pages in this process.
#include "app/run/draw_in_process.h"

#include "host/base/exception.h"

namespace livro {

// Prints the book in this process in two steps: Draw sets up the outputs and prints into them,
// then Gather turns what was printed into a DrawnRun. Pages go from the report to the tally,
// through the page dump when there is one, and on to the file output. Draw must come first,
// because Gather reads the output and the tally it creates. The report and the callbacks point
// into this object, so it must live until AfterCommit has run.
ProcessDrawing::ProcessDrawing(const PrintJob& job, const PartFlags& part, RunBook& book,
                               RunNumbering& numbering, Database& db, HostUserInterface& ui,
                               const PrintHooks& hooks)
    : RunDrawing(job, part, book, numbering, db, ui, hooks) {}

ProcessDrawing::~ProcessDrawing() = default;

std::optional<int> ProcessDrawing::Draw() {
  if (hooks_.joined) hooks_.joined();
  FileOutputOptions outputOptions = book_.OutputOptions();
  // The figures the PDF carries are read from the sections as they are printed.
  if (job_.AttachData) {
    // Reads bookData_, which is created further down, so the output must not call this before
    // printing starts.
    outputOptions.Pdf.AttachedData = [this](int firstPage, int lastPage) {
      return bookData_->Csv(firstPage, lastPage);
    };
  }
  output_ = OpenBookOutput(job_, book_.Establishments(), outputOptions, part_.Part);
  if (job_.DumpPages) dump_.emplace(*job_.DumpPages, *output_);
  tally_.emplace(dump_ ? static_cast<PageSink&>(*dump_) : *output_);
  TkrwReport& report = book_.Report();
  report.SetSink(&*tally_);
  report.SetBookStructure(BookStructure());
  if (job_.Trace) {
    traceFile_.emplace(*job_.Trace);
    traceFile_->Close();
    trace_.open(traceFile_->TempPath());
    report.SetTrace(&trace_);
  }
  if (job_.AttachData) {
    // The collector takes the report's single trace place and is given the trace stream, if there
    // is one; the stream must therefore be open by now.
    bookData_.emplace(job_.Trace ? &trace_ : nullptr);
    report.SetTrace(&*bookData_);
  }
  if (book_.StoresNumbering()) numbering_.Begin(job_, db_, book_.Establishments());

  if (hooks_.follow) hooks_.follow(report, *tally_);
  book_.Print(ui_, hooks_.say);
  return std::nullopt;
}

DrawnRun ProcessDrawing::Gather() {
  TkrwReport& report = book_.Report();
  SayReportMessages(report, hooks_.say);
  DrawnRun drawn;
  drawn.Pages = output_->PageCount();
  drawn.FirstPassPages = report.TotalPages();
  drawn.Books = tally_->Books();
  drawn.Establishments = tally_->Establishments();
  if (WasCancelled(report)) {
    drawn.Status = kExitCancelled;
  } else if (output_->PageCount() == 0) {
    // No book to hand over: the output is dropped, not left as an empty file.
    if (!part_.Part) hooks_.say(kNenhumaPaginaImpressa, true);
    drawn.Status = kExitNothingPrinted;
  }
  report.SetTrace(nullptr);
  if (drawn.Status != kExitPrinted) return drawn;  // no book, no trace, nothing stored

  const std::string what = job_.Split ? "split" : "book";
  for (TempFile& file : output_->TakeFiles()) {
    drawn.BookFiles.push_back({std::move(file), "", "", what});
  }
  if (traceFile_) {
    // Closing flushes what is still buffered, so a full disk may show only now; fail() is tested
    // after it for that reason.
    trace_.close();
    if (trace_.fail()) throw Exception("Não foi possível gravar o rastro '" + *job_.Trace + "'");
    drawn.Others.push_back({std::move(*traceFile_), "", "", "trace"});
    traceFile_.reset();
  }
  if (dump_) drawn.Others.push_back({dump_->TakeFile(), "", "", "dump"});
  drawn.Files = output_->Files();
  // Left to the caller to run once the new files are in place; until then the older ones stay
  // untouched.
  drawn.AfterCommit = [this] { output_->RemoveStaleFiles(); };
  return drawn;
}

}  // namespace livro
