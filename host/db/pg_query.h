// A statement prepared on a PostgreSQL connection, run with text values the server types from
// their context (internal to host/db).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "host/db/pg_connection.h"
#include "host/db/prepared_query.h"

class TkPgQuery : public TkPreparedQuery {
 public:
  /// Prepares `sql` on the session; raises EDatabaseError when the server rejects it.
  TkPgQuery(std::shared_ptr<TkPgSession> session, const TSqlExpr& sql);
  /// Releases the statement on the server when the connection is still usable.
  ~TkPgQuery() override;
  int ColumnCount() const override;
  std::string ColumnName(int column) const override;
  TFieldType DeclaredType(int column) const override;

 private:
  TkPgQuery(std::shared_ptr<TkPgSession> session, const TSqlExpr& sql, TkParsedSql parsed);
  std::vector<std::vector<TVariant>> Execute(const std::vector<const TVariant*>& values,
                                             int maxRows) override;
  std::shared_ptr<TkPgSession> session_;
  std::string name_;
  TkPgResultPtr description_;  // columns and their types
};
