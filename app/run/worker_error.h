// The error that ended a worker's part, written into its result and raised again by the run as
// the same kind of error (a usage error with its option, a database error with its statement).
#pragma once

#include <exception>

#include "app/print_part.h"

namespace livro {

/// Records `error` in `result`: its kind (a usage error, an error with its own exit status, a
/// database error of either back end or of the layer, any other), status, message and fields.
void RecordPartError(const std::exception& error, PartResult& result);
/// Raises the error `result` records as the kind it was in the worker.
[[noreturn]] void RethrowPartError(const PartResult& result);

}  // namespace livro
