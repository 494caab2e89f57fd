// A subcommand of livro-icms: its options bound to a CLI11 subcommand, and the run it starts.
#pragma once

#include <CLI/CLI.hpp>
#include <functional>

namespace livro {

/// What a command's set-up leaves: the subcommand it added and its run, called when it was chosen.
/// The run returns the exit status of a run that did not raise; errors carry their own status.
struct Command {
  CLI::App* Cli = nullptr;
  std::function<int()> Run;
};

/// Flags every command that talks to the user shares.
struct UiFlags {
  bool Quiet = false;    // --quiet: only errors on standard error
  bool Verbose = false;  // --verbose: errors with their technical detail (SQL)
};

}  // namespace livro

/// Adds --quiet and --verbose to `command`, bound to `flags`.
void AddUiFlags(CLI::App& command, livro::UiFlags& flags);

/// Commands of livro-icms; each adds its subcommand to `app`.
livro::Command SetupPrintCommand(CLI::App& app, livro::UiFlags& flags);
livro::Command SetupCheckCommand(CLI::App& app);
livro::Command SetupSampleDbCommand(CLI::App& app);
livro::Command SetupInitDbCommand(CLI::App& app);
livro::Command SetupVersionCommand(CLI::App& app);
livro::Command SetupNumberingCommand(CLI::App& app);
livro::Command SetupServeCommand(CLI::App& app);
livro::Command SetupUserCommand(CLI::App& app);
livro::Command SetupSignCommand(CLI::App& app);
livro::Command SetupVerifyCommand(CLI::App& app);
livro::Command SetupCfopMapCommand(CLI::App& app);
livro::Command SetupAssessCommand(CLI::App& app);
livro::Command SetupDueDayCommand(CLI::App& app);
