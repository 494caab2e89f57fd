// The database layer's errors: EDbError for a statement or a connection the layer refuses, with
// the statement kept apart from the message (shown only on request), and EDatabaseError for what
// a back end refused, with its own code.
#pragma once

#include <cstddef>
#include <string>

#include "host/base/exception.h"

namespace livro {

enum class DbBackend { Sqlite, Postgres };

}  // namespace livro

/// An error of the database layer. The message is the text the user sees; the statement it is
/// about, when any, is Sql() and never part of the message.
class EDbError : public Exception {
 public:
  explicit EDbError(const std::string& message, std::string sql = {});
  ~EDbError() override;
  /// The statement the error is about ("" when none).
  const std::string& Sql() const { return sql_; }
  /// The message and, on a line of its own, the statement ("SQL: ...").
  std::string Message() const override;

  /// No connection to run a statement on.
  static EDbError NoConnection();
  /// A statement that marks its values other than with :Name and ?.
  static EDbError ParameterForm(const std::string& sql);
  /// A statement whose `marker` parameters ("\"?\" markers", "named parameters") number
  /// `markers` while `values` values were given.
  static EDbError ValueCount(std::size_t markers, const std::string& marker, std::size_t values,
                             const std::string& sql);
  /// A statement with numbered parameters of `form` ("?NNN", "$N").
  static EDbError NumberedParameters(const std::string& form, const std::string& sql);
  /// A state of the database handed to a worker's part that is none of the run's.
  static EDbError InvalidRunState(const std::string& token);

 private:
  std::string sql_;
};

/// What a back end refused: its own code and message, and the statement that failed.
class EDatabaseError : public EDbError {
 public:
  /// An SQLite error with its (extended) result code.
  EDatabaseError(int code, const std::string& message, const std::string& sql);
  /// A PostgreSQL error with its SQLSTATE (empty when the server gave none, as for a connection
  /// that could not be made).
  EDatabaseError(std::string sqlState, const std::string& message, const std::string& sql);
  /// `error` with another message (its code and statement kept).
  EDatabaseError(const EDatabaseError& error, const std::string& message);
  EDatabaseError(const EDatabaseError&) = default;
  ~EDatabaseError() override;
  livro::DbBackend Backend() const { return backend_; }
  /// SQLite's result code; 0 for PostgreSQL.
  int Code() const { return code_; }
  /// PostgreSQL's SQLSTATE ("42P01"); empty for SQLite.
  const std::string& SqlState() const { return sqlState_; }

 private:
  livro::DbBackend backend_;
  int code_ = 0;
  std::string sqlState_;
};
