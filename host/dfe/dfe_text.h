// The text of an XML file in UTF-8: validity, and ISO-8859-1 / Windows-1252 bytes converted.
#pragma once

#include <string>
#include <string_view>

namespace livro::dfe {

/// True when `bytes` is well-formed UTF-8 (no overlong forms, no surrogates).
bool IsUtf8(std::string_view bytes);
/// Appends `bytes`, read as Windows-1252 (ISO-8859-1 where it leaves a byte undefined), to `out`
/// as UTF-8.
void AppendLatin1(std::string_view bytes, std::string& out);

}  // namespace livro::dfe
