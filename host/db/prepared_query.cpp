// PreparedQuery: the marker bookkeeping every back end shares, and column typing.
#include "host/db/prepared_query.h"

#include "host/base/exception.h"
#include "host/db/db_error.h"

namespace {

// Shared by the constructor and SetPositional, so positional_ holds exactly one value per "?"
// marker whenever a run starts.
void CheckPositionalCount(std::size_t markers, std::size_t values, const std::string& sql) {
  if (markers != values) {
    throw EDbError::ValueCount(markers, "\"?\" markers", values, sql);
  }
}

}  // namespace

livro::PreparedQuery::PreparedQuery(const TSqlExpr& sql, const livro::ParsedSql& parsed)
    : sql_(sql.Text), markerIsNamed_(parsed.MarkerIsNamed), positional_(sql.Values) {
  for (bool named : markerIsNamed_) {
    if (named) ++namedCount_;
  }
  // Markers that are not named are "?" markers: with flags {true, false, true}, namedCount_ is 2
  // and exactly one positional value is required.
  CheckPositionalCount(markerIsNamed_.size() - namedCount_, positional_.size(), sql_);
}

livro::PreparedQuery::~PreparedQuery() = default;

void livro::PreparedQuery::SetPositional(std::vector<TVariant> values) {
  // Checked before the assignment, so a refused set leaves the earlier values in place.
  CheckPositionalCount(markerIsNamed_.size() - namedCount_, values.size(), sql_);
  positional_ = std::move(values);
}

// Returns pointers into `named` and positional_, not copies: both must stay unchanged until the
// run ends.
std::vector<const TVariant*> livro::PreparedQuery::MarkerValues(
    const std::vector<TVariant>& named) const {
  if (named.size() != namedCount_) {
    throw EDbError::ValueCount(namedCount_, "named parameters", named.size(), sql_);
  }
  std::vector<const TVariant*> values;
  values.reserve(markerIsNamed_.size());
  std::size_t nextNamed = 0;
  std::size_t nextPositional = 0;
  // Each kind has its own cursor. Flags {true, false, true} with named {a, b} and positional {x}
  // give a, x, b. The count checks keep both cursors in range.
  for (bool isNamed : markerIsNamed_) {
    values.push_back(isNamed ? &named[nextNamed++] : &positional_[nextPositional++]);
  }
  return values;
}

std::vector<std::vector<TVariant>> livro::PreparedQuery::Run(const std::vector<TVariant>& named,
                                                             int maxRows) {
  return Execute(MarkerValues(named), maxRows);
}

void livro::PreparedQuery::Visit(const std::vector<TVariant>& named,
                                 const livro::RowVisitor& visit) {
  ExecuteVisit(MarkerValues(named), visit);
}

void livro::PreparedQuery::ExecuteVisit(const std::vector<const TVariant*>& values,
                                        const livro::RowVisitor& visit) {
  std::vector<std::string> texts;
  // Execute reads all rows before the first visit, so a visitor that returns false saves only the
  // remaining visits, not the reading.
  for (const std::vector<TVariant>& row : Execute(values, -1)) {
    texts.clear();
    // Every column gets a text, numbers and nulls too, so that a column's index is the same in
    // `texts` as in `row`. The buffer is refilled for each row, which ends the views of the row
    // before.
    for (const TVariant& value : row) texts.push_back(value.AsString());
    if (!visit(livro::RowView(row, texts))) return;
  }
}

TFieldType ColumnFieldType(const livro::PreparedQuery& query, int column,
                           const std::vector<std::vector<TVariant>>& rows) {
  const TFieldType declared = query.DeclaredType(column);
  if (declared != TFieldType::ftUnknown) return declared;
  // The first non-null value decides alone: null, 3, 2.5 gives ftInteger. Nulls only move the
  // search to the next row.
  for (const auto& row : rows) {
    switch (row[static_cast<std::size_t>(column)].GetKind()) {
      case TVariant::Kind::Integer:
        return TFieldType::ftInteger;
      case TVariant::Kind::Float:
        return TFieldType::ftFloat;
      case TVariant::Kind::Null:
        continue;
      default:
        return TFieldType::ftString;
    }
  }
  return TFieldType::ftString;
}
