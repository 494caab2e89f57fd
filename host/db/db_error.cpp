// The database layer's errors and the messages several of its parts raise.
#include "host/db/db_error.h"

// Carries the failed statement beside the message, so what() holds the user's text alone and
// Message() adds the SQL when there is one. The static functions fix the wording of the layer's
// own refusals, and EDatabaseError adds the code of the back end that refused.
EDbError::EDbError(const std::string& message, std::string sql)
    : Exception(message), sql_(std::move(sql)) {}

EDbError::~EDbError() = default;

std::string EDbError::Message() const {
  return sql_.empty() ? std::string(what()) : std::string(what()) + "\nSQL: " + sql_;
}

EDbError EDbError::NoConnection() {
  return EDbError("No database connection is open");
}

EDbError EDbError::ParameterForm(const std::string& sql) {
  return EDbError("The statement uses a parameter form other than :Name and ?", sql);
}

EDbError EDbError::ValueCount(std::size_t markers, const std::string& marker, std::size_t values,
                              const std::string& sql) {
  // Two markers and three values read: The statement has 2 "?" markers but 3 values were given.
  return EDbError("The statement has " + std::to_string(markers) + " " + marker + " but " +
                      std::to_string(values) + " values were given",
                  sql);
}

EDbError EDbError::NumberedParameters(const std::string& form, const std::string& sql) {
  return EDbError("Parâmetros numerados (" + form + ") não são aceitos", sql);
}

EDbError EDbError::InvalidRunState(const std::string& token) {
  return EDbError("Estado do banco de dados inválido para esta parte da impressão: " + token);
}

// The type of the first argument picks the back end: an int makes an SQLite error, a string a
// PostgreSQL one.
EDatabaseError::EDatabaseError(int code, const std::string& message, const std::string& sql)
    : EDbError(message, sql), backend_(livro::DbBackend::Sqlite), code_(code) {}

EDatabaseError::EDatabaseError(std::string sqlState, const std::string& message,
                               const std::string& sql)
    : EDbError(message, sql),
      backend_(livro::DbBackend::Postgres),
      sqlState_(std::move(sqlState)) {}

// Rewords an error for the user while handlers that test Code() or SqlState() still see the
// original values.
EDatabaseError::EDatabaseError(const EDatabaseError& error, const std::string& message)
    : EDbError(message, error.Sql()),
      backend_(error.backend_),
      code_(error.code_),
      sqlState_(error.sqlState_) {}

EDatabaseError::~EDatabaseError() = default;
