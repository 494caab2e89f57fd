// Exception: the platform's general error, carrying the UTF-8 message the user sees.
#pragma once

#include <stdexcept>
#include <string>

/// The general exception class; its message is shown to the user as it stands.
class Exception : public std::runtime_error {
 public:
  explicit Exception(const std::string& message);
  ~Exception() override;
  std::string Message() const { return what(); }
};

/// A cast of an object to a class it does not belong to.
class EInvalidCast : public Exception {
 public:
  using Exception::Exception;
  ~EInvalidCast() override;
};
