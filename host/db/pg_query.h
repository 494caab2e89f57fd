// A statement prepared on a PostgreSQL connection, run with text values the server types from
// their context (internal to host/db).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "host/db/pg_connection.h"
#include "host/db/prepared_query.h"

namespace livro {

class PgQuery : public PreparedQuery {
 public:
  /// Prepares `sql` on the session; raises EDatabaseError when the server rejects it.
  PgQuery(std::shared_ptr<PgSession> session, const TSqlExpr& sql);
  /// Releases the statement on the server when the connection is still usable.
  ~PgQuery() override;
  int ColumnCount() const override;
  std::string ColumnName(int column) const override;
  TFieldType DeclaredType(int column) const override;

 private:
  PgQuery(std::shared_ptr<PgSession> session, const TSqlExpr& sql, ParsedSql parsed);
  std::vector<std::vector<TVariant>> Execute(const std::vector<const TVariant*>& values,
                                             int maxRows) override;
  std::shared_ptr<PgSession> session_;
  std::string name_;
  PgResultPtr description_;  // columns and their types
};

}  // namespace livro
