// The SQLite forms of the check's back-end-specific expressions.
#include "host/fiscal/check/check_sql.h"

#include <fmt/format.h>

std::string CheckSqlColumnsOfTables() {
  return "SELECT UPPER(M.NAME) AS TABLE_NAME, UPPER(C.NAME) AS COLUMN_NAME "
         "FROM sqlite_master M JOIN pragma_table_info(M.NAME) C "
         "WHERE M.TYPE IN ('table', 'view')";
}

std::string CheckSqlIsDate(const std::string& column) {
  // date() with a modifier normalizes an impossible day ('2021-02-30' becomes '2021-03-02') and
  // gives null for what is not a date; the whole expression is never null.
  return fmt::format(
      "(typeof({0}) = 'text' AND {0} >= '0001-01-01' AND COALESCE(date({0}, '+0 days'), '') = {0})",
      column);
}

std::string CheckSqlIsNumber(const std::string& column) {
  return fmt::format("(typeof({}) IN ('integer', 'real'))", column);
}

std::string CheckSqlIsInteger(const std::string& column) {
  return fmt::format("(typeof({}) = 'integer')", column);
}

std::string CheckSqlIsCfopCode(const std::string& column) {
  return fmt::format(
      "(typeof({0}) = 'text' AND ({0} GLOB '[0-9][0-9][0-9][0-9]' OR "
      "{0} GLOB '[0-9][0-9][0-9][0-9][0-9][0-9][0-9]'))",
      column);
}

std::string CheckSqlStorageType(const std::string& column) {
  return fmt::format("typeof({})", column);
}
