// Small text helpers: integer conversion, trimming, letter case, UTF-8 length.
#include "host/base/strings.h"

#include <climits>
#include <cstdint>

#include "host/base/numbers.h"

// Converts, trims and compares small texts byte by byte, without using the locale. StrToIntDef
// leans on the 64-bit parser of numbers.h, which in turn uses Trim from here.
int StrToIntDef(const std::string& text, int def) {
  std::int64_t value = 0;
  // TryStrToInt64 ignores blanks around the number, so comparing the trimmed size is what refuses
  // " 5".
  if (text.empty() || Trim(text).size() != text.size() || !TryStrToInt64(text, value) ||
      value < INT_MIN || value > INT_MAX)
    return def;
  return static_cast<int>(value);
}

std::string IntToStr(long long value) {
  return std::to_string(value);
}

std::string Trim(const std::string& s) {
  std::size_t begin = 0;
  std::size_t end = s.size();
  while (begin < end && static_cast<unsigned char>(s[begin]) <= ' ') ++begin;
  while (end > begin && static_cast<unsigned char>(s[end - 1]) <= ' ') --end;
  return s.substr(begin, end - begin);
}

std::string UpperCase(const std::string& s) {
  std::string result = s;
  // Only ASCII letters change; the bytes of accented UTF-8 letters stay as they are.
  for (char& c : result) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return result;
}

bool SameText(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i];
    char y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
    if (x != y) return false;
  }
  return true;
}

int Utf8Length(const std::string& s) {
  int count = 0;
  for (char c : s) {
    // Bytes of the form 10xxxxxx continue a character and are not counted, so a two-byte "é"
    // counts as one.
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
  }
  return count;
}
