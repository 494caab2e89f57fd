// NFC through glib's normalizer (glib comes with pango).
#include "host/base/unicode_text.h"

#include <glib.h>

#include <algorithm>
#include <cstdio>
#include <memory>

#include "host/base/c_handles.h"

namespace {

bool IsAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return (static_cast<unsigned char>(c) & 0x80) == 0; });
}

}  // namespace

std::string NormalizeNfc(std::string_view text) {
  // ASCII is its own normal form; a text with a NUL in it is left as it is.
  if (IsAscii(text) || text.find('\0') != std::string_view::npos) return std::string(text);
  livro::CPtr<gchar> normal(
      g_utf8_normalize(text.data(), static_cast<gssize>(text.size()), G_NORMALIZE_DEFAULT_COMPOSE));
  if (!normal) return std::string(text);
  return std::string(normal.get());
}

namespace {

// The code point at `at` of UTF-8 `text` and its length; a byte that does not start a valid
// sequence counts as itself (length 1, not invisible).
char32_t CodePointAt(std::string_view text, std::size_t at, std::size_t& length) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  length = 1;
  if (lead < 0x80) return lead;
  const std::size_t extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
  if (extra == 0 || at + extra >= text.size()) return 0xFFFD;
  char32_t code = lead & (0x3Fu >> extra);
  for (std::size_t i = 1; i <= extra; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return 0xFFFD;
    code = (code << 6) | (byte(at + i) & 0x3Fu);
  }
  length = extra + 1;
  return code;
}

bool IsInvisibleControl(char32_t c) {
  if (c == '\r' || c == '\n') return false;
  return c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0) || c == 0x061C ||
         (c >= 0x200B && c <= 0x200F) || (c >= 0x202A && c <= 0x202E) ||
         (c >= 0x2060 && c <= 0x2064) || (c >= 0x2066 && c <= 0x2069) || c == 0xFEFF;
}

}  // namespace

bool HasInvisibleControls(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    const unsigned char lead = static_cast<unsigned char>(text[at]);
    // Printable ASCII and the lead bytes of no such character are passed over quickly.
    if (lead >= 0x20 && lead < 0x7F) {
      ++at;
      continue;
    }
    std::size_t length = 1;
    if (IsInvisibleControl(CodePointAt(text, at, length))) return true;
    at += length;
  }
  return false;
}

std::string EscapeInvisibleControls(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 16);
  for (std::size_t at = 0; at < text.size();) {
    std::size_t length = 1;
    const char32_t c = CodePointAt(text, at, length);
    if (IsInvisibleControl(c)) {
      char code[16];
      std::snprintf(code, sizeof code, "<U+%04X>", static_cast<unsigned>(c));
      out += code;
    } else {
      out.append(text.substr(at, length));
    }
    at += length;
  }
  return out;
}
