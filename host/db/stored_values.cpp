// Checks of stored values: one value as it is read, and the rows an SQL sum reads.
#include "host/db/stored_values.h"

#include <fmt/format.h>

#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string_view>
#include <tuple>

#include "host/base/date_time.h"
#include "host/base/exception.h"
#include "host/base/format_float.h"
#include "host/base/strings.h"
#include "host/db/database.h"
#include "host/db/db_error.h"

namespace {

constexpr const char* kNotANumber = "não é um número";
constexpr const char* kOutOfRange = "está fora do limite de ±999.999.999.999,99";
constexpr const char* kTotalOutOfRange =
    "passa de ±49.999.999.999.999,99, o maior total que o livro imprime";
constexpr const char* kNotADate = "não é uma data válida (aaaa-mm-dd)";

// The column a total (kTotalColumnPrefix + column) sums; empty for another column.
std::string TotalOf(const std::string& column) {
  const std::string prefix = kTotalColumnPrefix;
  if (column.size() <= prefix.size() || UpperCase(column.substr(0, prefix.size())) != prefix) {
    return {};
  }
  return UpperCase(column.substr(prefix.size()));
}

// A total too large for the book: its entries may each be right.
[[noreturn]] void RefuseTotal(const std::string& summed, double value) {
  throw Exception("Total além do que o livro imprime (soma de " + summed +
                  "): " + FormatFloat("#,##0.00", value) + " " + kTotalOutOfRange +
                  ". Cada lançamento pode estar certo; é a soma do período que não cabe no livro.");
}

[[noreturn]] void Refuse(const std::string& table, const std::string& column,
                         const std::string& value, const char* reason) {
  const std::string where =
      table.empty() ? "coluna " + column : "tabela " + table + ", coluna " + column;
  throw EDbError("Valor inválido no banco de dados (" + where + "): " + value + " " + reason +
                 ". Corrija o valor gravado e imprima de novo.");
}

std::string Quoted(const std::string& text) {
  return "'" + text + "'";
}

bool IsStrictIsoDate(const std::string& text) {
  TDateTime date = 0;
  return text.size() == 10 && TryISOToDate(text, date);
}

enum class ColumnKind { Other, Number, Integer, Date };

ColumnKind KindOfDeclared(const std::string& declared) {
  const std::string type = UpperCase(declared);
  auto has = [&](const char* part) { return type.find(part) != std::string::npos; };
  if (has("DATE")) return ColumnKind::Date;
  if (has("INT")) return ColumnKind::Integer;
  if (has("REAL") || has("FLOA") || has("DOUB") || has("NUMERIC") || has("DECIMAL")) {
    return ColumnKind::Number;
  }
  return ColumnKind::Other;
}

// The parts of the query that finds a bad value: which column, its value quoted, why, and the
// test that a row holds one ("" when the table has no column to check).
struct TGuardSql {
  std::string Column, Value, Reason, AnyBad;
};

// The columns of `table` with their declared types.
std::unique_ptr<TkClientDataSet> TableColumns(livro::Database& db, const std::string& table) {
  const char* sql = db.Backend() == livro::DbBackend::Postgres
                        ? "select attname as NAME, format_type(atttypid, atttypmod) as TYPE "
                          "from pg_attribute where attrelid = to_regclass(lower(?)) and "
                          "attnum > 0 and not attisdropped order by attnum"
                        : "select NAME, TYPE from pragma_table_info(?)";
  return ExecutarSQL(TSqlExpr(sql, {TVariant(table)}), {}, true, false, -1, {}, &db, true);
}

using TGuardTests = std::vector<std::pair<std::string, const char*>>;  // condition, reason

// The tests of one column that say what is wrong, and one condition, cheaper to evaluate on
// every row, that holds for exactly the rows one of the tests holds for.
struct TGuardColumn {
  TGuardTests Tests;
  std::string AnyBad;
};

std::string AnyOf(const TGuardTests& tests) {
  std::string any;
  for (const auto& test : tests) any += (any.empty() ? "(" : " or (") + test.first + ")";
  return any;
}

// SQLite keeps any value in any column: a text in a number column, a number out of range, a date
// that is no valid yyyy-mm-dd text. A number column converts every text that reads as a number
// when it is stored, so what stays a text or a blob there is no number; both order after every
// number, also under the column's numeric affinity: one range test finds them and the numbers
// out of range, without the cost of typeof() for every value.
TGuardColumn SqliteColumn(ColumnKind kind, const std::string& c) {
  switch (kind) {
    case ColumnKind::Number:
      return {{{"typeof(" + c + ") not in ('integer', 'real', 'null')", kNotANumber},
               {"abs(" + c + ") > 999999999999.99", kOutOfRange}},
              "not (" + c + " between -999999999999.99 and 999999999999.99)"};
    case ColumnKind::Integer:
      return {{{"typeof(" + c + ") not in ('integer', 'null')", "não é um número inteiro"}},
              c + " is not cast(" + c + " as integer)"};
    case ColumnKind::Date: {
      TGuardTests tests{
          {c + " is not null and (typeof(" + c + ") <> 'text' or date(" + c + ") is not " + c + ")",
           kNotADate}};
      return {tests, AnyOf(tests)};
    }
    case ColumnKind::Other:
      break;
  }
  return {};
}

// A PostgreSQL column holds only values of its type, but a double precision amount may be NaN,
// infinite or beyond the book's limit (NaN sorts above every number there), and a date may be
// infinite or outside the years 1 to 9999.
TGuardColumn PostgresColumn(ColumnKind kind, const std::string& c) {
  TGuardTests tests;
  switch (kind) {
    case ColumnKind::Number:
      tests = {{"abs(" + c + ") > 999999999999.99", kOutOfRange}};
      break;
    case ColumnKind::Date:
      tests = {{"not isfinite(" + c + ") or " + c + " < date '0001-01-01' or " + c +
                    " > date '9999-12-31'",
                kNotADate}};
      break;
    case ColumnKind::Integer:
    case ColumnKind::Other:
      break;
  }
  return {tests, AnyOf(tests)};
}

TGuardSql BuildGuardSql(livro::Database& db, const std::string& table, const std::string& alias) {
  const bool postgres = db.Backend() == livro::DbBackend::Postgres;
  std::unique_ptr<TkClientDataSet> columns = TableColumns(db, table);
  TGuardSql sql;
  for (columns->First(); !columns->Eof(); columns->Next()) {
    const std::string name = columns->Fields(0).AsString();
    const std::string c = alias + "." + QuoteIdentifier(UpperCase(name));
    const ColumnKind kind = KindOfDeclared(columns->Fields(1).AsString());
    const TGuardColumn guard = postgres ? PostgresColumn(kind, c) : SqliteColumn(kind, c);
    const std::string value = postgres ? c + "::text" : "quote(" + c + ")";
    for (const auto& [test, reason] : guard.Tests) {
      sql.Column += " when " + test + " then '" + UpperCase(name) + "'";
      sql.Value += " when " + test + " then " + value;
      sql.Reason += " when " + test + " then '" + reason + "'";
    }
    if (!guard.AnyBad.empty())
      sql.AnyBad += (sql.AnyBad.empty() ? "(" : " or (") + guard.AnyBad + ")";
  }
  return sql;
}

// The guard's queries a database was asked for, by table and alias.
struct GuardSqlKept {
  std::map<std::pair<std::string, std::string>, TGuardSql> ByTable;
};

const TGuardSql& GuardSql(livro::Database& db, const std::string& table, const std::string& alias) {
  auto& cache = db.Kept<GuardSqlKept>().ByTable;
  const auto key = std::make_pair(table, alias);
  auto found = cache.find(key);
  if (found == cache.end()) found = cache.emplace(key, BuildGuardSql(db, table, alias)).first;
  return found->second;
}

std::vector<livro::GuardedColumn> BuildGuardedColumns(livro::Database& db,
                                                      const std::string& table) {
  std::unique_ptr<TkClientDataSet> columns = TableColumns(db, table);
  std::vector<livro::GuardedColumn> guarded;
  for (columns->First(); !columns->Eof(); columns->Next()) {
    const std::string name = UpperCase(columns->Fields(0).AsString());
    QuoteIdentifier(name);  // checks it, as the guard's query does
    switch (KindOfDeclared(columns->Fields(1).AsString())) {
      case ColumnKind::Number:
        guarded.push_back({name, livro::GuardedKind::Number});
        break;
      case ColumnKind::Integer:
        guarded.push_back({name, livro::GuardedKind::Integer});
        break;
      case ColumnKind::Date:
        guarded.push_back({name, livro::GuardedKind::Date});
        break;
      case ColumnKind::Other:
        break;
    }
  }
  return guarded;
}

bool IsDigits(std::string_view text) {
  for (const char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

int DigitsValue(std::string_view text) {
  int value = 0;
  for (const char c : text) value = value * 10 + (c - '0');
  return value;
}

// A yyyy-mm-dd text of a day of years 1 to 9999, which SQLite's date() gives back unchanged.
bool IsPlainIsoDate(std::string_view text) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
  const std::string_view y = text.substr(0, 4), m = text.substr(5, 2), d = text.substr(8, 2);
  if (!IsDigits(y) || !IsDigits(m) || !IsDigits(d)) return false;
  const int year = DigitsValue(y), month = DigitsValue(m), day = DigitsValue(d);
  if (year < 1 || month < 1 || month > 12 || day < 1) return false;
  constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return day <= kDays[month - 1] + (month == 2 && leap ? 1 : 0);
}

// The tables whose rows were checked, by database serial (a multiset: scopes may nest).
std::mutex& CheckedMutex() {
  static std::mutex mutex;
  return mutex;
}
std::multiset<std::pair<std::uint64_t, std::string>>& Checked() {
  static std::multiset<std::pair<std::uint64_t, std::string>> checked;
  return checked;
}

bool IsChecked(std::uint64_t serial, const std::string& table) {
  const std::lock_guard<std::mutex> lock(CheckedMutex());
  return Checked().count({serial, table}) != 0;
}

}  // namespace

livro::StoredValuesChecked::StoredValuesChecked(const livro::Database& db, std::string table)
    : serial_(db.Serial()), table_(std::move(table)) {
  const std::lock_guard<std::mutex> lock(CheckedMutex());
  Checked().emplace(serial_, table_);
}

livro::StoredValuesChecked::~StoredValuesChecked() {
  const std::lock_guard<std::mutex> lock(CheckedMutex());
  auto& checked = Checked();
  const auto found = checked.find({serial_, table_});
  if (found != checked.end()) checked.erase(found);
}

namespace {

// The guarded columns of the tables of a database.
struct GuardedColumnsKept {
  std::map<std::string, std::vector<livro::GuardedColumn>> ByTable;
};

}  // namespace

const std::vector<livro::GuardedColumn>& GuardedColumns(livro::Database& db,
                                                        const std::string& table) {
  auto& cache = db.Kept<GuardedColumnsKept>().ByTable;
  const auto found = cache.find(table);
  if (found != cache.end()) return found->second;
  return cache.emplace(table, BuildGuardedColumns(db, table)).first->second;
}

bool MayBeRefused(livro::GuardedKind kind, const livro::ValueView& value) {
  // Each test holds for every value the guard's query finds, and for a few more near its limits.
  constexpr double kSurelyWithin = 999999999999.0;
  constexpr std::int64_t kSurelyWithinInteger = 999999999998;
  if (value.Kind == livro::ValueKind::Null) return false;
  switch (kind) {
    case livro::GuardedKind::Number:
      if (value.Kind == livro::ValueKind::Float) return !(std::fabs(value.Float) < kSurelyWithin);
      if (value.Kind == livro::ValueKind::Integer)
        return value.Integer > kSurelyWithinInteger || value.Integer < -kSurelyWithinInteger;
      return true;
    case livro::GuardedKind::Integer:
      return value.Kind != livro::ValueKind::Integer;
    case livro::GuardedKind::Date:
      return value.Kind != livro::ValueKind::Text || !IsPlainIsoDate(value.Text);
  }
  return true;
}

void CheckStoredValue(const TVariant& value, TFieldType type, const std::string& table,
                      const std::string& column) {
  if (value.IsNull()) return;
  switch (type) {
    case TFieldType::ftFloat:
    case TFieldType::ftInteger:
      if (value.GetKind() == TVariant::Kind::Text) {
        if (Trim(value.AsString()).empty()) return;  // a blank reads as null
        Refuse(table, column, Quoted(value.AsString()), kNotANumber);
      }
      if (value.GetKind() == TVariant::Kind::Float) {
        const double d = value.AsFloat();
        if (const std::string summed = TotalOf(column); !summed.empty() && std::isfinite(d)) {
          if (std::fabs(d) > kMaxBookTotal) RefuseTotal(summed, d);
        } else if (!std::isfinite(d) || std::fabs(d) > kMaxStoredAmount) {
          Refuse(table, column, fmt::format("{:g}", d), kOutOfRange);
        }
      }
      return;
    case TFieldType::ftDate:
      if (value.GetKind() == TVariant::Kind::Text && !Trim(value.AsString()).empty() &&
          !IsStrictIsoDate(value.AsString())) {
        Refuse(table, column, Quoted(value.AsString()), kNotADate);
      }
      return;
    default:
      return;
  }
}

void CheckStoredValues(const std::string& table, const std::string& alias, const std::string& where,
                       const std::vector<TVariant>& values, const std::string& context) {
  livro::Database& db = kDMSQLDataSet().Database();
  if (IsChecked(db.Serial(), table)) return;
  const TGuardSql& guard = GuardSql(db, table, alias);
  if (guard.AnyBad.empty()) return;
  const std::string sql = "select case" + guard.Column + " end as COLUNA, case" + guard.Value +
                          " end as VALOR, case" + guard.Reason + " end as MOTIVO from " +
                          QuoteIdentifier(table) + " " + alias + " where (" + where + ") and (" +
                          guard.AnyBad + ") limit 1";
  std::unique_ptr<TkClientDataSet> bad =
      ExecutarSQL(TSqlExpr(sql), values, true, false, 1, {}, &db, false);
  bad->First();
  if (bad->IsEmpty()) return;
  throw EDbError("Valor inválido no banco de dados (tabela " + table + ", coluna " +
                 bad->Fields(0).AsString() + ", " + context + "): " + bad->Fields(1).AsString() +
                 " " + bad->Fields(2).AsString() + ". Corrija o valor gravado e imprima de novo.");
}
