// Code pages of the text output: UTF-8, or the single-byte pages of matrix printers.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace livro {

enum class TextCharset { Utf8, Cp850, Latin1 };

}  // namespace livro

/// The encoding named "utf-8", "cp850" or "iso-8859-1" (letter case ignored); none otherwise.
std::optional<livro::TextCharset> TextEncodingByName(std::string_view name);
/// "utf-8", "cp850" or "iso-8859-1".
const char* TextEncodingName(livro::TextCharset encoding);

/// `text` (UTF-8; combining accents composed with their letters) in `encoding`. Raises Exception
/// naming the first character that has no place in the code page, with its code point; never writes
/// a stand-in for it.
std::string EncodeText(const std::string& text, livro::TextCharset encoding);
/// The byte of `character`, one UTF-8 code point, in the single-byte `encoding` (cp850 or
/// iso-8859-1); raises as EncodeText does when it has no place there.
char EncodeCharacter(std::string_view character, livro::TextCharset encoding);
