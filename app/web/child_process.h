// Programs the server runs as child processes: argv only (never a shell), the server's own
// descriptors kept from them; the server's prints and previews talk to theirs in JSON lines.
#pragma once

#include <sys/types.h>

#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

/// The descriptor a child of the server writes its events on (one JSON object a line).
inline constexpr int kChildEventsFd = 3;

/// How a child runs besides its arguments.
struct ChildSetup {
  /// In a process group of its own: a Ctrl-C on the server's terminal reaches the server only,
  /// which decides what the child does.
  bool ownProcessGroup = false;
  /// Standard error goes to this file ("": /dev/null).
  std::string errorFile;
};

/// A running child: its standard input a pipe from the server, descriptor 3 a pipe of its
/// events to the server. Sent SIGTERM when the thread that started it ends (the server died).
class ChildProcess {
 public:
  /// Starts `program` with `args`; raises std::runtime_error when it cannot.
  ChildProcess(const std::string& program, const std::vector<std::string>& args,
               const ChildSetup& setup);
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  /// Sends SIGTERM to a child still running and waits for it.
  ~ChildProcess();

  pid_t Pid() const { return pid_; }
  /// Writes `line` and a line break to the child's standard input; false when it is gone.
  bool Send(const std::string& line);
  /// The next event, or nullopt once the child closed its events (it ended); a line that is not
  /// a JSON object is skipped.
  std::optional<nlohmann::json> NextEvent();
  /// Waits for the child to end: its exit status, 128 + the signal's number when killed.
  int Wait();

 private:
  pid_t pid_ = -1;
  int input_ = -1;
  int events_ = -1;
  std::string buffer_;
  std::optional<int> status_;
};

/// The child's side: writes `event` as one line on descriptor 3; false when the server is gone.
bool WriteChildEvent(const nlohmann::json& event);
/// The child's side: the next line of its standard input; nullopt at its end.
std::optional<std::string> ReadServerLine();

/// Runs `program` with `args` to its end, its standard error read; `started` gets its pid.
struct ProgramResult {
  int status = -1;  // exit status, 128 + the signal's number when killed
  std::string err;
};
ProgramResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                         const std::function<void(pid_t)>& started);

/// This program's own executable; raises std::runtime_error when it cannot be found.
std::string OwnProgram();
