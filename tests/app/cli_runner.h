// Runs the built livro-icms executable and captures its exit status and output.
#pragma once

#include <string>
#include <vector>

struct CliResult {
  int status = -1;
  std::string out;
  std::string err;
};

/// Runs `livro-icms <args>` (a shell-quoted argument string) with standard input from /dev/null.
CliResult RunCli(const std::string& args, const std::string& env = {});

/// Runs several `livro-icms <args>` at the same time, as separate processes, and waits for all.
std::vector<CliResult> RunCliTogether(const std::vector<std::string>& args);

/// Every row of every table of a SQLite file, as text in a stable order (compares databases).
std::string DumpDatabase(const std::string& path);

/// Contents of a file ("" when missing).
std::string ReadFile(const std::string& path);
/// Standard output of a shell command.
std::string Shell(const std::string& command);
