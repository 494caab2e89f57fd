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

/// An error that ends the program with its own exit status; its message is shown as it stands.
class AppError : public std::runtime_error {
 public:
  AppError(int status, const std::string& message);
  ~AppError() override;
  int Status() const { return status_; }

 private:
  int status_;
};

/// Bad usage (exit 2): an unknown establishment, a date that is not a date, an output of the
/// wrong kind.
class UsageError : public AppError {
 public:
  explicit UsageError(const std::string& message);
  ~UsageError() override;
};
