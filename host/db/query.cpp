// ExecutarSQL, RefreshSQL and DestruirSQL: query results as client datasets.
#include <set>

#include "host/base/exception.h"
#include "host/base/strings.h"
#include "host/db/database.h"
#include "host/db/prepared_query.h"

namespace {

// Keeps the prepared statement of a dataset so that RefreshSQL re-runs it with new values.
class TkPreparedQuerySource : public TkQuerySource {
 public:
  TkPreparedQuerySource(std::unique_ptr<TkPreparedQuery> query, int maxRows)
      : query_(std::move(query)), maxRows_(maxRows) {}
  ~TkPreparedQuerySource() override = default;

  void Reload(TkClientDataSet& target, const std::vector<TVariant>& values) override {
    target.LoadRows(query_->Run(values, maxRows_));
  }

 private:
  std::unique_ptr<TkPreparedQuery> query_;
  int maxRows_;
};

}  // namespace

std::unique_ptr<TkClientDataSet> ExecutarSQL(const TSqlExpr& sql,
                                             const std::vector<TVariant>& values, bool open,
                                             bool keepForRefresh, int maxRows,
                                             const std::string& connectionName,
                                             TkDatabase* connection, bool typed) {
  if (!open) throw Exception("ExecutarSQL: a query is always opened");
  if (!connectionName.empty())
    throw Exception("Unknown database connection '" + connectionName + "'");
  TkDatabase& db = connection != nullptr ? *connection : kDMSQLDataSet().Database();
  std::unique_ptr<TkPreparedQuery> query = db.TakeQuery(sql);
  if (query->ColumnCount() == 0) {
    throw Exception("The statement returns no columns\nSQL: " + sql.Text);
  }
  auto rows = query->Run(values, maxRows);

  auto dataset = std::make_unique<TkClientDataSet>();
  std::set<std::string> names;
  for (int c = 0; c < query->ColumnCount(); ++c) {
    const std::string base = query->ColumnName(c);
    std::string name = base;
    for (int suffix = 1; names.count(UpperCase(name)) != 0; ++suffix) {
      name = base + "_" + std::to_string(suffix);
    }
    names.insert(UpperCase(name));
    dataset->AddField(name, typed ? ColumnFieldType(*query, c, rows) : TFieldType::ftString);
  }
  dataset->LoadRows(std::move(rows));
  if (keepForRefresh) {
    dataset->SetQuerySource(std::make_unique<TkPreparedQuerySource>(std::move(query), maxRows));
  } else {
    db.KeepQuery(std::move(query));
  }
  return dataset;
}

void RefreshSQL(TkClientDataSet& dataset, const std::vector<TVariant>& values, bool reopen) {
  if (!reopen) throw Exception("RefreshSQL: a query is always reopened");
  TkQuerySource* source = dataset.QuerySource();
  if (source == nullptr)
    throw Exception("The dataset was not opened by a query that can be re-run");
  source->Reload(dataset, values);
}

void DestruirSQL(std::unique_ptr<TkClientDataSet>& dataset) {
  dataset.reset();
}
