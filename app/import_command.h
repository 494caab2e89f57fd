// The import-efd command: EFD ICMS/IPI files into the database, in one transaction.
#pragma once

#include <CLI/CLI.hpp>
#include <string>
#include <vector>

#include "app/command.h"

struct ImportOptions {
  std::string database;                     // --db
  std::vector<std::string> files;           // FILE... (a folder: its .txt files in date order)
  std::string reductionColumn = "isentas";  // --reduction-column isentas|outras
  int regime = 0;                           // --regime
  std::string regimeFrom;                   // --regime-from
  bool verbose = false;                     // --verbose
};

/// Adds `import-efd` to `app` (with --quiet and --verbose bound to `flags`).
livro::Command SetupImportEfdCommand(CLI::App& app, livro::UiFlags& flags);
/// Runs it: 0 when imported; raises AppError (exit 1) when a file is refused, UsageError for bad
/// usage. --verbose lists the records not read; --quiet leaves the warnings out.
int RunImport(const ImportOptions& options, const livro::UiFlags& flags);
