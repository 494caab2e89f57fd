// Text of EFD files: UTF-8 validity and conversion of ISO-8859-1 / Windows-1252 bytes to UTF-8.
#pragma once

#include <string>
#include <string_view>

/// True when `bytes` is well-formed UTF-8 (no overlong forms, no surrogates).
bool IsValidUtf8(std::string_view bytes);

/// Appends `bytes`, read as Windows-1252 (ISO-8859-1 for the bytes it leaves undefined), to `out`
/// as UTF-8.
void AppendLatin1AsUtf8(std::string_view bytes, std::string& out);
