// The last step of a print run: what it tells once drawn and finished, and its outcome.
#pragma once

#include "app/print_command.h"
#include "app/run/drawn_run.h"
#include "app/run/run_book.h"

namespace livro {

/// The notes of a drawn run said before it is finished (only the fronts of the sheets numbered).
void SayRunNotes(const RunBook& book, const DrawnRun& drawn, const PrintMessageSink& say);
/// The outcome of the run `drawn`: its status and counts; once printed, its files and closing
/// line. `lateInterrupt` as the finish answered.
PrintOutcome ReportRun(const DrawnRun& drawn, bool lateInterrupt);
/// The outcome of a run that ended with `status` before anything was drawn or finished.
PrintOutcome EndedRun(int status);

}  // namespace livro
