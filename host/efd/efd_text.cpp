// UTF-8 validation and the single-byte code page of EFD files converted to UTF-8.
#include "host/efd/efd_text.h"

#include <array>
#include <cstdint>

namespace {

// Windows-1252 code points of the bytes 0x80..0x9F (0 where the code page leaves one undefined:
// those keep their ISO-8859-1 meaning, the C1 control of the same number).
constexpr std::array<char32_t, 32> kCp1252High = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Writes one code point as one, two or three UTF-8 bytes. There is no four-byte form, because the
// callers pass either a byte value or an entry of kCp1252High, whose largest is 0x2122; a code
// point of 0x10000 or more must not come here. 0xE7 becomes C3 A7, and 0x20AC becomes E2 82 AC.
void AppendCodePoint(char32_t cp, std::string& out) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

bool IsContinuation(unsigned char c) {
  return (c & 0xC0) == 0x80;
}

}  // namespace

bool IsValidUtf8(std::string_view bytes) {
  const std::size_t n = bytes.size();
  std::size_t i = 0;
  while (i < n) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    if (c < 0x80) {
      ++i;
      continue;
    }
    std::size_t len = 0;
    std::uint32_t cp = 0;
    // Lead bytes C0 and C1 could only start overlong forms and F5 and above would pass 0x10FFFF,
    // so both fall to the last branch, as does a stray continuation byte.
    if (c >= 0xC2 && c <= 0xDF) {
      len = 2;
      cp = c & 0x1Fu;
    } else if (c >= 0xE0 && c <= 0xEF) {
      len = 3;
      cp = c & 0x0Fu;
    } else if (c >= 0xF0 && c <= 0xF4) {
      len = 4;
      cp = c & 0x07u;
    } else {
      return false;
    }
    // A sequence cut short by the end of the text is invalid; this also keeps the loop below
    // inside the view.
    if (i + len > n) return false;
    for (std::size_t k = 1; k < len; ++k) {
      const auto cc = static_cast<unsigned char>(bytes[i + k]);
      if (!IsContinuation(cc)) return false;
      cp = (cp << 6) | (cc & 0x3Fu);
    }
    // The lead byte alone does not exclude these: E0 80 80 decodes to 0 (overlong), ED A0 80 to
    // the surrogate 0xD800 and F4 90 80 80 to 0x110000.
    if ((len == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) ||
        (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)))
      return false;
    i += len;
  }
  return true;
}

void AppendLatin1AsUtf8(std::string_view bytes, std::string& out) {
  for (const char ch : bytes) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x80) {
      out.push_back(ch);
    } else if (c < 0xA0 && kCp1252High[c - 0x80u] != 0) {
      AppendCodePoint(kCp1252High[c - 0x80u], out);
    } else {
      AppendCodePoint(c, out);
    }
  }
}

namespace {

// The length of the UTF-8 sequence at `i` and its code point; 0 when it is not valid UTF-8.
std::size_t DecodeAt(std::string_view s, std::size_t i, char32_t& cp) {
  const auto c = static_cast<unsigned char>(s[i]);
  std::size_t len = 0;
  if (c < 0x80) {
    cp = c;
    return 1;
  }
  if (c >= 0xC2 && c <= 0xDF) {
    len = 2;
  } else if (c >= 0xE0 && c <= 0xEF) {
    len = 3;
  } else if (c >= 0xF0 && c <= 0xF4) {
    len = 4;
  } else {
    return 0;
  }
  // Once this one sequence is known to be valid, the masks below can rebuild its code point
  // without further checks.
  if (i + len > s.size() || !IsValidUtf8(s.substr(i, len))) return 0;
  cp = len == 2 ? c & 0x1Fu : len == 3 ? c & 0x0Fu : c & 0x07u;
  for (std::size_t k = 1; k < len; ++k)
    cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3Fu);
  return len;
}

bool IsControl(char32_t cp) {
  return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F) || (cp >= 0x202A && cp <= 0x202E) ||
         (cp >= 0x2066 && cp <= 0x2069) || cp == 0x200E || cp == 0x200F || cp == 0x061C;
}

constexpr char kHex[] = "0123456789abcdef";

}  // namespace

std::string EscapeControls(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    char32_t cp = 0;
    const std::size_t len = DecodeAt(text, i, cp);
    if (len == 0 || (cp < 0x100 && IsControl(cp) && len == 1)) {
      const auto byte = static_cast<unsigned char>(text[i]);
      out += "\\x";
      out.push_back(kHex[byte >> 4]);
      out.push_back(kHex[byte & 0xF]);
      ++i;
      continue;
    }
    if (IsControl(cp)) {
      out += "\\u";
      // Four hex digits are enough, since the highest code point IsControl accepts is 0x2069.
      for (int shift = 12; shift >= 0; shift -= 4) out.push_back(kHex[(cp >> shift) & 0xF]);
    } else {
      out.append(text.substr(i, len));
    }
    i += len;
  }
  return out;
}

std::string ReplaceControls(std::string_view text, bool& replaced) {
  replaced = false;
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    char32_t cp = 0;
    const std::size_t len = DecodeAt(text, i, cp);
    if (len == 0 || IsControl(cp)) {
      replaced = true;
      out.push_back(' ');
      // A control loses its whole sequence, so the three bytes of U+202E become one space; a bad
      // byte counts as one, which keeps the loop advancing.
      i += len == 0 ? 1 : len;
      continue;
    }
    out.append(text.substr(i, len));
    i += len;
  }
  return out;
}
