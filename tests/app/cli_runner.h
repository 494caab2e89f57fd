// Runs the built livro-icms executable and captures its exit status and output.
#pragma once

#include <string>

struct CliResult {
  int status = -1;
  std::string out;
  std::string err;
};

/// Runs `livro-icms <args>` (a shell-quoted argument string) with standard input from /dev/null.
CliResult RunCli(const std::string& args, const std::string& env = {});

/// Contents of a file ("" when missing).
std::string ReadFile(const std::string& path);
/// Standard output of a shell command.
std::string Shell(const std::string& command);
