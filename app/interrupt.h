// Ending a run on SIGINT, SIGTERM or SIGHUP: temporary outputs removed, exit 128 + the signal.
#pragma once

#include <sys/types.h>

#include <csignal>

/// Installs the handlers (once): on one of the three signals the temporary files not yet given
/// their names are removed and the program exits with 128 + the signal's number (130, 143, 129).
/// Nothing is stored: an open database transaction ends with the process and is rolled back.
void InstallInterruptHandlers();

/// The worker processes of a run: on one of the three signals each listed worker is sent SIGTERM
/// and waited for before the temporaries are removed. Call both with the signals held back.
void ListWorkerProcess(pid_t pid);
void UnlistWorkerProcess(pid_t pid);

namespace livro {

/// Holds the three signals back while it lives; one that arrives meanwhile acts when it ends.
/// Guards the step from "book on disk" to "numbering committed", which must not be cut in two.
class InterruptsHeld {
 public:
  InterruptsHeld();
  ~InterruptsHeld();
  InterruptsHeld(const InterruptsHeld&) = delete;
  InterruptsHeld& operator=(const InterruptsHeld&) = delete;

  /// Takes the signals that arrived meanwhile, so they do not act when this ends; returns
  /// whether there was one.
  bool TakePending();

 private:
  sigset_t previous_;
};

}  // namespace livro
