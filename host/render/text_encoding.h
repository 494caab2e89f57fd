// Code pages of the text output: UTF-8, or the single-byte pages of matrix printers.
#pragma once

#include <optional>
#include <string>
#include <string_view>

enum class TkTextEncoding { Utf8, Cp850, Latin1 };

/// The encoding named "utf-8", "cp850" or "iso-8859-1" (letter case ignored); none otherwise.
std::optional<TkTextEncoding> TextEncodingByName(std::string_view name);
/// "utf-8", "cp850" or "iso-8859-1".
const char* TextEncodingName(TkTextEncoding encoding);

/// `text` (UTF-8; combining accents composed with their letters) in `encoding`. Raises Exception
/// naming the first character that has no place in the code page, with its code point; never writes
/// a stand-in for it.
std::string EncodeText(const std::string& text, TkTextEncoding encoding);
/// Appends `text` (UTF-8, already composed) to `out` in `encoding`, as EncodeText does without its
/// composing step; raises the same Exception, `out` then holding what came before the character.
void AppendEncoded(std::string& out, std::string_view text, TkTextEncoding encoding);
