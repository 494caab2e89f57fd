// The command line in Portuguese: help labels and the texts of command-line errors.
#pragma once

#include <CLI/CLI.hpp>
#include <string>

/// Help of `app` and of its subcommands in Portuguese (labels, groups, the help flag). Call
/// before adding subcommands, which copy the help flag.
void UsePortugueseHelp(CLI::App& app);

/// The Portuguese message of a command-line error of `app` (unknown option or command, missing
/// option or value).
std::string ParseErrorText(const CLI::ParseError& error, const CLI::App& app);

/// "print, sample-db, version": the commands of `app`.
std::string CommandList(const CLI::App& app);
