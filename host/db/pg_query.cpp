// PgQuery: preparing on the server, text values, rows read back with the stored kinds SQLite
// gives (integers, floats, text; dates as yyyy-mm-dd text).
#include "host/db/pg_query.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "host/base/date_time.h"
#include "host/base/exception.h"
#include "host/base/strings.h"
#include "host/db/db_error.h"

namespace {

// Type OIDs of the built-in types (fixed in the server's catalog).
enum : Oid {
  kBool = 16,
  kInt8 = 20,
  kInt2 = 21,
  kInt4 = 23,
  kOid = 26,
  kFloat4 = 700,
  kFloat8 = 701,
  kDate = 1082,
  kNumeric = 1700,
};

enum class Kind { Integer, Float, Text };

// Several server types share one reading. Numeric becomes a double, so digits beyond a double's
// precision are rounded. A type not listed, dates included, is kept as the text the server sent.
Kind KindOf(Oid type) {
  switch (type) {
    case kBool:
    case kInt2:
    case kInt4:
    case kInt8:
    case kOid:
      return Kind::Integer;
    case kFloat4:
    case kFloat8:
    case kNumeric:
      return Kind::Float;
    default:
      return Kind::Text;
  }
}

// from_chars reads a decimal point whatever the process locale is. The whole text must be consumed
// and fit a double: "12.5" gives 12.5, while "12.5x", an empty text or a numeric such as 1e400
// raises.
double ParseFloat(const char* text, std::size_t size) {
  const std::string_view s(text, size);
  if (s == "NaN") return std::numeric_limits<double>::quiet_NaN();
  if (s == "Infinity") return std::numeric_limits<double>::infinity();
  if (s == "-Infinity") return -std::numeric_limits<double>::infinity();
  double value = 0;
  const auto [end, ec] = std::from_chars(text, text + size, value);
  if (ec != std::errc() || end != text + size) {
    throw EDbError("Número inválido vindo do servidor de banco de dados: " + std::string(s));
  }
  return value;
}

TVariant ReadValue(const PGresult* result, int row, int column, Kind kind) {
  // Null has to be asked for first: PQgetvalue gives an empty string for it, which would pass for
  // an empty text or fail as a number.
  if (PQgetisnull(result, row, column) != 0) return {};
  const char* text = PQgetvalue(result, row, column);
  const auto size = static_cast<std::size_t>(PQgetlength(result, row, column));
  switch (kind) {
    case Kind::Integer: {
      // Booleans share Kind::Integer and arrive as "t" or "f". No integer's text begins with these
      // letters, so the column's type is not needed here.
      if (size == 1 && (text[0] == 't' || text[0] == 'f')) {  // boolean, as SQLite's 1 and 0
        return TVariant(static_cast<std::int64_t>(text[0] == 't' ? 1 : 0));
      }
      std::int64_t value = 0;
      const auto [end, ec] = std::from_chars(text, text + size, value);
      // A partly read number is refused as well as one out of the 64-bit range, so a row never
      // holds a truncated value.
      if (ec != std::errc() || end != text + size) {
        throw EDbError("Inteiro inválido vindo do servidor de banco de dados: " +
                       std::string(text, size));
      }
      return TVariant(value);
    }
    case Kind::Float:
      return TVariant(ParseFloat(text, size));
    case Kind::Text:
      break;
  }
  return TVariant(std::string(text, size));
}

// The text a value travels as; the server gives it the type its place in the statement has.
std::string ValueText(const TVariant& value) {
  switch (value.GetKind()) {
    case TVariant::Kind::Integer:
      return std::to_string(value.AsInteger());
    case TVariant::Kind::Float: {
      const double d = value.AsFloat();
      if (std::isnan(d)) return "NaN";
      if (std::isinf(d)) return d > 0 ? "Infinity" : "-Infinity";
      char buf[64];
      // Gives the shortest text that reads back as the same double, 0.1 as "0.1" for instance.
      // That form takes far less than 64 characters, so the call's error code needs no test.
      const auto res = std::to_chars(buf, buf + sizeof buf, d);
      return std::string(buf, res.ptr);
    }
    case TVariant::Kind::Date:
      return DateToISO(value.AsDateTime());
    default: {
      std::string text = value.AsString();
      // Parameters reach libpq as NUL-terminated strings, so "ab", a null character and "cd" would
      // be stored as just "ab". Raising keeps the loss from going unnoticed.
      if (text.find('\0') != std::string::npos) {
        throw EDbError("Um texto com caractere nulo não pode ser gravado no banco de dados");
      }
      return text;
    }
  }
}

}  // namespace

// Delegates so that the text is parsed once: the same ParsedSql gives the base class its marker
// kinds and PQprepare its rewritten text.
livro::PgQuery::PgQuery(std::shared_ptr<livro::PgSession> session, const TSqlExpr& sql)
    : livro::PgQuery(std::move(session), sql,
                     RewriteParameters(sql.Text, livro::MarkerStyle::Postgres)) {}

livro::PgQuery::PgQuery(std::shared_ptr<livro::PgSession> session, const TSqlExpr& sql,
                        livro::ParsedSql parsed)
    : livro::PreparedQuery(sql, parsed), session_(std::move(session)) {
  // The base class has already matched the "?" values to the markers by now, so a wrong count is
  // reported before a missing connection.
  if (!session_ || !session_->Conn) throw EDbError::NoConnection();
  PGconn* conn = session_->Conn.get();
  // The counter belongs to the session and not to the query, so two queries on one connection
  // cannot get the same name. The first is livro_1, the next livro_2. Being all lower case, digits
  // and underscore, the name also works unquoted in DEALLOCATE.
  name_ = "livro_" + std::to_string(++session_->NextStatement);
  session_->check(
      PQprepare(conn, name_.c_str(), parsed.Text.c_str(), static_cast<int>(MarkerCount()), nullptr),
      Sql());
  // Describing gives the columns and their types without running the statement, so ColumnCount,
  // ColumnName and DeclaredType can answer before the first Execute.
  description_ = session_->check(PQdescribePrepared(conn, name_.c_str()), Sql());
  // Execute sends one value per marker, so the server must have found as many parameters in the
  // rewritten text as the parser found markers.
  if (static_cast<std::size_t>(PQnparams(description_.get())) != MarkerCount()) {
    throw EDbError::ParameterForm(Sql());
  }
}

livro::PgQuery::~PgQuery() {
  PGconn* conn = session_ ? session_->Conn.get() : nullptr;
  if (conn == nullptr || PQstatus(conn) != CONNECTION_OK) return;  // dropped with the connection
  const PGTransactionStatusType state = PQtransactionStatus(conn);
  // In a failed transaction the server refuses it; it goes when the session ends.
  if (state != PQTRANS_IDLE && state != PQTRANS_INTRANS) return;
  const std::string sql = "DEALLOCATE " + name_;
  // The result is cleared without a look at its status: a destructor has no caller to raise to.
  PQclear(PQexec(conn, sql.c_str()));
}

std::vector<std::vector<TVariant>> livro::PgQuery::Execute(
    const std::vector<const TVariant*>& values, int maxRows) {
  // `texts` owns the strings that `pointers` refers to. It gets its full size here and must not
  // grow afterwards, or the addresses taken by c_str() could dangle before PQexecPrepared reads
  // them.
  std::vector<std::string> texts(values.size());
  std::vector<const char*> pointers(values.size(), nullptr);
  for (std::size_t i = 0; i < values.size(); ++i) {
    // The pointer stays nullptr, which libpq sends as SQL NULL; an empty text has a pointer to ""
    // and so stays distinct from it.
    if (values[i]->IsNull()) continue;
    texts[i] = ValueText(*values[i]);
    pointers[i] = texts[i].c_str();
  }
  // No lengths or formats are passed, so each value travels as NUL-terminated text. The final 0
  // asks for text results, the only form ReadValue can parse.
  const livro::PgResultPtr result = session_->check(
      PQexecPrepared(session_->Conn.get(), name_.c_str(), static_cast<int>(values.size()),
                     pointers.data(), nullptr, nullptr, 0),
      Sql());
  const int columns = PQnfields(result.get());
  std::vector<Kind> kinds;
  kinds.reserve(static_cast<std::size_t>(columns));
  for (int c = 0; c < columns; ++c) kinds.push_back(KindOf(PQftype(result.get(), c)));
  int count = PQntuples(result.get());
  // The server has already sent the full result; the limit only saves converting rows. Of 5 rows,
  // maxRows 2 returns 2, 0 returns none and -1 returns 5.
  if (maxRows >= 0 && maxRows < count) count = maxRows;
  std::vector<std::vector<TVariant>> rows;
  rows.reserve(static_cast<std::size_t>(count));
  for (int r = 0; r < count; ++r) {
    std::vector<TVariant> row;
    row.reserve(static_cast<std::size_t>(columns));
    for (int c = 0; c < columns; ++c) {
      row.push_back(ReadValue(result.get(), r, c, kinds[static_cast<std::size_t>(c)]));
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

int livro::PgQuery::ColumnCount() const {
  return PQnfields(description_.get());
}

std::string livro::PgQuery::ColumnName(int column) const {
  // The server folds unquoted names to lower case; the host writes them in upper case.
  std::string name = PQfname(description_.get(), column);
  // A name with any upper-case letter must have been quoted or aliased so and is kept: "total"
  // becomes "TOTAL", "Total" stays.
  bool hasUpper = false;
  for (char c : name) hasUpper = hasUpper || (c >= 'A' && c <= 'Z');
  return hasUpper ? name : UpperCase(name);
}

TFieldType livro::PgQuery::DeclaredType(int column) const {
  // Like SQLite's declared type: only a column read straight from a table has one.
  if (PQftable(description_.get(), column) == InvalidOid) return TFieldType::ftUnknown;
  const Oid type = PQftype(description_.get(), column);
  // Tested ahead of KindOf, which counts a date as text and would make the field ftString.
  if (type == kDate) return TFieldType::ftDate;
  switch (KindOf(type)) {
    case Kind::Integer:
      return TFieldType::ftInteger;
    case Kind::Float:
      return TFieldType::ftFloat;
    case Kind::Text:
      break;
  }
  return TFieldType::ftString;
}
