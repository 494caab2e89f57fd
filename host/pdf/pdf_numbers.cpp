// PDF number, hex and string formatting through std::to_chars.
#include "host/pdf/pdf_numbers.h"

#include <charconv>
#include <cmath>

namespace livro::pdf {

namespace {

// Builds PDF tokens by appending to strings and keeps no state between calls. Text that is not
// printable ASCII is split into code points and written as big-endian UTF-16, either as hex digits
// or as escaped raw bytes. In both forms a code point from 0x10000 up becomes a surrogate pair.
constexpr char kHexDigits[] = "0123456789ABCDEF";

// The code points of `utf8`; a byte that does not begin a valid sequence stands for itself.
template <class F>
void ForEachCodePoint(std::string_view utf8, F f) {
  std::size_t i = 0;
  while (i < utf8.size()) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    // The lead byte tells how many bytes follow. 0xC0 and 0xC1 are left out, as they could only
    // begin an overlong form of an ASCII character.
    const std::size_t extra = c >= 0xF0 && c < 0xF8   ? 3
                              : c >= 0xE0 && c < 0xF0 ? 2
                              : c >= 0xC2 && c < 0xE0 ? 1
                                                      : 0;
    std::uint32_t cp = extra == 3 ? c & 0x07u : extra == 2 ? c & 0x0Fu : c & 0x1Fu;
    // A sequence cut off by the end of the text is refused here, before the loop reads past it.
    bool valid = extra > 0 && i + extra < utf8.size();
    for (std::size_t k = 1; valid && k <= extra; ++k) {
      const auto next = static_cast<unsigned char>(utf8[i + k]);
      if ((next & 0xC0) != 0x80) valid = false;
      cp = (cp << 6) | (next & 0x3Fu);
    }
    if (valid) {
      f(cp);
      i += extra + 1;
    } else {
      f(static_cast<std::uint32_t>(c));
      // Only one byte is consumed, so those after a bad lead are examined again: 0xE9 before "ab"
      // yields 0xE9, then 'a'.
      ++i;
    }
  }
}

}  // namespace

void AppendNumber(std::string& out, double value) {
  const double rounded = std::round(value * 1000.0) / 1000.0;
  // Rounding first lets -0.0004 be caught as zero; it would otherwise come out as "-0".
  if (rounded == 0 || !std::isfinite(rounded)) {
    out += '0';
    return;
  }
  char buffer[48];
  auto [end, ec] =
      std::to_chars(buffer, buffer + sizeof buffer, rounded, std::chars_format::fixed, 3);
  if (ec != std::errc{}) {
    out += '0';
    return;
  }
  while (end[-1] == '0') --end;
  // 100 is formatted as "100.000"; the loop stops at the point, which is dropped here to leave
  // "100".
  if (end[-1] == '.') --end;
  out.append(buffer, end);
}

void AppendInteger(std::string& out, long long value) {
  char buffer[24];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, result.ptr);
}

void AppendHex(std::string& out, std::uint32_t value, int digits) {
  for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4)
    out += kHexDigits[(value >> shift) & 0xF];
}

void AppendLiteralBytes(std::string& out, std::uint32_t value, int bytes) {
  for (int shift = (bytes - 1) * 8; shift >= 0; shift -= 8) {
    const auto byte = static_cast<char>((value >> shift) & 0xFF);
    // Escaping goes by byte, not by character: U+0128 is 01 28, and its 28 is a parenthesis that
    // needs the backslash.
    switch (byte) {
      case '(':
      case ')':
      case '\\':
        out += '\\';
        out += byte;
        break;
      // A bare end of line would be read as a line feed.
      case '\r':
        out += "\\r";
        break;
      case '\n':
        out += "\\n";
        break;
      default:
        out += byte;
    }
  }
}

void AppendRef(std::string& out, std::uint32_t number) {
  AppendInteger(out, number);
  out += " 0 R";
}

std::string Utf16Hex(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size() * 4);
  ForEachCodePoint(utf8, [&](std::uint32_t cp) {
    if (cp >= 0x10000) {
      // U+1F600 leaves 0xF600, which gives D83D and DE00.
      cp -= 0x10000;
      AppendHex(out, 0xD800 + (cp >> 10), 4);
      AppendHex(out, 0xDC00 + (cp & 0x3FF), 4);
    } else {
      AppendHex(out, cp, 4);
    }
  });
  return out;
}

std::string Utf16Literal(std::string_view utf8) {
  std::string out = "(\xFE\xFF";
  out.reserve(utf8.size() * 2 + 4);
  ForEachCodePoint(utf8, [&](std::uint32_t cp) {
    if (cp >= 0x10000) {
      cp -= 0x10000;
      AppendLiteralBytes(out, 0xD800 + (cp >> 10), 2);
      AppendLiteralBytes(out, 0xDC00 + (cp & 0x3FF), 2);
    } else {
      AppendLiteralBytes(out, cp, 2);
    }
  });
  return out + ")";
}

std::string TextString(std::string_view utf8) {
  bool plain = true;
  for (const char c : utf8) {
    const auto u = static_cast<unsigned char>(c);
    // One byte outside this range, a line feed included, sends the whole text to UTF-16, so the
    // plain form has no line ends to escape.
    if (u < 0x20 || u > 0x7E) plain = false;
  }
  if (!plain) return "<FEFF" + Utf16Hex(utf8) + ">";
  std::string out = "(";
  for (const char c : utf8) {
    if (c == '(' || c == ')' || c == '\\') out += '\\';
    out += c;
  }
  return out + ")";
}

std::string Name(std::string_view text) {
  std::string out = "/";
  for (const char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if ((u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || c == '-' ||
        c == '_' || c == '.' || c == '+') {
      out += c;
    } else {
      // The # is escaped too, or it would read as the start of an escape: "A#" gives "/A#23".
      out += '#';
      AppendHex(out, u, 2);
    }
  }
  return out;
}

}  // namespace livro::pdf
