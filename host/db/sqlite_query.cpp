// TkSqliteQuery: parameter rewriting, binding, running and column typing.
#include "host/db/sqlite_query.h"

#include <sqlite3.h>

#include <cctype>

#include "host/base/exception.h"
#include "host/base/strings.h"
#include "host/base/unicode_text.h"

namespace {

bool IsNameStart(char c) {
  return std::isalpha(static_cast<unsigned char>(c)) != 0 || c == '_';
}
bool IsNameChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
}

struct TParsedSql {
  std::string Text;
  std::vector<bool> MarkerIsNamed;
};

// Rewrites ":Name" and "?" markers to "?1", "?2"... in order of appearance, leaving quoted texts,
// quoted identifiers and comments as they are.
TParsedSql RewriteParameters(const std::string& sql) {
  TParsedSql out;
  const std::size_t n = sql.size();
  std::size_t i = 0;
  auto copyQuoted = [&](char close) {
    out.Text += sql[i++];
    while (i < n) {
      const char c = sql[i++];
      out.Text += c;
      if (c == close) {
        if (close != ']' && i < n && sql[i] == close) {  // doubled quote inside
          out.Text += sql[i++];
          continue;
        }
        return;
      }
    }
  };
  while (i < n) {
    const char c = sql[i];
    if (c == '\'' || c == '"' || c == '`') {
      copyQuoted(c);
    } else if (c == '[') {
      copyQuoted(']');
    } else if (c == '-' && i + 1 < n && sql[i + 1] == '-') {
      const std::size_t end = sql.find('\n', i);
      const std::size_t stop = end == std::string::npos ? n : end;
      out.Text.append(sql, i, stop - i);
      i = stop;
    } else if (c == '/' && i + 1 < n && sql[i + 1] == '*') {
      const std::size_t end = sql.find("*/", i + 2);
      const std::size_t stop = end == std::string::npos ? n : end + 2;
      out.Text.append(sql, i, stop - i);
      i = stop;
    } else if (c == '?') {
      if (i + 1 < n && std::isdigit(static_cast<unsigned char>(sql[i + 1])) != 0) {
        throw Exception("Numbered parameters (?NNN) are not supported: " + sql);
      }
      out.MarkerIsNamed.push_back(false);
      out.Text += '?';
      out.Text += std::to_string(out.MarkerIsNamed.size());
      ++i;
    } else if (c == ':' && i + 1 < n && IsNameStart(sql[i + 1]) && (i == 0 || sql[i - 1] != ':')) {
      ++i;
      while (i < n && IsNameChar(sql[i])) ++i;
      out.MarkerIsNamed.push_back(true);
      out.Text += '?';
      out.Text += std::to_string(out.MarkerIsNamed.size());
    } else {
      out.Text += c;
      ++i;
    }
  }
  return out;
}

// True when the text holds nothing but blanks, semicolons and comments.
bool OnlyBlanksAndComments(const char* text) {
  const std::string s(text);
  std::size_t i = 0;
  while (i < s.size()) {
    if (std::isspace(static_cast<unsigned char>(s[i])) != 0 || s[i] == ';') {
      ++i;
    } else if (s.compare(i, 2, "--") == 0) {
      const std::size_t end = s.find('\n', i);
      i = end == std::string::npos ? s.size() : end + 1;
    } else if (s.compare(i, 2, "/*") == 0) {
      const std::size_t end = s.find("*/", i + 2);
      i = end == std::string::npos ? s.size() : end + 2;
    } else {
      return false;
    }
  }
  return true;
}

void CheckPositionalCount(std::size_t markers, std::size_t values, const std::string& sql) {
  if (markers != values) {
    throw Exception("The statement has " + std::to_string(markers) + " \"?\" markers but " +
                    std::to_string(values) + " values were given\nSQL: " + sql);
  }
}

}  // namespace

void TkStatementFinalizer::operator()(sqlite3_stmt* stmt) const noexcept {
  sqlite3_finalize(stmt);
}

TkSqliteQuery::TkSqliteQuery(sqlite3* db, const TSqlExpr& sql)
    : db_(db), sql_(sql.Text), positional_(sql.Values) {
  if (db_ == nullptr) throw Exception("No database connection is open");
  TParsedSql parsed = RewriteParameters(sql.Text);
  markerIsNamed_ = std::move(parsed.MarkerIsNamed);
  std::size_t positionalCount = 0;
  for (bool named : markerIsNamed_) {
    if (named) {
      ++namedCount_;
    } else {
      ++positionalCount;
    }
  }
  CheckPositionalCount(positionalCount, positional_.size(), sql_);
  sqlite3_stmt* raw = nullptr;
  const char* tail = nullptr;
  const int rc = sqlite3_prepare_v2(db_, parsed.Text.c_str(), static_cast<int>(parsed.Text.size()),
                                    &raw, &tail);
  stmt_.reset(raw);
  if (rc != SQLITE_OK) throw EDatabaseError(rc, sqlite3_errmsg(db_), sql_);
  if (!stmt_) throw Exception("The statement is empty");
  if (tail != nullptr && !OnlyBlanksAndComments(tail)) {
    throw Exception("A query holds one statement only\nSQL: " + sql_);
  }
  if (static_cast<std::size_t>(sqlite3_bind_parameter_count(stmt_.get())) !=
      markerIsNamed_.size()) {
    throw Exception("The statement uses a parameter form other than :Name and ?\nSQL: " + sql_);
  }
}

void TkSqliteQuery::SetPositional(std::vector<TVariant> values) {
  CheckPositionalCount(markerIsNamed_.size() - namedCount_, values.size(), sql_);
  positional_ = std::move(values);
}

void TkSqliteQuery::Bind(int position, const TVariant& value) {
  int rc = SQLITE_OK;
  switch (value.GetKind()) {
    case TVariant::Kind::Null:
      rc = sqlite3_bind_null(stmt_.get(), position);
      break;
    case TVariant::Kind::Integer:
      rc = sqlite3_bind_int64(stmt_.get(), position, value.AsInteger());
      break;
    case TVariant::Kind::Float:
      rc = sqlite3_bind_double(stmt_.get(), position, value.AsFloat());
      break;
    case TVariant::Kind::Text: {
      const std::string text = value.AsString();
      rc = sqlite3_bind_text(stmt_.get(), position, text.c_str(), static_cast<int>(text.size()),
                             SQLITE_TRANSIENT);
      break;
    }
    case TVariant::Kind::Date: {
      const std::string text = DateToISO(value.AsDateTime());
      rc = sqlite3_bind_text(stmt_.get(), position, text.c_str(), static_cast<int>(text.size()),
                             SQLITE_TRANSIENT);
      break;
    }
  }
  if (rc != SQLITE_OK) throw EDatabaseError(rc, sqlite3_errmsg(db_), sql_);
}

std::vector<std::vector<TVariant>> TkSqliteQuery::Run(const std::vector<TVariant>& named,
                                                      int maxRows) {
  if (named.size() != namedCount_) {
    throw Exception("The statement has " + std::to_string(namedCount_) + " named parameters but " +
                    std::to_string(named.size()) + " values were given\nSQL: " + sql_);
  }
  sqlite3_reset(stmt_.get());
  sqlite3_clear_bindings(stmt_.get());
  std::size_t nextNamed = 0;
  std::size_t nextPositional = 0;
  for (std::size_t i = 0; i < markerIsNamed_.size(); ++i) {
    const TVariant& value = markerIsNamed_[i] ? named[nextNamed++] : positional_[nextPositional++];
    Bind(static_cast<int>(i + 1), value);
  }
  std::vector<std::vector<TVariant>> rows;
  const int columns = ColumnCount();
  for (;;) {
    if (maxRows >= 0 && static_cast<int>(rows.size()) >= maxRows) break;
    const int rc = sqlite3_step(stmt_.get());
    if (rc == SQLITE_DONE) break;
    if (rc != SQLITE_ROW) {
      const std::string message = sqlite3_errmsg(db_);
      sqlite3_reset(stmt_.get());
      throw EDatabaseError(rc, message, sql_);
    }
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

int TkSqliteQuery::ColumnCount() const {
  return sqlite3_column_count(stmt_.get());
}

std::string TkSqliteQuery::ColumnName(int column) const {
  const char* name = sqlite3_column_name(stmt_.get(), column);
  return name != nullptr ? name : "COLUMN" + std::to_string(column + 1);
}

TFieldType TkSqliteQuery::DeclaredType(int column) const {
  const char* decl = sqlite3_column_decltype(stmt_.get(), column);
  if (decl == nullptr) return TFieldType::ftUnknown;
  const std::string type = UpperCase(decl);
  auto has = [&](const char* part) { return type.find(part) != std::string::npos; };
  if (has("DATE")) return TFieldType::ftDate;
  if (has("INT")) return TFieldType::ftInteger;
  if (has("REAL") || has("FLOA") || has("DOUB") || has("NUMERIC") || has("DECIMAL")) {
    return TFieldType::ftFloat;
  }
  return TFieldType::ftString;
}

TFieldType ColumnFieldType(const TkSqliteQuery& query, int column,
                           const std::vector<std::vector<TVariant>>& rows) {
  const TFieldType declared = query.DeclaredType(column);
  if (declared != TFieldType::ftUnknown) return declared;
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
