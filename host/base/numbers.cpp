// Number and switch parsing.
#include "host/base/numbers.h"

#include <charconv>

#include "host/base/strings.h"

namespace {

// Skips a '+' that a digit (or a decimal separator) follows; from_chars reads '-' itself.
const char* SkipPlus(const char* first, const char* last) {
  // In "+-5" and "++5" the plus stays, and from_chars then refuses the text.
  if (first != last && *first == '+' && first + 1 != last && first[1] != '-' && first[1] != '+')
    return first + 1;
  return first;
}

}  // namespace

bool TryStrToInt64(const std::string& text, std::int64_t& value) {
  const std::string t = Trim(text);
  const char* last = t.data() + t.size();
  const char* first = SkipPlus(t.data(), last);
  if (first == last) return false;
  auto [ptr, ec] = std::from_chars(first, last, value);
  // The whole text must be used up. For "12a" the result is false although `value` already holds
  // 12, so callers must go by the result.
  return ec == std::errc() && ptr == last;
}

bool TryStrToFloat(const std::string& text, double& value, const TFormatSettings& fs) {
  std::string t = Trim(text);
  for (char& c : t) {
    // Thousand separators are not removed: "1.234,5" becomes "1.234.5", where reading stops at the
    // second point and the result is false.
    if (c == fs.DecimalSeparator) c = '.';
  }
  const char* last = t.data() + t.size();
  const char* first = SkipPlus(t.data(), last);
  if (first == last) return false;
  auto [ptr, ec] = std::from_chars(first, last, value);
  return ec == std::errc() && ptr == last;
}

std::optional<bool> ReadSwitch(const std::string& text) {
  const std::string t = Trim(text);
  if (t == "1") return true;
  if (t == "0") return false;
  return std::nullopt;
}
