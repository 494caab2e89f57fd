// A prepared SQLite query with named and "?" parameters, rebound for every run (internal to
// host/db).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "host/db/database.h"

struct sqlite3_stmt;

struct TkStatementFinalizer {
  void operator()(sqlite3_stmt* stmt) const noexcept;
};
using TkStatementPtr = std::unique_ptr<sqlite3_stmt, TkStatementFinalizer>;

/// A statement prepared once; ":Name" parameters take the values of each run in order of
/// appearance, "?" markers the values of the TSqlExpr, both by position in the text.
class TkSqliteQuery {
 public:
  /// Prepares `sql` on `db`; raises EDatabaseError when the database rejects it.
  TkSqliteQuery(sqlite3* db, const TSqlExpr& sql);
  /// Binds `named` and runs; returns up to `maxRows` rows (all when negative) as stored values
  /// (null, integer, float or text). Raises Exception for a wrong number of values.
  std::vector<std::vector<TVariant>> Run(const std::vector<TVariant>& named, int maxRows);
  /// Takes the "?" values of the next runs; raises Exception for a wrong number of them.
  void SetPositional(std::vector<TVariant> values);
  int ColumnCount() const;
  std::string ColumnName(int column) const;
  /// The table a column is read from ("" for an expression).
  std::string ColumnTable(int column) const;
  /// The field type the column's declared type gives; ftUnknown for an expression column.
  TFieldType DeclaredType(int column) const;
  const std::string& Sql() const { return sql_; }

 private:
  void Bind(int position, const TVariant& value);
  sqlite3* db_;
  std::string sql_;  // the text as given, for messages
  TkStatementPtr stmt_;
  std::vector<bool> markerIsNamed_;   // per marker in order of appearance
  std::vector<TVariant> positional_;  // values of the "?" markers
  std::size_t namedCount_ = 0;
};

/// Field type of a column: its declared type, else the storage class of its first non-null value
/// (text when there is none).
TFieldType ColumnFieldType(const TkSqliteQuery& query, int column,
                           const std::vector<std::vector<TVariant>>& rows);
