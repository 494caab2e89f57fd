// Small text helpers of the platform: integer conversion, trimming, case-insensitive compare.
#pragma once

#include <string>

/// The text as a 32-bit integer, or `def` when it is not one (no blanks allowed around it).
int StrToIntDef(const std::string& text, int def);
std::string IntToStr(long long value);
/// Removes leading and trailing blanks and control characters (bytes <= ' ').
std::string Trim(const std::string& s);
std::string UpperCase(const std::string& s);
/// Equal without regard to ASCII letter case.
bool SameText(const std::string& a, const std::string& b);
/// Number of characters (UTF-8 code points) in `s`.
int Utf8Length(const std::string& s);
