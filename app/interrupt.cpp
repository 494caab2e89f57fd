// Signal handlers of a run and the section that holds the signals back.
#include "app/interrupt.h"

#include <pthread.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>

#include "host/render/temp_file.h"

namespace {

// Ends a run on the signals of kSignals and lets a caller hold them back. Normal code and the
// handler share a fixed table of worker pids, where 0 marks a free slot; the handler ends the
// listed workers first, then removes the temporaries and exits without unwinding.
constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int kSignalExitBase = 128;
constexpr std::size_t kMaxWorkers = 1024;

std::array<pid_t, kMaxWorkers> gWorkers{};

extern "C" void OnInterrupt(int signal) {
  for (const pid_t pid : gWorkers) {
    if (pid > 0) ::kill(pid, SIGTERM);
  }
  // Waiting is a second pass so that no worker's SIGTERM is delayed by another that is slow to
  // end.
  for (const pid_t pid : gWorkers) {
    if (pid > 0) ::waitpid(pid, nullptr, 0);
  }
  RemoveTempFilesOnSignal();
  _exit(kSignalExitBase + signal);
}

sigset_t HandledSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (int s : kSignals) sigaddset(&set, s);
  return set;
}

}  // namespace

void InstallInterruptHandlers() {
  struct sigaction action {};
  action.sa_handler = &OnInterrupt;
  action.sa_mask = HandledSignals();  // one handler at a time
  for (int s : kSignals) sigaction(s, &action, nullptr);
}

void ListWorkerProcess(pid_t pid) {
  for (pid_t& slot : gWorkers) {
    if (slot == 0) {
      slot = pid;
      return;
    }
  }
}

void UnlistWorkerProcess(pid_t pid) {
  for (pid_t& slot : gWorkers) {
    if (slot == pid) slot = 0;
  }
}

livro::InterruptsHeld::InterruptsHeld() {
  const sigset_t set = HandledSignals();
  pthread_sigmask(SIG_BLOCK, &set, &previous_);
}

bool livro::InterruptsHeld::TakePending() {
  const sigset_t set = HandledSignals();
  // A zero timeout makes sigtimedwait poll, so the loop below ends as soon as none of the blocked
  // signals is pending.
  const timespec now{};
  bool taken = false;
  while (sigtimedwait(&set, nullptr, &now) > 0) taken = true;
  return taken;
}

livro::InterruptsHeld::~InterruptsHeld() {
  pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
}
