// PDF text strings and dates as they are written into a dictionary; for the signing library's
// sources.
#pragma once

#include <ctime>
#include <optional>
#include <string>

namespace livro::sign {

/// `utf8` as a PDF text string: a literal string for printable ASCII, else UTF-16BE with its
/// byte order mark, in hex.
std::string PdfTextString(const std::string& utf8);

/// `when` as a PDF date string, in UTC: (D:AAAAMMDDhhmmss+00'00').
std::string PdfDateString(std::time_t when);

/// A PDF date (D:AAAAMMDDhhmmss with an optional offset) as "dd/mm/aaaa hh:mm:ss" and its
/// offset ("UTC", "-03:00"); the text itself when it is not a date.
std::string DisplayPdfDate(const std::string& date);

/// A PDF date as a time, its offset applied; none when it is not a date.
std::optional<std::time_t> ParsePdfDate(const std::string& date);

}  // namespace livro::sign
