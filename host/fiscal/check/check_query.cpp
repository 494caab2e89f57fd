// Running a check query: the scope, the query's relation, the first findings of each kind.
#include "host/fiscal/check/check_query.h"

#include <fmt/format.h>

#include <string>

#include "host/base/strings.h"
#include "host/fiscal/check/check_sql.h"

namespace {

// ", P1, P2, ..." (each cast to text when asked); "" for none.
std::string Columns(const char* prefix, std::size_t count, bool castToText) {
  std::string text;
  for (std::size_t i = 1; i <= count; ++i) {
    // Numbering starts at 1 and each name brings its own leading comma, so the result can follow
    // KIND or TIPO directly: prefix K with count 2 gives ", K1, K2", and count 0 leaves the list
    // valid.
    const std::string name = fmt::format("{}{}", prefix, i);
    text += castToText ? fmt::format(", CAST({} AS TEXT)", name) : ", " + name;
  }
  return text;
}

// "K1, K2, ..., COLUNA": the order of the findings of one kind.
std::string FindingOrder(std::size_t keys) {
  std::string text;
  // COLUNA comes last to separate findings of the same row: two keys give "K1, K2, COLUNA".
  for (std::size_t i = 1; i <= keys; ++i) text += fmt::format("K{}, ", i);
  return text + "COLUNA";
}

// Keeps a stored null apart from an empty string, which a plain AsString result could not show.
std::optional<std::string> TextOrNone(const TVariant& value) {
  if (value.IsNull()) return std::nullopt;
  return value.AsString();
}

}  // namespace

// The join limits the rows to the scope, and X.* keeps the columns of S out of the result. The
// text names SCOPE_ESTAB, so it works only inside a statement that opens with ScopeCtes.
TSqlExpr ScopeRowsOf(const std::string& table, const TSqlExpr& condition) {
  TSqlExpr rows(
      fmt::format("SELECT X.* FROM {} X JOIN SCOPE_ESTAB S "
                  "ON S.CODIGOEMPRESA = X.CODIGOEMPRESA AND S.CODIGOESTAB = X.CODIGOESTAB",
                  table));
  // A blank condition must not leave a WHERE with nothing after it.
  if (Trim(condition.Text).empty()) return rows;
  return rows + TSqlExpr(" WHERE ") + condition;
}

TSqlExpr CheckQuerySql(const livro::CheckContext& c, const livro::CheckQuery& query) {
  const std::size_t keys = query.Key.size();
  const std::size_t details = static_cast<std::size_t>(query.Details);
  // F's columns are named by position, so the query's Body must select them in exactly this order;
  // two keys and one detail give KIND, K1, K2, COLUNA, VALOR, TIPO, D1.
  const std::string relation = fmt::format("KIND{}, COLUNA, VALOR, TIPO{}",
                                           Columns("K", keys, false), Columns("D", details, false));
  // TOTAL is counted in N, before the RN filter drops rows, so it includes findings that are not
  // listed. Keys are cast to text only in the outer SELECT; the numbering sorts F's own values, so
  // integer key 2 comes before 10.
  return ScopeCtes(c) + query.Ctes + TSqlExpr(fmt::format(", F ({}) AS (", relation)) + query.Body +
         TSqlExpr(fmt::format(
             "), N AS (SELECT F.*, ROW_NUMBER() OVER (PARTITION BY KIND ORDER BY {}) AS RN, "
             "COUNT(*) OVER (PARTITION BY KIND) AS TOTAL FROM F) "
             "SELECT KIND{}, COLUNA, VALOR, TIPO{}, TOTAL FROM N WHERE RN <= {} ORDER BY KIND, RN",
             FindingOrder(keys), Columns("K", keys, true), Columns("D", details, true),
             kCheckListedPerKind));
}

std::vector<livro::CheckGroup> RunCheckQuery(livro::Database& db, const livro::CheckContext& c,
                                             const livro::CheckQuery& query) {
  const std::size_t keys = query.Key.size();
  const std::size_t details = static_cast<std::size_t>(query.Details);
  std::unique_ptr<TkClientDataSet> rows =
      ExecutarSQL(CheckQuerySql(c, query), {}, true, false, -1, {}, &db, false);
  std::vector<livro::CheckGroup> groups;
  // Positions follow the outer SELECT. With two keys and one detail, KIND is 0, the keys 1 and 2,
  // COLUNA 3, VALOR 4, TIPO 5, D1 6 and TOTAL 7 (3 + 3 + 1).
  const int columnOfColumn = 1 + static_cast<int>(keys);
  const int columnOfTotal = columnOfColumn + 3 + static_cast<int>(details);
  for (rows->First(); !rows->Eof(); rows->Next()) {
    const auto kind = static_cast<livro::CheckKind>(rows->CurrentValue(0).AsInteger());
    // Comparing with the last group is enough because the statement orders by KIND; unordered rows
    // would split one kind over several groups.
    if (groups.empty() || groups.back().Kind != kind) {
      livro::CheckGroup group;
      group.Kind = kind;
      // Each row of a kind carries the same TOTAL, so its first row supplies it.
      group.Total = rows->CurrentValue(columnOfTotal).AsInteger();
      groups.push_back(std::move(group));
    }
    livro::CheckFinding finding;
    finding.Kind = kind;
    finding.Severity = SeverityOf(kind);
    finding.Table = query.Table;
    for (std::size_t k = 0; k < keys; ++k) {
      finding.Key.push_back({query.Key[k], rows->CurrentValue(1 + static_cast<int>(k)).AsString()});
    }
    finding.Column = rows->CurrentValue(columnOfColumn).AsString();
    finding.Value = TextOrNone(rows->CurrentValue(columnOfColumn + 1));
    finding.StorageType = rows->CurrentValue(columnOfColumn + 2).AsString();
    // Rewrites a real in SQLite's text form, so that the same amount reads alike from both back
    // ends; a null has no text to convert.
    if (finding.Value && finding.StorageType == "real") {
      finding.Value = CheckSqlRealText(c.Backend, *finding.Value);
    }
    for (std::size_t d = 0; d < details; ++d) {
      finding.Details.push_back(
          TextOrNone(rows->CurrentValue(columnOfColumn + 3 + static_cast<int>(d))));
    }
    groups.back().Listed.push_back(std::move(finding));
  }
  return groups;
}
