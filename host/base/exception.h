// Exception: the platform's general error, carrying the UTF-8 message the user sees.
#pragma once

#include <stdexcept>
#include <string>

/// The general exception class; its message (what()) is shown to the user as it stands.
class Exception : public std::runtime_error {
 public:
  explicit Exception(const std::string& message);
  ~Exception() override;
  /// The whole text: the message and the technical detail an error type keeps apart from it (a
  /// database error's statement), for a developer's eyes; what() is the user's.
  virtual std::string Message() const { return what(); }
};

/// A cast of an object to a class it does not belong to.
class EInvalidCast : public Exception {
 public:
  using Exception::Exception;
  ~EInvalidCast() override;
};
