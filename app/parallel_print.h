// A print run in worker processes: establishments printed in parallel, their parts joined into
// the run's output in establishment order, the numbering stored once by this process.
#pragma once

#include <functional>

#include "app/job/print_job.h"
#include "app/output_steps.h"
#include "app/print_command.h"
#include "host/data/client_dataset.h"
#include "host/db/database.h"
#include "host/engine/host_ui.h"
#include "host/render/output.h"

/// The numbering of a run in workers: whether it stores it, and the module's "confirm and lock
/// the books" (false: cancelled, the report's messages say so).
struct WorkersNumbering {
  bool Stores = false;
  std::function<bool()> ConfirmAndLock;
};

/// Whether the run prints in workers: --jobs above 1, a database other than the built-in sample,
/// no --dump-pages and more than one establishment.
bool UsesWorkers(const livro::PrintJob& job, TkClientDataSet& establishments);

/// Prints `establishments` in up to --jobs workers (each a `print-part` process of this program
/// over contiguous establishments) and gives the same output, trace, messages and stored
/// numbering as one process would. `entriesChecked`: the run's check tested the entries' stored
/// values; `numbering` whether the run stores the numbering and the module's confirmation, asked
/// once the run holds the write lock; `outputOptions` as for one process. A failed or killed
/// worker fails the run: nothing is stored and no earlier file is touched.
/// `snapshot` the state of the database the workers read; `steps` sign the joined book and write
/// the manifest `manifest` before the outputs are put in place.
PrintOutcome PrintInWorkers(const livro::PrintJob& job, bool entriesChecked,
                            const std::string& snapshot, TkDatabase& db,
                            TkClientDataSet& establishments, const WorkersNumbering& numbering,
                            const TkOutputOptions& outputOptions, const PrintHooks& hooks,
                            OutputSteps& steps, RunManifest manifest);
