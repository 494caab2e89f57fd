// SqliteQuery: preparing, binding, running and column types.
#include "host/db/sqlite_query.h"

#include <sqlite3.h>

#include "host/base/exception.h"
#include "host/base/strings.h"
#include "host/base/unicode_text.h"
#include "host/db/db_activity.h"
#include "host/db/db_error.h"

namespace livro {

// Runs one prepared SQLite statement again and again with fresh values. The constructor rewrites
// the markers, compiles the text and refuses what is not exactly one statement; after that each
// run goes through Start, which resets and binds, and then Step, row by row. Execute copies the
// rows out, while ExecuteVisit shows them to a visitor in place. Both share the one statement, so
// a run started inside another would reset the outer one.
void StatementFinalizer::operator()(sqlite3_stmt* stmt) const noexcept {
  sqlite3_finalize(stmt);
}

}  // namespace livro

// The text is rewritten once here, so the base class and the compiled statement work from the same
// parse.
livro::SqliteQuery::SqliteQuery(sqlite3* db, const TSqlExpr& sql, bool utf8)
    : livro::SqliteQuery(db, sql, RewriteParameters(sql.Text, livro::MarkerStyle::Sqlite), utf8) {}

livro::SqliteQuery::SqliteQuery(sqlite3* db, const TSqlExpr& sql, livro::ParsedSql parsed,
                                bool utf8)
    : livro::PreparedQuery(sql, parsed), db_(db), utf8_(utf8) {
  if (db_ == nullptr) throw EDbError::NoConnection();
  sqlite3_stmt* raw = nullptr;
  const char* tail = nullptr;
  const int rc = sqlite3_prepare_v2(db_, parsed.Text.c_str(), static_cast<int>(parsed.Text.size()),
                                    &raw, &tail);
  // Owned before the check, so a throw from here on still finalizes the statement.
  stmt_.reset(raw);
  check(rc);
  // SQLite reports success with no statement for a text of blanks or comments.
  if (!stmt_) throw EDbError("The statement is empty");
  // SQLite compiles the first statement only and points tail at the rest: "select 1; -- x" passes,
  // "select 1; select 2" raises.
  if (tail != nullptr && !OnlyBlanksAndComments(tail)) {
    throw EDbError("A query holds one statement only", Sql());
  }
  // SQLite also knows marker forms that the rewriting leaves alone. In "a = ? and b = @c" it
  // counts 2 parameters against 1 marker, and @c would have no value to bind.
  if (static_cast<std::size_t>(sqlite3_bind_parameter_count(stmt_.get())) != MarkerCount()) {
    throw EDbError::ParameterForm(Sql());
  }
}

livro::SqliteQuery::~SqliteQuery() = default;

// The message is the connection's latest, so call this straight after the call that gave rc.
void livro::SqliteQuery::check(int rc) const {
  if (rc != SQLITE_OK) throw EDatabaseError(rc, DatabaseErrorText(rc, sqlite3_errmsg(db_)), Sql());
}

void livro::SqliteQuery::Bind(int position, const TVariant& value) {
  switch (value.GetKind()) {
    case TVariant::Kind::Null:
      check(sqlite3_bind_null(stmt_.get(), position));
      break;
    case TVariant::Kind::Integer:
      check(sqlite3_bind_int64(stmt_.get(), position, value.AsInteger()));
      break;
    case TVariant::Kind::Float:
      check(sqlite3_bind_double(stmt_.get(), position, value.AsFloat()));
      break;
    case TVariant::Kind::Text:
    case TVariant::Kind::Date: {
      const std::string text = value.GetKind() == TVariant::Kind::Date
                                   ? DateToISO(value.AsDateTime())
                                   : value.AsString();
      // SQLite takes its own copy, since text is gone when this block ends.
      check(sqlite3_bind_text(stmt_.get(), position, text.c_str(), static_cast<int>(text.size()),
                              SQLITE_TRANSIENT));
      break;
    }
  }
}

void livro::SqliteQuery::Start(const std::vector<const TVariant*>& values) {
  // The reset must come first: SQLite refuses to bind to a statement that is still being stepped.
  sqlite3_reset(stmt_.get());
  sqlite3_clear_bindings(stmt_.get());
  // SQLite numbers its parameters from 1, so values[0] goes to ?1.
  for (std::size_t i = 0; i < values.size(); ++i) Bind(static_cast<int>(i + 1), *values[i]);
}

bool livro::SqliteQuery::Step() {
  const int rc = sqlite3_step(stmt_.get());
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  // Copied before the reset, while it still describes the failed step.
  const std::string message = sqlite3_errmsg(db_);
  sqlite3_reset(stmt_.get());
  throw EDatabaseError(rc, DatabaseErrorText(rc, message), Sql());
}

void livro::SqliteQuery::ExecuteVisit(const std::vector<const TVariant*>& values,
                                      const livro::RowVisitor& visit) {
  Start(values);
  // Reset however the visit ends, so the statement holds no read lock once it is kept.
  struct Reset {
    sqlite3_stmt* stmt;
    ~Reset() { sqlite3_reset(stmt); }
  } reset{stmt_.get()};
  // One view serves the whole visit: it reads whatever row the statement stands on, so it is good
  // only until the next step.
  const livro::RowView row(stmt_.get(), utf8_);
  while (Step()) {
    if (!visit(row)) break;
  }
}

std::vector<std::vector<TVariant>> livro::SqliteQuery::Execute(
    const std::vector<const TVariant*>& values, int maxRows) {
  Start(values);
  std::vector<std::vector<TVariant>> rows;
  const int columns = ColumnCount();
  for (;;) {
    // Tested before stepping, so 0 reads no row and a limit of 5 never asks for a sixth; a
    // negative limit reads them all.
    if (maxRows >= 0 && static_cast<int>(rows.size()) >= maxRows) break;
    if (!Step()) break;
    std::vector<TVariant> row;
    row.reserve(static_cast<std::size_t>(columns));
    for (int c = 0; c < columns; ++c) {
      switch (sqlite3_column_type(stmt_.get(), c)) {
        case SQLITE_NULL:
          row.emplace_back();
          break;
        case SQLITE_INTEGER:
          row.emplace_back(static_cast<std::int64_t>(sqlite3_column_int64(stmt_.get(), c)));
          break;
        case SQLITE_FLOAT:
          row.emplace_back(sqlite3_column_double(stmt_.get(), c));
          break;
        default: {
          const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_.get(), c));
          // Asked after the text, so that it counts the bytes of the UTF-8 form. Blobs come this
          // way too and are read as text.
          const int size = sqlite3_column_bytes(stmt_.get(), c);
          // Texts are printed and measured composed, however they were stored.
          row.emplace_back(NormalizeNfc(
              std::string_view(text != nullptr ? text : "", static_cast<std::size_t>(size))));
        }
      }
    }
    rows.push_back(std::move(row));
  }
  sqlite3_reset(stmt_.get());
  return rows;
}

int livro::SqliteQuery::ColumnCount() const {
  return sqlite3_column_count(stmt_.get());
}

std::string livro::SqliteQuery::ColumnName(int column) const {
  const char* name = sqlite3_column_name(stmt_.get(), column);
  return name != nullptr ? name : "COLUMN" + std::to_string(column + 1);
}

TFieldType livro::SqliteQuery::DeclaredType(int column) const {
  const char* decl = sqlite3_column_decltype(stmt_.get(), column);
  // An expression such as sum(X) has no declared type.
  if (decl == nullptr) return TFieldType::ftUnknown;
  const std::string type = UpperCase(decl);
  auto has = [&](const char* part) { return type.find(part) != std::string::npos; };
  // Parts of the name decide, in this order: "datetime" is a date, "bigint" an integer,
  // "numeric(15,2)" a float and "varchar(40)" a string.
  if (has("DATE")) return TFieldType::ftDate;
  if (has("INT")) return TFieldType::ftInteger;
  if (has("REAL") || has("FLOA") || has("DOUB") || has("NUMERIC") || has("DECIMAL")) {
    return TFieldType::ftFloat;
  }
  return TFieldType::ftString;
}

std::string livro::SqliteQuery::ColumnTable(int column) const {
  // The table the column comes from, not its alias in the query; empty for an expression.
  const char* table = sqlite3_column_table_name(stmt_.get(), column);
  return table != nullptr ? table : "";
}
