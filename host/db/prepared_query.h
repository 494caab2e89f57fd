// A statement prepared once on a connection and run again with new values; each back end derives
// from it (internal to host/db).
#pragma once

#include <string>
#include <vector>

#include "host/db/database.h"
#include "host/db/row_view.h"
#include "host/db/sql_parameters.h"

namespace livro {

/// ":Name" parameters take the values of each run in order of appearance, "?" markers the
/// values of the TSqlExpr, both by position in the text.
class PreparedQuery {
 public:
  virtual ~PreparedQuery();
  PreparedQuery(const PreparedQuery&) = delete;
  PreparedQuery& operator=(const PreparedQuery&) = delete;

  /// Binds `named` and runs; returns up to `maxRows` rows (all when negative) as stored values
  /// (null, integer, float or text). Raises Exception for a wrong number of values.
  std::vector<std::vector<TVariant>> Run(const std::vector<TVariant>& named, int maxRows);
  /// Binds `named` and runs, showing each row to `visit` until it returns false.
  void Visit(const std::vector<TVariant>& named, const RowVisitor& visit);
  /// Takes the "?" values of the next runs; raises Exception for a wrong number of them.
  void SetPositional(std::vector<TVariant> values);
  virtual int ColumnCount() const = 0;
  virtual std::string ColumnName(int column) const = 0;
  /// The table a column is read from ("" for an expression, or where the back end does not say).
  virtual std::string ColumnTable(int /*column*/) const { return {}; }
  /// The field type the column's declared type gives; ftUnknown for an expression column.
  virtual TFieldType DeclaredType(int column) const = 0;
  const std::string& Sql() const { return sql_; }

 protected:
  /// Takes the markers of `parsed`; raises Exception when the "?" values do not match them.
  PreparedQuery(const TSqlExpr& sql, const ParsedSql& parsed);
  /// Runs with every marker's value, in marker order.
  virtual std::vector<std::vector<TVariant>> Execute(const std::vector<const TVariant*>& values,
                                                     int maxRows) = 0;
  /// Runs and shows each row to `visit`; by default over the rows Execute reads.
  virtual void ExecuteVisit(const std::vector<const TVariant*>& values, const RowVisitor& visit);
  std::size_t MarkerCount() const { return markerIsNamed_.size(); }

 private:
  /// Every marker's value for a run with `named`, in marker order.
  std::vector<const TVariant*> MarkerValues(const std::vector<TVariant>& named) const;
  std::string sql_;  // the text as given, for messages
  std::vector<bool> markerIsNamed_;
  std::vector<TVariant> positional_;
  std::size_t namedCount_ = 0;
};

}  // namespace livro

/// Field type of a column: its declared type, else the kind of its first non-null value (text
/// when there is none).
TFieldType ColumnFieldType(const livro::PreparedQuery& query, int column,
                           const std::vector<std::vector<TVariant>>& rows);
