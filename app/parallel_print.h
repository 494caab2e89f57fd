// A print run in worker processes: establishments printed in parallel, their parts joined into
// the run's output in establishment order, the numbering stored once by this process.
#pragma once

#include "app/job/print_job.h"
#include "app/output_steps.h"
#include "app/print_command.h"
#include "host/data/client_dataset.h"
#include "host/db/database.h"
#include "host/engine/host_ui.h"
#include "host/render/output.h"

/// Whether the run prints in workers: --jobs above 1, a database other than the built-in sample,
/// no --dump-pages and more than one establishment.
bool UsesWorkers(const livro::PrintJob& job, TkClientDataSet& establishments);

/// Prints `establishments` in up to --jobs workers (each a `print-part` process of this program
/// over contiguous establishments) and gives the same output, trace, messages and stored
/// numbering as one process would. `entriesChecked`: the run's check tested the entries' stored
/// values; `storesNumbering`: the run stores the numbering (asked for confirmation first);
/// `outputOptions` as for one process. A failed or killed worker fails the run: nothing is
/// stored and no file is left.
PrintOutcome PrintInWorkers(const livro::PrintJob& job, bool entriesChecked,
                            const std::string& snapshot, TkDatabase& db,
                            TkClientDataSet& establishments, bool storesNumbering,
                            const TkOutputOptions& outputOptions, TkHostUI& ui,
                            const PrintHooks& hooks, OutputSteps& steps, RunManifest manifest);
