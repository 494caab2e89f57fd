// The `init-db` and server `sample-db` commands of the command line.
#pragma once

#include <CLI/CLI.hpp>
#include <string>

/// Adds `init-db TARGET` to `app`; `target` receives its argument.
CLI::App* AddInitDbCommand(CLI::App& app, std::string& target);
/// Runs `sample-db TARGET`: a server database (URI or conninfo) or an SQLite file.
void RunSampleDb(const std::string& target);
