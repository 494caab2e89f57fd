// The SQLite and PostgreSQL forms of the check's back-end-specific expressions. PostgreSQL's
// columns have the schema's types, so a date column always holds a date and an amount column a
// number; its forms still test the values, so that the findings are the same for the same data.
#include "host/fiscal/check/check_sql.h"

#include <fmt/format.h>
#include <sqlite3.h>

#include <cstdlib>
#include <memory>

namespace {

bool IsSqlite(livro::DbBackend backend) {
  return backend == livro::DbBackend::Sqlite;
}

std::string Joined(const std::vector<std::string>& columns) {
  std::string text;
  for (const std::string& column : columns) text += (text.empty() ? "" : ", ") + column;
  return text;
}

// PostgreSQL: the type of `column` among the names SQLite gives its storage classes.
constexpr const char* kPgNumberTypes =
    "'smallint'::regtype, 'integer'::regtype, 'bigint'::regtype, 'real'::regtype, "
    "'double precision'::regtype, 'numeric'::regtype";
constexpr const char* kPgIntegerTypes =
    "'smallint'::regtype, 'integer'::regtype, 'bigint'::regtype";

}  // namespace

std::string CheckSqlColumnsOfTables(livro::DbBackend backend) {
  if (IsSqlite(backend)) {
    return "SELECT UPPER(M.NAME) AS TABLE_NAME, UPPER(C.NAME) AS COLUMN_NAME, 1 AS READABLE "
           "FROM sqlite_master M JOIN pragma_table_info(M.NAME) C "
           "WHERE M.TYPE IN ('table', 'view')";
  }
  // The tables a query without a schema name finds: those of the search path, from the catalog
  // (information_schema hides the tables the user may not read), with the user's right to read
  // each one.
  return "SELECT UPPER(T.RELNAME) AS TABLE_NAME, UPPER(A.ATTNAME) AS COLUMN_NAME, "
         "CASE WHEN has_table_privilege(T.OID, 'SELECT') THEN 1 ELSE 0 END AS READABLE "
         "FROM pg_catalog.pg_class T JOIN pg_catalog.pg_namespace N ON N.OID = T.RELNAMESPACE "
         "JOIN pg_catalog.pg_attribute A ON A.ATTRELID = T.OID AND A.ATTNUM > 0 "
         "AND NOT A.ATTISDROPPED "
         "WHERE T.RELKIND IN ('r', 'v', 'm', 'p', 'f') "
         "AND N.NSPNAME = ANY (current_schemas(false))";
}

std::string CheckSqlIsDate(livro::DbBackend backend, const std::string& column) {
  if (IsSqlite(backend)) {
    // date() with a modifier normalizes an impossible day ('2021-02-30' becomes '2021-03-02')
    // and gives null for what is not a date; the whole expression is never null.
    return fmt::format(
        "(typeof({0}) = 'text' AND {0} >= '0001-01-01' AND "
        "COALESCE(date({0}, '+0 days'), '') = {0})",
        column);
  }
  // A date of the years 1 to 9999 in the ISO form; its day checked against its month.
  return fmt::format(
      "(CASE WHEN {0} IS NULL THEN FALSE "
      "WHEN CAST({0} AS TEXT) !~ '^[0-9]{{4}}-(0[1-9]|1[0-2])-(0[1-9]|[12][0-9]|3[01])$' "
      "THEN FALSE WHEN CAST({0} AS TEXT) < '0001-01-01' THEN FALSE "
      "ELSE CAST(SUBSTR(CAST({0} AS TEXT), 9, 2) AS INTEGER) <= "
      "CASE SUBSTR(CAST({0} AS TEXT), 6, 2) WHEN '02' THEN "
      "CASE WHEN CAST(SUBSTR(CAST({0} AS TEXT), 1, 4) AS INTEGER) % 4 = 0 AND "
      "(CAST(SUBSTR(CAST({0} AS TEXT), 1, 4) AS INTEGER) % 100 <> 0 OR "
      "CAST(SUBSTR(CAST({0} AS TEXT), 1, 4) AS INTEGER) % 400 = 0) THEN 29 ELSE 28 END "
      "WHEN '04' THEN 30 WHEN '06' THEN 30 WHEN '09' THEN 30 WHEN '11' THEN 30 ELSE 31 END END)",
      column);
}

std::string CheckSqlIsNumber(livro::DbBackend backend, const std::string& column) {
  if (IsSqlite(backend)) return fmt::format("(typeof({}) IN ('integer', 'real'))", column);
  return fmt::format("({0} IS NOT NULL AND pg_typeof({0}) IN ({1}))", column, kPgNumberTypes);
}

std::string CheckSqlIsInteger(livro::DbBackend backend, const std::string& column) {
  if (IsSqlite(backend)) return fmt::format("(typeof({}) = 'integer')", column);
  return fmt::format("({0} IS NOT NULL AND pg_typeof({0}) IN ({1}))", column, kPgIntegerTypes);
}

std::string CheckSqlIsCfopCode(livro::DbBackend backend, const std::string& column) {
  if (IsSqlite(backend)) {
    return fmt::format(
        "(typeof({0}) = 'text' AND CASE length({0}) "
        "WHEN 4 THEN {0} GLOB '[0-9][0-9][0-9][0-9]' "
        "WHEN 7 THEN {0} GLOB '[0-9][0-9][0-9][0-9][0-9][0-9][0-9]' ELSE 0 END)",
        column);
  }
  return fmt::format("COALESCE(CAST({0} AS TEXT) ~ '^([0-9]{{4}}|[0-9]{{7}})$', FALSE)", column);
}

std::string CheckSqlStorageType(livro::DbBackend backend, const std::string& column) {
  if (IsSqlite(backend)) return fmt::format("typeof({})", column);
  return fmt::format(
      "CASE WHEN {0} IS NULL THEN 'null' WHEN pg_typeof({0}) IN ({1}) THEN 'integer' "
      "WHEN pg_typeof({0}) IN ({2}) THEN 'real' WHEN pg_typeof({0}) = 'bytea'::regtype "
      "THEN 'blob' ELSE 'text' END",
      column, kPgIntegerTypes, kPgNumberTypes);
}

std::string CheckSqlText(livro::DbBackend backend, const std::string& column) {
  (void)backend;  // both write a date as yyyy-mm-dd (the connection's DateStyle is ISO)
  return fmt::format("CAST({} AS TEXT)", column);
}

std::string CheckSqlAmountsSuspect(livro::DbBackend backend,
                                   const std::vector<std::string>& columns,
                                   const std::string& limit) {
  if (IsSqlite(backend)) {
    // The unary + takes away the column's affinity, so that a number is compared as a number
    // and text or a blob (which order after every number) never is: a column declared TEXT
    // holding '10' is not between the bounds. A null is neither suspect nor a finding.
    std::string text;
    for (const std::string& column : columns) {
      text += fmt::format("{}NOT (+{} BETWEEN -{} AND {})", text.empty() ? "" : " OR ", column,
                          limit, limit);
    }
    return "(" + text + ")";
  }
  const std::string list = Joined(columns);
  if (columns.size() == 1) return fmt::format("({0} > {1} OR {0} < -{1})", list, limit);
  // GREATEST and LEAST skip nulls; NaN orders after every number.
  return fmt::format("(GREATEST({0}) > {1} OR LEAST({0}) < -{1})", list, limit);
}

std::string CheckSqlRealText(livro::DbBackend backend, const std::string& text) {
  if (IsSqlite(backend) || text.empty()) return text;
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  if (end != text.c_str() + text.size()) return text;
  // SQLite's own conversion of a floating-point value to text.
  const std::unique_ptr<char, decltype(&sqlite3_free)> written(sqlite3_mprintf("%!.15g", value),
                                                               sqlite3_free);
  return written ? std::string(written.get()) : text;
}

std::string CheckSqlHasInvisible(livro::DbBackend backend, const std::string& column) {
  if (IsSqlite(backend)) {
    // A GLOB class of code point ranges (45 is '-'), built with char() to keep the SQL printable.
    return fmt::format(
        "(typeof({0}) = 'text' AND {0} GLOB ('*[' || char(1, 45, 9, 11, 12, 14, 45, 31, 127, 45, "
        "159, 1564, 8203, 45, 8207, 8234, 45, 8238, 8288, 45, 8292, 8294, 45, 8297, 65279) || "
        "']*'))",
        column);
  }
  return fmt::format(
      "(CAST({} AS TEXT) ~ '[\\x01-\\x09\\x0b\\x0c\\x0e-\\x1f\\x7f-\\x9f\\u061c\\u200b-\\u200f"
      "\\u202a-\\u202e\\u2060-\\u2064\\u2066-\\u2069\\ufeff]')",
      column);
}
