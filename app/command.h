// A subcommand of livro-icms: its options bound to a CLI11 subcommand, and the run it starts.
#pragma once

#include <CLI/CLI.hpp>
#include <functional>

/// What a command's set-up leaves: the subcommand it added and its run, called when it was chosen.
/// The run returns the exit status of a run that did not raise; errors carry their own status.
struct TkCommand {
  CLI::App* Cli = nullptr;
  std::function<int()> Run;
};

/// Flags every command that talks to the user shares.
struct TkUiFlags {
  bool Quiet = false;    // --quiet: only errors on standard error
  bool Verbose = false;  // --verbose: errors with their technical detail (SQL)
};

/// Adds --quiet and --verbose to `command`, bound to `flags`.
void AddUiFlags(CLI::App& command, TkUiFlags& flags);

/// Commands of livro-icms; each adds its subcommand to `app`.
TkCommand SetupPrintCommand(CLI::App& app, TkUiFlags& flags);
TkCommand SetupCheckCommand(CLI::App& app);
TkCommand SetupSampleDbCommand(CLI::App& app);
TkCommand SetupInitDbCommand(CLI::App& app);
TkCommand SetupVersionCommand(CLI::App& app);
TkCommand SetupNumberingCommand(CLI::App& app);
TkCommand SetupServeCommand(CLI::App& app);
TkCommand SetupUserCommand(CLI::App& app);
TkCommand SetupSignCommand(CLI::App& app);
TkCommand SetupVerifyCommand(CLI::App& app);
TkCommand SetupCfopMapCommand(CLI::App& app);
TkCommand SetupAssessCommand(CLI::App& app);
TkCommand SetupDueDayCommand(CLI::App& app);
