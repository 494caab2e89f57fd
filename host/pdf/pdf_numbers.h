// Numbers and strings as PDF writes them, formatted without printf.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace livro::pdf {

/// Appends `value` with at most three decimals, trailing zeros dropped ("12.5", "0", "-3.125").
void AppendNumber(std::string& out, double value);
/// Appends `value` in decimal.
void AppendInteger(std::string& out, long long value);
/// Appends `value` as `digits` upper-case hexadecimal digits.
void AppendHex(std::string& out, std::uint32_t value, int digits);
/// Appends `value` as `bytes` big-endian bytes inside a literal string ("(...)"), escaped.
void AppendLiteralBytes(std::string& out, std::uint32_t value, int bytes);
/// Appends "n 0 R".
void AppendRef(std::string& out, std::uint32_t number);

/// A text string: "(...)" for printable ASCII, else UTF-16BE with its byte order mark as
/// "<FEFF...>". `utf8` is UTF-8; bytes that are not UTF-8 stand for themselves (Latin-1).
std::string TextString(std::string_view utf8);
/// `utf8` as a literal text string: UTF-16BE with its byte order mark, escaped, in "(...)".
std::string Utf16Literal(std::string_view utf8);
/// The UTF-16BE hexadecimal digits of `utf8` (no mark, no brackets).
std::string Utf16Hex(std::string_view utf8);
/// A PDF name of `text` ("/" and the text, characters outside letters and digits as #xx).
std::string Name(std::string_view text);

}  // namespace livro::pdf
