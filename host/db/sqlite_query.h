// A prepared SQLite query with named and "?" parameters, rebound for every run (internal to
// host/db).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "host/db/prepared_query.h"

struct sqlite3_stmt;

namespace livro {

struct StatementFinalizer {
  void operator()(sqlite3_stmt* stmt) const noexcept;
};
using StatementPtr = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

class SqliteQuery : public PreparedQuery {
 public:
  /// Prepares `sql` on `db`; raises EDatabaseError when the database rejects it. `utf8`: the
  /// database stores its texts as UTF-8, so a visit sees them where they are stored.
  SqliteQuery(sqlite3* db, const TSqlExpr& sql, bool utf8 = false);
  ~SqliteQuery() override;
  int ColumnCount() const override;
  std::string ColumnName(int column) const override;
  std::string ColumnTable(int column) const override;
  TFieldType DeclaredType(int column) const override;

 private:
  SqliteQuery(sqlite3* db, const TSqlExpr& sql, ParsedSql parsed, bool utf8);
  std::vector<std::vector<TVariant>> Execute(const std::vector<const TVariant*>& values,
                                             int maxRows) override;
  void ExecuteVisit(const std::vector<const TVariant*>& values, const RowVisitor& visit) override;
  /// Resets the statement and binds every marker's value.
  void Start(const std::vector<const TVariant*>& values);
  /// Steps to the next row: false when there is none; raises EDatabaseError for an error.
  bool Step();
  void Bind(int position, const TVariant& value);
  /// Raises EDatabaseError for a result code other than SQLITE_OK.
  void check(int rc) const;
  sqlite3* db_;
  bool utf8_ = false;
  StatementPtr stmt_;
};

}  // namespace livro
