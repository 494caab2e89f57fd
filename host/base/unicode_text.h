// Unicode normal form of texts that come from outside (the database): composed, NFC.
#pragma once

#include <string>
#include <string_view>

/// `text` in Unicode normalization form C (a letter and its accent as one character, as most
/// systems write them; decomposed texts, e.g. from macOS, become composed). Text that is not
/// valid UTF-8 is returned unchanged.
std::string NormalizeNfc(std::string_view text);

/// True when `text` holds a character that is not seen where it stands but changes what is seen:
/// control characters other than line breaks (CR, LF), and the invisible format characters
/// (zero-width spaces and joiners, the bidirectional marks, embeddings, overrides and isolates,
/// word joiners, the byte order mark).
bool HasInvisibleControls(std::string_view text);
/// `text` with each such character written visibly as "<U+202E>".
std::string EscapeInvisibleControls(std::string_view text);
