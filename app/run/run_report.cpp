// A run's notes and outcome.
#include "app/run/run_report.h"

#include "app/book_output.h"
#include "app/front_pages_note.h"

namespace livro {

void SayRunNotes(const RunBook& book, const DrawnRun& drawn, const PrintMessageSink& say) {
  // Said only for a printed run; any other status leaves the note out.
  if (book.NumbersFrontsOnly() && drawn.Status == kExitPrinted) {
    say(kAvisoSoFrentesNumeradas, false);
  }
}

PrintOutcome ReportRun(const DrawnRun& drawn, bool lateInterrupt) {
  PrintOutcome outcome;
  outcome.status = drawn.Status;
  outcome.pageCount = drawn.Pages;
  outcome.firstPassPages = drawn.FirstPassPages;
  outcome.books = drawn.Books;
  outcome.establishments = drawn.Establishments;
  outcome.lateInterrupt = lateInterrupt;
  // A run that did not print still reports its status and counts, but its file list and closing
  // line stay empty.
  if (drawn.Status != kExitPrinted) return outcome;
  outcome.files = drawn.Files;
  outcome.closingLine = ClosingLine(drawn.Pages, drawn.Books, drawn.Establishments, drawn.Files);
  return outcome;
}

// Everything but the status keeps its default value.
PrintOutcome EndedRun(int status) {
  PrintOutcome outcome;
  outcome.status = status;
  return outcome;
}

}  // namespace livro
