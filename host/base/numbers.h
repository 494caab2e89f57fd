// Reading numbers and switches from text: the one rule of the host for every value it parses.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "host/base/format_settings.h"

/// An integer: an optional sign and digits, blanks around them ignored; false when `text` is
/// anything else or out of range.
bool TryStrToInt64(const std::string& text, std::int64_t& value);
/// A decimal number: an optional sign, digits with the settings' decimal separator or a point,
/// blanks around them ignored; false when `text` is anything else.
bool TryStrToFloat(const std::string& text, double& value,
                   const TFormatSettings& fs = FormatSettings());
/// A switch parameter: "1" on, "0" off (blanks around ignored); nullopt for any other text.
std::optional<bool> ReadSwitch(const std::string& text);
