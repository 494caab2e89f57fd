// ExecutarSQL, RefreshSQL and DestruirSQL: query results as client datasets.
#include <set>

#include "host/base/exception.h"
#include "host/base/strings.h"
#include "host/db/database.h"
#include "host/db/db_error.h"
#include "host/db/prepared_query.h"
#include "host/db/stored_values.h"

namespace {

// Refuses stored values that would become wrong numbers or dates (see CheckStoredValue).
void CheckRows(const livro::PreparedQuery& query, const std::vector<std::vector<TVariant>>& rows,
               const std::vector<TFieldType>& types) {
  // `types` runs parallel to the columns, so each row needs at least as many values as there are
  // types. Columns of other types, such as ftString, take any stored value and are skipped.
  for (std::size_t c = 0; c < types.size(); ++c) {
    if (types[c] != TFieldType::ftFloat && types[c] != TFieldType::ftInteger &&
        types[c] != TFieldType::ftDate) {
      continue;
    }
    for (const auto& row : rows) {
      const TVariant& value = row[c];
      // Nulls and integers pass in all three types; only floats and texts go on to
      // CheckStoredValue.
      if (value.IsNull() || value.GetKind() == TVariant::Kind::Integer) continue;
      const int column = static_cast<int>(c);
      CheckStoredValue(value, types[c], query.ColumnTable(column), query.ColumnName(column));
    }
  }
}

// Keeps the prepared statement of a dataset so that RefreshSQL re-runs it with new values.
class PreparedQuerySource : public livro::QuerySource {
 public:
  // Takes over the query for as long as the source lives, and keeps the row limit of the opening
  // so that a refresh obeys it too.
  PreparedQuerySource(std::unique_ptr<livro::PreparedQuery> query, int maxRows)
      : query_(std::move(query)), maxRows_(maxRows) {}
  ~PreparedQuerySource() override = default;

  void Reload(TkClientDataSet& target, const std::vector<TVariant>& values) override {
    // Running and checking come before the target is touched, so an error in either leaves the
    // dataset with its earlier rows.
    auto rows = query_->Run(values, maxRows_);
    std::vector<TFieldType> types;
    // The types are those the fields got at opening, not ones worked out from the new rows: a
    // column opened as ftInteger is still checked as ftInteger.
    for (int c = 0; c < target.FieldCount(); ++c) types.push_back(target.Fields(c).DataType());
    CheckRows(*query_, rows, types);
    target.LoadRows(std::move(rows));
  }

 private:
  std::unique_ptr<livro::PreparedQuery> query_;
  int maxRows_;
};

}  // namespace

// The query is owned here from TakeQuery until it goes to the dataset or back to `db`. An
// exception in between destroys it, along with the half-built dataset.
std::unique_ptr<TkClientDataSet> ExecutarSQL(const TSqlExpr& sql,
                                             const std::vector<TVariant>& values, bool open,
                                             bool keepForRefresh, int maxRows,
                                             const std::string& connectionName,
                                             livro::Database* connection, bool typed) {
  if (!open) throw EDbError("ExecutarSQL: a query is always opened");
  if (!connectionName.empty())
    throw EDbError("Unknown database connection '" + connectionName + "'");
  livro::Database& db = connection != nullptr ? *connection : kDMSQLDataSet().Database();
  std::unique_ptr<livro::PreparedQuery> query = db.TakeQuery(sql);
  // Asked before Run, so a statement that yields no columns, such as a plain UPDATE, is refused
  // without being executed.
  if (query->ColumnCount() == 0) {
    throw EDbError("The statement returns no columns", sql.Text);
  }
  auto rows = query->Run(values, maxRows);

  auto dataset = std::make_unique<TkClientDataSet>();
  std::set<std::string> names;
  std::vector<TFieldType> types;
  for (int c = 0; c < query->ColumnCount(); ++c) {
    const std::string base = query->ColumnName(c);
    std::string name = base;
    // Field names are made unique without regard to case, and suffixes already used are passed
    // over: columns ID, id, ID become ID, id_1, ID_2.
    for (int suffix = 1; names.count(UpperCase(name)) != 0; ++suffix) {
      name = base + "_" + std::to_string(suffix);
    }
    names.insert(UpperCase(name));
    // ColumnFieldType may need the values, which is why the rows are read before the fields are
    // added. Untyped columns are all ftString, so CheckRows skips them.
    types.push_back(typed ? ColumnFieldType(*query, c, rows) : TFieldType::ftString);
    dataset->AddField(name, types.back());
  }
  // Has to come before LoadRows, which is given the rows by move.
  CheckRows(*query, rows, types);
  dataset->LoadRows(std::move(rows));
  // A refreshable dataset keeps the statement to itself; otherwise it is handed back to `db`,
  // since the rows are already loaded.
  if (keepForRefresh) {
    dataset->SetQuerySource(std::make_unique<PreparedQuerySource>(std::move(query), maxRows));
  } else {
    db.KeepQuery(std::move(query));
  }
  return dataset;
}

// Reads every row (-1 means no limit) and returns the values without the type check of
// ExecutarSQL. If Run raises, the query is destroyed instead of being handed back.
std::vector<std::vector<TVariant>> StoredRows(livro::Database& db, const TSqlExpr& sql,
                                              const std::vector<TVariant>& values) {
  std::unique_ptr<livro::PreparedQuery> query = db.TakeQuery(sql);
  auto rows = query->Run(values, -1);
  db.KeepQuery(std::move(query));
  return rows;
}

void VisitStoredRows(livro::Database& db, const TSqlExpr& sql, const std::vector<TVariant>& values,
                     const livro::RowVisitor& visit) {
  std::unique_ptr<livro::PreparedQuery> query = db.TakeQuery(sql);
  // Views given to `visit` end with each call, so it must copy what it keeps. An exception from it
  // passes through here and the query is not handed back.
  query->Visit(values, visit);
  db.KeepQuery(std::move(query));
}

void RefreshSQL(TkClientDataSet& dataset, const std::vector<TVariant>& values, bool reopen) {
  if (!reopen) throw EDbError("RefreshSQL: a query is always reopened");
  livro::QuerySource* source = dataset.QuerySource();
  // ExecutarSQL sets a source only when called with keepForRefresh.
  if (source == nullptr) throw EDbError("The dataset was not opened by a query that can be re-run");
  // Only the named parameters take new values; the "?" markers keep those the query already holds.
  source->Reload(dataset, values);
}

void DestruirSQL(std::unique_ptr<TkClientDataSet>& dataset) {
  // Leaves the caller's pointer null, so a second call does nothing.
  dataset.reset();
}
