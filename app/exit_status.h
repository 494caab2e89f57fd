// The one place that turns an error into its message on standard error and the exit status.
#pragma once

#include <CLI/CLI.hpp>
#include <cstdio>
#include <exception>

/// Writes the message of `error` to `err` with the program's prefix and answers the exit status it
/// ends the program with: the status an AppError carries (UsageError 2), 2 for a command-line error
/// of `app` (0 after a help request, whose text goes to standard output), 1 for any other error.
/// Without `verbose`, the SQL text a database error carries is left out.
int ReportError(const std::exception& error, const CLI::App& app, bool verbose, std::FILE* err);
