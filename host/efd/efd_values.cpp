// Amount and date parsing of EFD fields and the field reader that reports bad values.
#include "host/efd/efd_values.h"

#include <fmt/format.h>

#include "host/efd/efd_text.h"

namespace {

// Turns the text of EFD fields into cents and dates, and formats cents back for messages. The
// parsing functions only return false on bad text; EfdFieldReader calls them on the fields of one
// line and turns a failure into a message that carries the place of the field. After reporting, it
// still returns a usable value (zero for an amount or a date), so the caller can go on and collect
// further errors. A caller therefore has to consult the messages, not the value, to know whether a
// field was good.
bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// Fifteen digits keep the result in range: 999999999999999,99 is just under 10^17 cents, while
// std::int64_t holds about 9.2 * 10^18.
constexpr std::int64_t kMaxWholeDigits = 15;

}  // namespace

bool ParseEfdAmount(std::string_view text, std::int64_t& cents) {
  const std::size_t comma = text.find(',');
  const std::string_view whole = text.substr(0, comma);
  const std::string_view decimals =
      comma == std::string_view::npos ? std::string_view{} : text.substr(comma + 1);
  if (whole.empty() || static_cast<std::int64_t>(whole.size()) > kMaxWholeDigits) return false;
  // A comma must be followed by at least one digit, so "12," is refused.
  if (comma != std::string_view::npos && decimals.empty()) return false;
  std::int64_t value = 0;
  for (const char c : whole) {
    if (!IsDigit(c)) return false;
    value = value * 10 + (c - '0');
  }
  std::int64_t fraction = 0;
  for (std::size_t i = 0; i < decimals.size(); ++i) {
    const char c = decimals[i];
    if (!IsDigit(c)) return false;
    if (i < 2) fraction = fraction * 10 + (c - '0');
    // Only the third decimal decides the rounding; later ones are just checked to be digits.
    // "0,125" gives 12 + 1 = 13 cents.
    if (i == 2 && c >= '5') fraction += 1;
  }
  // A single decimal stands for tenths: "0,5" reads 5 and becomes 50 cents.
  if (decimals.size() == 1) fraction *= 10;
  // Rounding may leave fraction at 100, which carries into the whole part here: "1,995" gives 100
  // + 100 = 200 cents.
  cents = value * 100 + fraction;
  return true;
}

bool ParseEfdDate(std::string_view text, TDateTime& date) {
  if (text.size() != 8) return false;
  for (const char c : text)
    if (!IsDigit(c)) return false;
  auto number = [&](std::size_t from, std::size_t len) {
    int v = 0;
    for (std::size_t i = from; i < from + len; ++i) v = v * 10 + (text[i] - '0');
    return v;
  };
  // The digits are day, month, year, and are passed on in the reverse order. "31022024" has the
  // right shape but fails here, as February has no day 31.
  return TryEncodeDate(number(4, 4), number(2, 2), number(0, 2), date);
}

std::string FormatCents(std::int64_t cents) {
  const bool negative = cents < 0;
  // Adding 1 before negating avoids overflow for the smallest std::int64_t, whose positive
  // counterpart does not fit the signed type.
  const std::uint64_t abs =
      negative ? static_cast<std::uint64_t>(-(cents + 1)) + 1 : static_cast<std::uint64_t>(cents);
  const std::string digits = std::to_string(abs / 100);
  std::string whole;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A point goes in wherever a multiple of three digits remains: for "1234567" before the 2 (six
    // left) and before the 5 (three left), giving 1.234.567.
    if (i > 0 && (digits.size() - i) % 3 == 0) whole.push_back('.');
    whole.push_back(digits[i]);
  }
  return fmt::format("{}{},{:02}", negative ? "-" : "", whole, abs % 100);
}

// The line, the file name and the messages are held by reference, so they must outlive the reader.
livro::EfdFieldReader::EfdFieldReader(const livro::EfdLine& line, const std::string& file,
                                      long lineNumber, livro::EfdMessages& messages)
    : line_(line), file_(file), lineNumber_(lineNumber), messages_(messages) {}

livro::EfdPlace livro::EfdFieldReader::Place(std::size_t position, const char* name) const {
  return livro::EfdPlace{file_, lineNumber_, std::string(line_.Reg()), name, position};
}

void livro::EfdFieldReader::Error(std::size_t position, const char* name, const std::string& text) {
  messages_.Error(Place(position, name), text);
}

void livro::EfdFieldReader::Warning(std::size_t position, const char* name,
                                    const std::string& text) {
  messages_.Warning(Place(position, name), text);
}

std::string livro::EfdFieldReader::Required(std::size_t position, const char* name) {
  std::string text = Text(position);
  if (text.empty()) Error(position, name, "campo obrigatório vazio");
  return text;
}

std::string livro::EfdFieldReader::StoredText(std::size_t position, const char* name,
                                              bool required) {
  // Emptiness is judged on the text as read, before controls are replaced.
  std::string text = required ? Required(position, name) : Text(position);
  bool replaced = false;
  std::string clean = ReplaceControls(text, replaced);
  if (replaced)
    Warning(position, name,
            fmt::format("caracteres de controle trocados por espaços: \"{}\"", text));
  return clean;
}

std::int64_t livro::EfdFieldReader::Amount(std::size_t position, const char* name) {
  const std::string_view text = line_.Field(position);
  if (text.empty()) return 0;
  std::int64_t cents = 0;
  if (!ParseEfdAmount(text, cents)) {
    Error(position, name, fmt::format("valor \"{}\" não é um número", text));
    return 0;
  }
  return cents;
}

std::int64_t livro::EfdFieldReader::MandatoryAmount(std::size_t position, const char* name) {
  // Tested before calling Amount, which reads an empty field as zero without a message. Malformed
  // text still becomes an error there.
  if (line_.Field(position).empty()) {
    Warning(position, name, "valor obrigatório vazio, lido como zero");
    return 0;
  }
  return Amount(position, name);
}

TDateTime livro::EfdFieldReader::Date(std::size_t position, const char* name) {
  const std::string_view text = line_.Field(position);
  TDateTime date = 0;
  if (!ParseEfdDate(text, date)) {
    Error(position, name, fmt::format("data \"{}\" inválida (esperado ddmmaaaa)", text));
    return 0;
  }
  return date;
}

bool livro::EfdFieldReader::OptionalDate(std::size_t position, const char* name, TDateTime& date) {
  if (line_.Field(position).empty()) return false;
  date = Date(position, name);
  // False covers both an empty field, which leaves `date` untouched, and an unreadable one, which
  // Date has already reported and which sets `date` to 0.
  return date != 0;
}
