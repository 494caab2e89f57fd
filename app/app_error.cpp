// The command line's error types.
#include "app/app_error.h"

AppError::AppError(int status, const std::string& message)
    : std::runtime_error(message), status_(status) {}

AppError::~AppError() = default;

// Option() and Value() stay empty here, and the detail is the whole message.
UsageError::UsageError(const std::string& message)
    : AppError(kExitUsage, message), detail_(message) {}

// The base class is initialized before the members, so the message is put together while `option`
// and `detail` still hold their text; the moves come after.
UsageError::UsageError(std::string option, std::string detail)
    : AppError(kExitUsage, option + ": " + detail),
      option_(std::move(option)),
      detail_(std::move(detail)) {}

UsageError::UsageError(std::string option, std::string value, std::string detail)
    : AppError(kExitUsage, option + " " + value + ": " + detail),
      option_(std::move(option)),
      value_(std::move(value)),
      detail_(std::move(detail)) {}

UsageError::~UsageError() = default;
