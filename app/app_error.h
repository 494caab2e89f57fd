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
/// wrong kind. The option it is about is a member (the web page marks its field by it); the
/// message is "OPTION: DETAIL".
class UsageError : public AppError {
 public:
  /// An error of no single option.
  explicit UsageError(const std::string& message);
  /// An error of `option` ("--from", "--param pEstado"): "option: detail".
  UsageError(std::string option, std::string detail);
  /// An error of the `value` given to `option` ("--establishment", "1:7"): "option value: detail".
  UsageError(std::string option, std::string value, std::string detail);
  ~UsageError() override;

  /// The option, as the command line names it; "" for an error of no single option.
  const std::string& Option() const { return option_; }
  /// The value of the option the error is about ("" when the message names none).
  const std::string& Value() const { return value_; }
  /// The message without the option and its value.
  const std::string& Detail() const { return detail_; }

 private:
  std::string option_;
  std::string value_;
  std::string detail_;
};
