// A worker's error across the process boundary.
#include "app/run/worker_error.h"

#include "app/app_error.h"
#include "host/base/exception.h"
#include "host/db/db_error.h"

namespace livro {

namespace {

// The kinds an error crosses as; any other crosses as the general Exception.
constexpr const char* kUsage = "usage";
constexpr const char* kApp = "app";
constexpr const char* kSqlite = "sqlite";
constexpr const char* kPostgres = "postgres";
constexpr const char* kDb = "db";

}  // namespace

// The first matching cast wins, so where one of these classes derives from another, the derived
// one has to be tested first.
void RecordPartError(const std::exception& error, PartResult& result) {
  result.Status = kExitRunFailed;
  result.Error = error.what();
  // An empty kind stands for an error that matches no cast below; RethrowPartError then raises the
  // general Exception.
  result.ErrorKind.clear();
  if (const auto* usage = dynamic_cast<const UsageError*>(&error)) {
    result.ErrorKind = kUsage;
    result.Status = usage->Status();
    result.ErrorOption = usage->Option();
    result.ErrorValue = usage->Value();
    // With an option, the error crosses as separate option, value and detail, the arguments its
    // constructor gets back; without one, the what() text set above stays.
    if (!usage->Option().empty()) result.Error = usage->Detail();
  } else if (const auto* app = dynamic_cast<const AppError*>(&error)) {
    result.ErrorKind = kApp;
    result.Status = app->Status();
  } else if (const auto* backend = dynamic_cast<const EDatabaseError*>(&error)) {
    // Any back end other than Sqlite crosses as postgres, and this choice decides whether the code
    // or the SQLSTATE rebuilds the error.
    result.ErrorKind = backend->Backend() == DbBackend::Sqlite ? kSqlite : kPostgres;
    result.ErrorSql = backend->Sql();
    result.ErrorCode = backend->Code();
    result.ErrorSqlState = backend->SqlState();
  } else if (const auto* db = dynamic_cast<const EDbError*>(&error)) {
    result.ErrorKind = kDb;
    result.ErrorSql = db->Sql();
  }
}

void RethrowPartError(const PartResult& result) {
  const std::string& kind = result.ErrorKind;
  if (kind == kUsage) {
    if (result.ErrorOption.empty()) throw UsageError(result.Error);
    // An empty value selects the constructor without one, so an option recorded with no value
    // comes back the same way.
    if (!result.ErrorValue.empty()) {
      throw UsageError(result.ErrorOption, result.ErrorValue, result.Error);
    }
    throw UsageError(result.ErrorOption, result.Error);
  }
  if (kind == kApp) throw AppError(result.Status, result.Error);
  if (kind == kSqlite) throw EDatabaseError(result.ErrorCode, result.Error, result.ErrorSql);
  if (kind == kPostgres) throw EDatabaseError(result.ErrorSqlState, result.Error, result.ErrorSql);
  if (kind == kDb) throw EDbError(result.Error, result.ErrorSql);
  // Empty and unknown kinds end here, which keeps the [[noreturn]] promise: every path throws.
  throw Exception(result.Error);
}

}  // namespace livro
