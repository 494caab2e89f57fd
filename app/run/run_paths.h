// The files a print run reads and writes, for the check that no output overwrites another file.
#pragma once

#include <vector>

#include "app/job/print_job.h"
#include "app/output_paths.h"
#include "host/data/client_dataset.h"

namespace livro {

/// The database, trace, page dump, manifest and output of `job`; with --split, the file of each
/// establishment of `establishments` (when given) in place of -o. `establishments` is left on
/// its first row.
std::vector<RunPath> RunPaths(const PrintJob& job, TkClientDataSet* establishments);

}  // namespace livro
