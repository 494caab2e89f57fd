// A print run in named steps, the same for a run in one process and a run in workers: prepare
// (the database, its check, the book), draw (here or in workers), settle the check, finish
// (the outputs in place and the numbering committed), report.
#pragma once

#include "app/job/print_job.h"
#include "app/print_command.h"
#include "host/engine/host_ui.h"

namespace livro {

/// Runs `job` (`part` for a worker's part) with `ui` answering the module's dialogs. Bad usage
/// raises UsageError; an error of the run passes through after its messages were said, unless
/// the check's errors explain it (its findings are written and their status returned).
PrintOutcome RunPrintJob(const PrintJob& job, const PartFlags& part, HostUserInterface& ui,
                         const PrintHooks& hooks);

}  // namespace livro
