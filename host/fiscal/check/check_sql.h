// The SQL forms of the database check that differ between database back ends (SQLite here).
#pragma once

#include <string>

/// A query listing every column of every table: rows (TABLE_NAME, COLUMN_NAME), upper case.
std::string CheckSqlColumnsOfTables();
/// True when `column` holds a valid yyyy-mm-dd date stored as text. Every expression here is
/// true or false, never null, so that NOT of it is the opposite.
std::string CheckSqlIsDate(const std::string& column);
/// True when `column` holds a number (integer or floating point), not text.
std::string CheckSqlIsNumber(const std::string& column);
/// True when `column` holds an integer.
std::string CheckSqlIsInteger(const std::string& column);
/// True when `column` is text of 4 or 7 decimal digits.
std::string CheckSqlIsCfopCode(const std::string& column);
/// How the value of `column` is stored: 'text', 'integer', 'real', 'null' or 'blob'.
std::string CheckSqlStorageType(const std::string& column);
