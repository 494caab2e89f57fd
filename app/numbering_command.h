// `livro-icms numbering show|reset`: the stored numbering of one establishment's book.
#pragma once

#include <CLI/CLI.hpp>
#include <string>

struct NumberingOptions {
  std::string database;       // --db
  std::string establishment;  // --establishment EMP:EST
  std::string from;           // --from (reset)
  bool yes = false;           // --yes (reset)
};

/// The `numbering` command and its two subcommands, declared on `app`.
struct NumberingCommand {
  NumberingOptions Options;
  CLI::App* Numbering = nullptr;
  CLI::App* Show = nullptr;
  CLI::App* Reset = nullptr;
};

/// Declares `numbering show` and `numbering reset` with their options.
void SetupNumberingCommand(CLI::App& app, NumberingCommand& command);

/// Runs the subcommand that was given; returns the exit status (0 done, 3 reset cancelled). Bad
/// usage raises UsageError.
int RunNumbering(const NumberingCommand& command);
