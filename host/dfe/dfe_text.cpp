// UTF-8 checked by its byte sequences; Windows-1252's 0x80..0x9F through a table.
#include "host/dfe/dfe_text.h"

#include <array>
#include <cstdint>

namespace livro::dfe {

namespace {

// The characters Windows-1252 gives the bytes 0x80..0x9F (0: as ISO-8859-1).
constexpr std::array<std::uint16_t, 32> kCp1252 = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Three bytes are enough because the callers pass a single byte or a 16-bit table entry: 0x20AC
// becomes E2 82 AC.
void AppendCodePoint(std::uint32_t c, std::string& out) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace

bool IsUtf8(std::string_view bytes) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    if (c < 0x80) {
      ++i;
      continue;
    }
    std::size_t n = 0;
    std::uint32_t cp = 0;
    // 0xC0 and 0xC1 could only begin overlong forms and bytes above 0xF4 only values past
    // 0x10FFFF, so they fail here, as does a continuation byte without a lead.
    if (c >= 0xC2 && c <= 0xDF) {
      n = 1;
      cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
      n = 2;
      cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      n = 3;
      cp = c & 0x07;
    } else {
      return false;
    }
    for (std::size_t k = 1; k <= n; ++k) {
      // A sequence cut off by the end of the text is invalid; the test also keeps the read below
      // in bounds.
      if (i + k >= bytes.size()) return false;
      const auto d = static_cast<unsigned char>(bytes[i + k]);
      if ((d & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (d & 0x3F);
    }
    // Two-byte forms need no check, as a lead of 0xC2 already gives at least 0x80. E0 80 80 would
    // decode to 0 and is refused as overlong.
    if ((n == 2 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) ||
        (n == 3 && (cp < 0x10000 || cp > 0x10FFFF)))
      return false;
    i += n + 1;
  }
  return true;
}

void AppendLatin1(std::string_view bytes, std::string& out) {
  // Leaves an eighth spare for characters that grow; with more of them the string just
  // reallocates.
  out.reserve(out.size() + bytes.size() + bytes.size() / 8);
  for (const char ch : bytes) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x80) {
      out += ch;
    } else if (c < 0xA0 && kCp1252[c - 0x80] != 0) {
      AppendCodePoint(kCp1252[c - 0x80], out);
    } else {
      // Byte 0xE9 becomes C3 A9; 0x81, which has a 0 in the table, becomes U+0081.
      AppendCodePoint(c, out);
    }
  }
}

}  // namespace livro::dfe
