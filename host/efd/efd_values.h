// Values of EFD fields: amounts with a decimal comma (kept in cents), dates ddmmaaaa, and a reader
// that reports what it cannot read.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "host/base/date_time.h"
#include "host/efd/efd_line_reader.h"
#include "host/efd/efd_messages.h"

/// "1234,56", "0", "19250", "0,5": the amount in cents (more decimals round half up); false for
/// anything else (signs, thousands separators, letters, an empty text).
bool ParseEfdAmount(std::string_view text, std::int64_t& cents);
/// "ddmmaaaa" as a date; false when it is not a day of the calendar.
bool ParseEfdDate(std::string_view text, TDateTime& date);
/// Cents as "1.234,56" (for messages).
std::string FormatCents(std::int64_t cents);
/// Cents as the REAL stored in the database.
inline double CentsToReal(std::int64_t cents) {
  return static_cast<double>(cents) / 100.0;
}

namespace livro {

/// Reads the fields of one line; what it cannot read becomes an error (or, for an empty
/// mandatory amount, a warning and zero) naming the line, the record and the field.
class EfdFieldReader {
 public:
  EfdFieldReader(const EfdLine& line, const std::string& file, long lineNumber,
                 EfdMessages& messages);

  std::string Text(std::size_t position) const { return std::string(line_.Field(position)); }
  /// A field that must not be empty (an error when it is).
  std::string Required(std::size_t position, const char* name);
  /// A text stored in the book: control characters are replaced by spaces with a warning;
  /// `required`: an error when it is empty.
  std::string StoredText(std::size_t position, const char* name, bool required = false);
  /// An amount that may be empty (zero).
  std::int64_t Amount(std::size_t position, const char* name);
  /// An amount the layout makes mandatory: empty reads as zero with a warning.
  std::int64_t MandatoryAmount(std::size_t position, const char* name);
  /// A mandatory date; an error (and 0) when it is empty or not a date.
  TDateTime Date(std::size_t position, const char* name);
  /// A date that may be empty (nullopt-like: returns false when empty).
  bool OptionalDate(std::size_t position, const char* name, TDateTime& date);
  void Error(std::size_t position, const char* name, const std::string& text);
  void Warning(std::size_t position, const char* name, const std::string& text);
  EfdPlace Place(std::size_t position, const char* name) const;

 private:
  const EfdLine& line_;
  const std::string& file_;
  long lineNumber_;
  EfdMessages& messages_;
};

}  // namespace livro
