// Joining the parts of a run printed in workers: the traces, with their page numbers shifted, and
// the parts of a text book.
#pragma once

#include <string>
#include <vector>

#include "app/print_part.h"
#include "host/render/temp_file.h"

namespace livro {

/// The trace of the run: each worker's lines of a pass after those of the workers before it in
/// that pass, their page numbers shifted by the pages those printed in it. Raises Exception for a
/// line that is not a trace's.
void JoinTraces(const std::vector<std::string>& traces, const std::vector<PartResult>& results,
                TempFile& out);

/// Appends the file at `path` to `out`; raises Exception when it cannot be read.
void AppendFile(const std::string& path, TempFile& out);

}  // namespace livro
