// FormatFloat and the number-to-text conversions the book uses.
#pragma once

#include <string>

#include "host/base/format_settings.h"

/// Formats `value` with one of the patterns "#,##0.00", "#0", "00", "0000" (and any pattern of
/// the same family: '#' optional digit, '0' required digit, ',' grouping, '.' decimals).
/// Rounds half away from zero; a minus sign in front of negative values.
std::string FormatFloat(const std::string& pattern, double value,
                        const TFormatSettings& fs = FormatSettings());
/// Shortest decimal text of `value` with the decimal separator of `fs` (12.4 -> "12,4").
std::string FloatToStr(double value, const TFormatSettings& fs = FormatSettings());
