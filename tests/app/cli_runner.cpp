// Running the executable under test.
#include "cli_runner.h"

#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

// Runs the program and other commands for the tests and hands back their output as strings.
// Program runs go through the shell with both output streams sent to temporary files, which are
// read back and deleted. The file names contain the process id, so test processes running side by
// side do not overwrite each other's, while successive RunCli calls reuse theirs. RunCliTogether
// adds an index because its children are alive at the same time. The database dump reads SQLite
// directly, without the program.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The command's exit status and standard error are not returned, so a failure shows only as empty
// or unexpected text.
std::string Shell(const std::string& command) {
  std::string result;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return result;
  char buffer[4096];
  // Appending by count keeps zero bytes, and the loop ends when fread returns 0.
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) result.append(buffer, n);
  pclose(pipe);
  return result;
}

namespace {

// args reaches the shell as written, so the caller must quote it. env goes in front as NAME=value
// assignments. With input from /dev/null, a question to the user finds no terminal.
std::string CommandLine(const std::string& args, const std::string& env, const std::string& out,
                        const std::string& err) {
  return env + " " LIVRO_BINARY_DIR "/bin/livro-icms " + args + " </dev/null >" + out + " 2>" + err;
}

std::string TempName(const std::string& what, const std::string& tag) {
  return (std::filesystem::temp_directory_path() / ("livro-cli-" + what + "-" + tag + ".txt"))
      .string();
}

}  // namespace

// All children are started before the first wait, so they really overlap. Results follow the order
// of args, whichever child ends first.
std::vector<CliResult> RunCliTogether(const std::vector<std::string>& args) {
  std::vector<pid_t> children;
  std::vector<CliResult> results(args.size());
  const std::string tag = std::to_string(getpid()) + "-";
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string command = CommandLine(args[i], "", TempName("out", tag + std::to_string(i)),
                                            TempName("err", tag + std::to_string(i)));
    const pid_t child = fork();
    if (child == 0) {
      execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
      // Reached only if execl fails. _exit avoids running the parent's exit handlers or flushing
      // its copied buffers a second time.
      _exit(127);
    }
    children.push_back(child);
  }
  for (std::size_t i = 0; i < children.size(); ++i) {
    int raw = 0;
    // Waiting in a fixed order cannot block a child, because the output goes to files and not to
    // pipes that could fill up.
    waitpid(children[i], &raw, 0);
    // The exit code has meaning only after a normal exit; -1 marks any other end.
    results[i].status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    const std::string out = TempName("out", tag + std::to_string(i));
    const std::string err = TempName("err", tag + std::to_string(i));
    results[i].out = ReadFile(out);
    results[i].err = ReadFile(err);
    std::filesystem::remove(out);
    std::filesystem::remove(err);
  }
  return results;
}

// Problems are written into the returned text instead of being thrown, so they appear in the
// comparison.
std::string DumpDatabase(const std::string& path) {
  sqlite3* raw = nullptr;
  std::string dump;
  if (sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    // SQLite usually returns a handle even when opening fails, and it has to be closed as well.
    sqlite3_close(raw);
    return "cannot open " + path;
  }
  std::unique_ptr<sqlite3, int (*)(sqlite3*)> db(raw, &sqlite3_close);
  auto each = [&](const std::string& sql, auto&& onRow) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db.get(), sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
      dump += "cannot read: " + sql + "\n";
      return;
    }
    std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> owned(stmt, &sqlite3_finalize);
    while (sqlite3_step(stmt) == SQLITE_ROW) onRow(stmt);
  };
  std::vector<std::string> tables;
  each("select name from sqlite_master where type = 'table' order by name", [&](sqlite3_stmt* s) {
    // Copied at once, because SQLite's text pointer is valid only until the next step.
    tables.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)));
  });
  for (const std::string& table : tables) {
    dump += "[" + table + "]\n";
    // Ordering by rowid makes two dumps comparable line by line.
    each("select * from \"" + table + "\" order by rowid", [&](sqlite3_stmt* s) {
      for (int c = 0; c < sqlite3_column_count(s); ++c) {
        const unsigned char* text = sqlite3_column_text(s, c);
        dump += text != nullptr ? reinterpret_cast<const char*>(text) : "NULL";
        dump += '|';
      }
      dump += '\n';
    });
  }
  return dump;
}

CliResult RunCli(const std::string& args, const std::string& env) {
  const auto dir = std::filesystem::temp_directory_path();
  const std::string tag = std::to_string(getpid());
  const std::string out = (dir / ("livro-cli-out-" + tag + ".txt")).string();
  const std::string err = (dir / ("livro-cli-err-" + tag + ".txt")).string();
  const std::string command = CommandLine(args, env, out, err);
  const int raw = std::system(command.c_str());
  CliResult r;
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  r.out = ReadFile(out);
  r.err = ReadFile(err);
  std::filesystem::remove(out);
  std::filesystem::remove(err);
  return r;
}
