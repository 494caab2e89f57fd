// Errors of the command line, each carrying the exit status it ends the program with.
#pragma once

#include <stdexcept>
#include <string>

enum ExitStatus {
  kExitPrinted = 0,
  kExitRunFailed = 1,
  kExitUsage = 2,
  kExitCancelled = 3,
  kExitNothingPrinted = 4,  // the run printed no page: no output file
};

/// Bad usage: an unknown establishment, a date that is not a date, an output of the wrong kind.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
  ~UsageError() override;
};
