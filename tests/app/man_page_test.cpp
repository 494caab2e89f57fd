// The manual page livro-icms(1) describes every command and option that --help shows.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>

#include "cli_runner.h"

namespace {

const std::string kManPage = ReadFile(LIVRO_SOURCE_DIR "/man/livro-icms.1");

/// The option names of a --help text: "--name" and "-x" at the start of a usage line.
std::set<std::string> Options(const std::string& help) {
  std::set<std::string> names;
  const std::regex option(R"((^|\n)  (-\w),?(--[\w-]+)?|(^|\n)  (--[\w-]+))");
  for (std::sregex_iterator it(help.begin(), help.end(), option), end; it != end; ++it) {
    for (const std::size_t group : {std::size_t{2}, std::size_t{3}, std::size_t{5}}) {
      if ((*it)[group].matched) names.insert((*it)[group].str());
    }
  }
  return names;
}

/// The command names listed under "Comandos:" of a --help text.
std::set<std::string> Commands(const std::string& help) {
  std::set<std::string> names;
  const std::size_t start = help.find("Comandos:");
  if (start == std::string::npos) return names;
  const std::regex command(R"(\n  ([a-z][\w-]*) )");
  for (std::sregex_iterator
           it(help.begin() + static_cast<std::ptrdiff_t>(start), help.end(), command),
       end;
       it != end; ++it) {
    names.insert((*it)[1].str());
  }
  return names;
}

/// The name as roff writes it: every '-' escaped.
std::string Roff(const std::string& name) {
  return std::regex_replace(name, std::regex("-"), "\\-");
}

/// Checks the options of `livro-icms <command> --help`, then of its subcommands.
void CheckCommand(const std::string& command) {
  const CliResult help = RunCli(command + " --help");
  ASSERT_EQ(help.status, 0) << command << ": " << help.err;
  for (const std::string& option : Options(help.out)) {
    EXPECT_NE(kManPage.find(Roff(option)), std::string::npos)
        << "livro-icms " << command << " " << option << " is not in the manual page";
  }
  for (const std::string& sub : Commands(help.out)) {
    if (sub == "help") continue;
    EXPECT_NE(kManPage.find(command.empty() ? sub : command + " " + sub), std::string::npos)
        << "livro-icms " << command << " " << sub << " is not in the manual page";
    CheckCommand(command.empty() ? sub : command + " " + sub);
  }
}

TEST(ManPage, DescribesEveryCommandAndOptionOfTheHelp) {
  ASSERT_FALSE(kManPage.empty());
  CheckCommand("");
}

}  // namespace
