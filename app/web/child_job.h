// The child's side of a run the server hands over: its job read from standard input, its result
// written as the last event (child_process.h), an error turned into a result with its status.
#pragma once

#include <functional>
#include <nlohmann/json.hpp>

#include "app/job/print_job.h"

/// Installs the child's signal handling, reads the job ({"job": …}, the first line of standard
/// input), runs `work` on it and writes {"result": what it returned} — {"status", "error"} when it
/// raised, or when no job came (`missingJob` is then the error). Returns the result's status.
int RunChildJob(const char* missingJob,
                const std::function<nlohmann::json(const livro::PrintJob&)>& work);
