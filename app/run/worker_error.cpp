// A worker's error across the process boundary.
#include "app/run/worker_error.h"

#include "app/app_error.h"

namespace livro {

void RecordPartError(const std::exception& error, PartResult& result) {
  result.Status = kExitRunFailed;
  result.Error = error.what();
  if (const auto* usage = dynamic_cast<const UsageError*>(&error)) {
    result.Status = usage->Status();
    result.ErrorOption = usage->Option();
    if (!usage->Option().empty()) result.Error = usage->Detail();
  } else if (const auto* app = dynamic_cast<const AppError*>(&error)) {
    result.Status = app->Status();
  }
}

void RethrowPartError(const PartResult& result) {
  // The kind of the error and the option it names cross from the worker as they were.
  if (result.Status == kExitUsage) {
    if (result.ErrorOption.empty()) throw UsageError(result.Error);
    throw UsageError(result.ErrorOption, result.Error);
  }
  throw AppError(result.Status, result.Error);
}

}  // namespace livro
