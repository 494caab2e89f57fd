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

// Writes one to three bytes, enough for code points up to 0xFFFF; the largest in kCp1252High is
// 0x2122. For example 0xE9 becomes C3 A9, and 0x20AC becomes E2 82 AC.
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
    // Plain char may be signed, and bytes from 0x80 up would then compare as negative.
    const auto c = static_cast<unsigned char>(bytes[i]);
    if (c < 0x80) {
      ++i;
      continue;
    }
    std::size_t len = 0;
    std::uint32_t cp = 0;
    // Starts at C2 because C0 and C1 could only begin overlong forms, so two-byte sequences need
    // no range check later.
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
    // A sequence cut off by the end of the text is invalid, and the loop below must not read past
    // it.
    if (i + len > n) return false;
    for (std::size_t k = 1; k < len; ++k) {
      const auto cc = static_cast<unsigned char>(bytes[i + k]);
      if (!IsContinuation(cc)) return false;
      cp = (cp << 6) | (cc & 0x3Fu);
    }
    // The lead byte alone does not exclude these: E0 80 80 decodes to 0, an overlong form, and ED
    // A0 80 to the surrogate 0xD800.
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
      // From 0xA0 up the byte is its own code point. An undefined byte such as 0x81 also lands
      // here and becomes C2 81.
      AppendCodePoint(c, out);
    }
  }
}
