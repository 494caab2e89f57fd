// Line re-flow for WrapText: breaking lines at spaces so that each fits a width test.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

/// Whether a piece of a line fits the width.
using TkFitsTest = std::function<bool(std::string_view)>;

/// Splits one line (UTF-8, no line breaks) into lines that pass `fits`. With `wordBreak` it breaks
/// at spaces (dropping the spaces at the break) and cuts only a word that alone does not fit;
/// without it, it cuts at the last fitting character. A line that fits is returned unchanged; every
/// piece holds at least one character, so a width narrower than one character still ends.
std::vector<std::string> WrapLine(const std::string& line, const TkFitsTest& fits, bool wordBreak);
