// Unicode normal form of texts that come from outside (the database): composed, NFC.
#pragma once

#include <string>
#include <string_view>

/// `text` in Unicode normalization form C (a letter and its accent as one character, as most
/// systems write them; decomposed texts, e.g. from macOS, become composed). Text that is not
/// valid UTF-8 is returned unchanged.
std::string NormalizeNfc(std::string_view text);
