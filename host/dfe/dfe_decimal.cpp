// Fixed-scale decimals without floating point: the layouts' amounts are exact in cents.
#include "host/dfe/dfe_decimal.h"

#include <fmt/format.h>

namespace livro::dfe {

namespace {

constexpr std::int64_t kLimit =
    10000000000000;  // 10^13: the layouts' amounts have 13 integer digits

}  // namespace

// Whole part and fraction are gathered apart and joined at the end: "12.345" with 2 places gives
// 12 * 100 + 34 + 1 = 1235. On false, value is left untouched.
bool ParseDecimal(std::string_view text, int places, std::int64_t& value) {
  std::int64_t whole = 0;
  std::size_t i = 0;
  bool digits = false;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    whole = whole * 10 + (text[i] - '0');
    // Staying below 10^13 lets the scaled result fit 64 bits for up to 5 places.
    if (whole >= kLimit) return false;
    digits = true;
  }
  std::int64_t fraction = 0;
  int taken = 0;
  bool roundUp = false;
  if (i < text.size() && text[i] == '.') {
    ++i;
    bool fractionDigits = false;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
      fractionDigits = true;
      if (taken < places) {
        fraction = fraction * 10 + (text[i] - '0');
        ++taken;
      } else if (taken == places) {
        // Only the first digit beyond the scale decides the rounding; taken then passes places, so
        // later digits are checked but ignored.
        roundUp = text[i] >= '5';
        ++taken;
      }
    }
    if (!fractionDigits) return false;
  }
  if (!digits || i != text.size()) return false;
  // "0.5" with 4 places has taken one digit, so 5 grows to 5000.
  for (; taken < places; ++taken) fraction *= 10;
  std::int64_t scale = 1;
  for (int p = 0; p < places; ++p) scale *= 10;
  value = whole * scale + fraction + (roundUp ? 1 : 0);
  return true;
}

std::string FormatCentsBr(std::int64_t cents) {
  const bool negative = cents < 0;
  // Adding 1 before negating keeps the smallest 64-bit value from overflowing.
  const std::uint64_t v =
      negative ? static_cast<std::uint64_t>(-(cents + 1)) + 1 : static_cast<std::uint64_t>(cents);
  std::string whole = std::to_string(v / 100);
  std::string grouped;
  for (std::size_t i = 0; i < whole.size(); ++i) {
    // "1234567" gets its dots before the digits 2 and 5.
    if (i > 0 && (whole.size() - i) % 3 == 0) grouped += '.';
    grouped += whole[i];
  }
  return fmt::format("{}{},{:02}", negative ? "-" : "", grouped, v % 100);
}

}  // namespace livro::dfe
