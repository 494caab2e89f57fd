// `livro-icms check` and the check a print runs first: the database against what the print of a
// scope would read.
#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "app/options.h"
#include "host/db/database.h"
#include "host/fiscal/check/check_finding.h"
#include "host/fiscal/check/check_scope.h"

struct CheckOptions {
  std::optional<std::string> database;      // --db; none: the built-in sample database
  std::vector<std::string> establishments;  // --establishment EMP:EST
  std::optional<std::string> from;          // --from
  std::optional<std::string> to;            // --to
  std::string state = "RS";                 // --state
};

/// Runs the check and prints every finding and a closing line on standard output; returns 0
/// without errors (warnings allowed), 1 with errors. Bad usage raises UsageError.
int RunCheck(const CheckOptions& options);

/// What the check of a print looks at: its establishments, range and state (--param included).
livro::CheckScope PrintCheckScope(const PrintOptions& options);
/// The check of a print's scope; none with --no-check.
std::optional<livro::CheckReport> CheckPrintScope(livro::Database& db, const PrintOptions& options);
/// A print stopped by the errors of its check: the findings (only the errors when `quiet`) and
/// why nothing was printed go to `err`; returns the exit status.
int RefusePrint(const livro::CheckReport& report, bool quiet, std::FILE* err);
