// The SQL forms of the database check that differ between the database back ends.
#pragma once

#include <string>
#include <vector>

#include "host/db/database.h"

/// A query listing every column of every table: rows (TABLE_NAME, COLUMN_NAME), upper case.
std::string CheckSqlColumnsOfTables(livro::DbBackend backend);
/// True when `column` holds a valid yyyy-mm-dd date (SQLite: stored as text). Every expression
/// here is true or false, never null, so that NOT of it is the opposite.
std::string CheckSqlIsDate(livro::DbBackend backend, const std::string& column);
/// True when `column` holds a number (integer or floating point), not text.
std::string CheckSqlIsNumber(livro::DbBackend backend, const std::string& column);
/// True when `column` holds an integer.
std::string CheckSqlIsInteger(livro::DbBackend backend, const std::string& column);
/// True when `column` is text of 4 or 7 decimal digits.
std::string CheckSqlIsCfopCode(livro::DbBackend backend, const std::string& column);
/// The text holds a control character other than CR and LF, or an invisible format character
/// (zero-width, bidirectional marks and overrides, the byte order mark): see
/// HasInvisibleControls.
std::string CheckSqlHasInvisible(livro::DbBackend backend, const std::string& column);
/// How the value of `column` is stored: 'text', 'integer', 'real', 'null' or 'blob'.
std::string CheckSqlStorageType(livro::DbBackend backend, const std::string& column);
/// The value of `column` as text (dates as yyyy-mm-dd).
std::string CheckSqlText(livro::DbBackend backend, const std::string& column);
/// True (or null) when one of `columns` may hold something other than a number within ±`limit`:
/// a cheap test that lets through every row the exact amount rules would find, and few others.
std::string CheckSqlAmountsSuspect(livro::DbBackend backend,
                                   const std::vector<std::string>& columns,
                                   const std::string& limit);
/// A floating-point value the back end wrote as text, written as SQLite writes one ("1234.5",
/// "-1.0e+15", "Inf"), so that a finding reads the same on either back end.
std::string CheckSqlRealText(livro::DbBackend backend, const std::string& text);
