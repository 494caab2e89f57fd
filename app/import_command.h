// The import-efd command: EFD ICMS/IPI files into the database, in one transaction.
#pragma once

#include <CLI/CLI.hpp>
#include <string>
#include <vector>

struct ImportOptions {
  std::string database;                     // --db
  std::vector<std::string> files;           // FILE... (a folder: its .txt files in date order)
  std::string reductionColumn = "isentas";  // --reduction-column isentas|outras
  int regime = 0;                           // --regime
  std::string regimeFrom;                   // --regime-from
  bool verbose = false;                     // --verbose
};

/// Declares the subcommand and its options on `app`.
CLI::App* SetupImportCommand(CLI::App& app, ImportOptions& options);
/// Runs it; returns the exit status (0 imported, 1 refused). Raises UsageError for bad usage.
int RunImport(const ImportOptions& options);
