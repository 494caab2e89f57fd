// The finish of a print run drawn in one process or in workers: the books signed and the manifest
// written under their temporary names, then every output put in place and the numbering committed
// by one RunFinish.
#pragma once

#include "app/job/print_job.h"
#include "app/run/drawn_run.h"
#include "app/run/run_book.h"
#include "app/run/run_numbering.h"
#include "host/db/database.h"

namespace livro {

/// Finishes the printed run `drawn` (its outputs are taken); raises when any of it fails, every
/// earlier file then kept. Returns whether an interrupt arrived once the outputs were being put
/// in place (the run ends as printed).
bool FinishRun(const PrintJob& job, RunBook& book, RunNumbering& numbering, Database& db,
               DrawnRun& drawn);

}  // namespace livro
