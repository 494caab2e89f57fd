// Starting, following and ending the worker processes of a run.
#include "app/run/worker_set.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "app/app_error.h"
#include "app/interrupt.h"
#include "app/print_part.h"
#include "host/base/exception.h"

namespace livro {

// Forks the print processes, watches their progress pipes together and reaps them. Start adds a
// worker with the read end of its pipe; Follow polls those ends, takes end of file as the worker's
// end and has End collect its status. The destructor signals all running workers before it waits
// for the first, so they shut down side by side. Follow returns a pointer into the worker list,
// which a later Start may invalidate.
WorkerSet::~WorkerSet() {
  for (Worker& w : workers_) {
    if (!w.Ended) ::kill(w.Pid, SIGTERM);
  }
  for (Worker& w : workers_) End(w);
}

void WorkerSet::Start(Worker worker, const std::string& specPath) {
  int pipeFds[2];
  // Close-on-exec keeps later workers from holding this pipe's read end after their exec.
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
    throw Exception(std::string("Não foi possível criar o canal de um processo de impressão: ") +
                    std::strerror(errno));
  }
  const char* argv[] = {program_.c_str(), kPrintPartCommand, specPath.c_str(), nullptr};
  const pid_t parent = ::getpid();
  sigset_t set, previous;
  sigemptyset(&set);
  // These signals stay blocked until the new pid is listed, so none is handled between the fork
  // and the listing. The child restores the old mask because exec would keep the blocked one.
  for (int s : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&set, s);
  ::pthread_sigmask(SIG_BLOCK, &set, &previous);
  const pid_t pid = ::fork();
  if (pid == 0) {
    // Only async-signal-safe calls until exec.
    ::sigprocmask(SIG_SETMASK, &previous, nullptr);
    // dup2 onto the same descriptor does nothing and would leave close-on-exec set, so the flag is
    // cleared instead; a real copy starts without it.
    if (pipeFds[1] == kProgressFd) {
      ::fcntl(kProgressFd, F_SETFD, 0);
    } else {
      ::dup2(pipeFds[1], kProgressFd);
    }
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    // A parent that died before prctl took effect sends no death signal; a changed parent pid
    // reveals that case.
    if (::getppid() != parent) ::_exit(kExitRunFailed);
    ::execv(program_.c_str(), const_cast<char* const*>(argv));
    ::_exit(127);
  }
  // Saved now because the calls below may overwrite errno.
  const int forkError = errno;
  if (pid > 0) ListWorkerProcess(pid);
  ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  ::close(pipeFds[1]);
  if (pid < 0) {
    ::close(pipeFds[0]);
    throw Exception(std::string("Não foi possível iniciar um processo de impressão: ") +
                    std::strerror(forkError));
  }
  worker.Pid = pid;
  worker.Progress = pipeFds[0];
  workers_.push_back(std::move(worker));
}

Worker* WorkerSet::Follow(const std::function<void(int, int)>& onProgress,
                          const std::function<void()>& onJoined) {
  bool allJoined = false;
  for (;;) {
    // Runs onJoined at most once per call; ended workers count as joined, so one that finishes
    // early does not hold it back.
    if (!allJoined && std::all_of(workers_.begin(), workers_.end(), [](const Worker& w) {
          return w.Joined || w.Ended || w.Progress < 0;
        })) {
      allJoined = true;
      if (onJoined) onJoined();
    }
    std::vector<pollfd> fds;
    std::vector<Worker*> open;
    for (Worker& w : workers_) {
      if (w.Progress >= 0) {
        fds.push_back({w.Progress, POLLIN, 0});
        open.push_back(&w);
      }
    }
    if (fds.empty()) return nullptr;
    const int ready = ::poll(fds.data(), fds.size(), -1);
    if (ready < 0 && errno != EINTR) {
      throw Exception(std::string("Falha ao acompanhar os processos de impressão: ") +
                      std::strerror(errno));
    }
    // After an interrupted poll, ready is negative: the loop is skipped and the descriptors are
    // gathered again.
    for (std::size_t i = 0; ready > 0 && i < fds.size(); ++i) {
      if (fds[i].revents == 0) continue;
      char buffer[4096];
      const ssize_t got = ::read(fds[i].fd, buffer, sizeof buffer);
      if (got > 0) {
        // Each event is a single byte, so a read may cut the stream anywhere: three page bytes and
        // one establishment byte give onProgress(3, 1).
        int pages = 0, establishments = 0;
        for (ssize_t c = 0; c < got; ++c) {
          if (buffer[c] == kProgressPage) ++pages;
          if (buffer[c] == kProgressEstablishment) ++establishments;
          if (buffer[c] == kProgressJoined) open[i]->Joined = true;
        }
        onProgress(pages, establishments);
        continue;
      }
      if (got < 0 && errno == EINTR) continue;
      // The pipe closed: the worker has ended.
      Worker& w = *open[i];
      ::close(w.Progress);
      w.Progress = -1;
      End(w);
      // Death by a signal counts as failure, as does a non-zero exit; the other workers are left
      // running for the destructor to end.
      if (!(WIFEXITED(w.WaitStatus) && WEXITSTATUS(w.WaitStatus) == 0)) return &w;
    }
  }
}

void WorkerSet::End(Worker& w) {
  // Closed before the wait, so a worker blocked on a full pipe gets a write error or SIGPIPE
  // instead of blocking forever.
  if (w.Progress >= 0) {
    ::close(w.Progress);
    w.Progress = -1;
  }
  // The destructor also calls End for workers already reaped, whose pid the system may have given
  // to another process.
  if (w.Ended) return;
  while (::waitpid(w.Pid, &w.WaitStatus, 0) < 0 && errno == EINTR) {
  }
  w.Ended = true;
  const InterruptsHeld held;
  UnlistWorkerProcess(w.Pid);
}

std::string ProgramPath() {
  std::error_code error;
  const auto path = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error)
    throw Exception("Não foi possível localizar o programa para os processos de impressão");
  return path.string();
}

}  // namespace livro
