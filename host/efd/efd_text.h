// Text of EFD files: UTF-8 validity and conversion of ISO-8859-1 / Windows-1252 bytes to UTF-8.
#pragma once

#include <string>
#include <string_view>

/// True when `bytes` is well-formed UTF-8 (no overlong forms, no surrogates).
bool IsValidUtf8(std::string_view bytes);

/// Appends `bytes`, read as Windows-1252 (ISO-8859-1 for the bytes it leaves undefined), to `out`
/// as UTF-8.
void AppendLatin1AsUtf8(std::string_view bytes, std::string& out);

/// `text` safe to show on a terminal: control characters (C0, DEL, C1), the bidirectional
/// overrides and isolates and bytes that are not UTF-8 written as escapes ("\x1b", "\u202e").
std::string EscapeControls(std::string_view text);

/// `text` (UTF-8) with the same characters replaced by a space, for text stored in the book;
/// `replaced` tells whether any was.
std::string ReplaceControls(std::string_view text, bool& replaced);
