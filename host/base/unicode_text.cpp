// NFC through glib's normalizer (glib comes with pango).
#include "host/base/unicode_text.h"

#include <glib.h>

#include <algorithm>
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
  TkCPtr<gchar> normal(
      g_utf8_normalize(text.data(), static_cast<gssize>(text.size()), G_NORMALIZE_DEFAULT_COMPOSE));
  if (!normal) return std::string(text);
  return std::string(normal.get());
}
