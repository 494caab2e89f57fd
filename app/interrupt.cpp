// Signal handlers of a run and the section that holds the signals back.
#include "app/interrupt.h"

#include <pthread.h>
#include <unistd.h>

#include "host/render/temp_file.h"

namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int kSignalExitBase = 128;

extern "C" void OnInterrupt(int signal) {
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

TkInterruptsHeld::TkInterruptsHeld() {
  const sigset_t set = HandledSignals();
  pthread_sigmask(SIG_BLOCK, &set, &previous_);
}

TkInterruptsHeld::~TkInterruptsHeld() {
  pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
}
