// The worker processes of a print run: each a `print-part` process of this program, started with a
// pipe for its progress, followed until all ended or one failed, and ended when the run ends early.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace livro {

/// The descriptor a worker writes its progress on.
inline constexpr int kProgressFd = 3;

struct Worker {
  std::size_t Index = 0;
  std::string First, Last;  // its first and last establishments, for messages
  pid_t Pid = -1;
  int Progress = -1;  // read end of its progress pipe
  std::string ResultPath;
  bool Ended = false;
  bool Joined = false;  // it said it reads the run's state of the database
  int WaitStatus = 0;
};

/// The run's workers: started, followed and, when the run ends early, ended and waited for.
class WorkerSet {
 public:
  /// `program`: this program's executable (see ProgramPath).
  explicit WorkerSet(std::string program) : program_(std::move(program)) {}
  WorkerSet(const WorkerSet&) = delete;
  WorkerSet& operator=(const WorkerSet&) = delete;
  /// Sends SIGTERM to the workers still running and waits for every one.
  ~WorkerSet();

  /// Starts `worker` on the part spec at `specPath`; raises Exception when it cannot.
  void Start(Worker worker, const std::string& specPath);
  /// Follows the workers until all ended or one failed; `onProgress(pages, establishments)` is
  /// called with what each progress read adds, `onJoined` once every worker has said it reads the
  /// run's state of the database (or ended). Returns the failed worker, if any.
  Worker* Follow(const std::function<void(int, int)>& onProgress,
                 const std::function<void()>& onJoined);

  std::vector<Worker>& All() { return workers_; }

 private:
  void End(Worker& w);

  std::string program_;
  std::vector<Worker> workers_;
};

/// This program's executable, for its workers; raises Exception when it cannot be found.
std::string ProgramPath();

}  // namespace livro
