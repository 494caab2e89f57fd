// TFormatSettings: separators and the short date format used to print numbers and dates.
#pragma once

#include <string>

struct TFormatSettings {
  char DecimalSeparator = ',';
  char ThousandSeparator = '.';
  char DateSeparator = '/';
  std::string ShortDateFormat = "dd/mm/yyyy";
};

/// The running system's settings (Brazilian defaults); mutable so a host may change them.
TFormatSettings& FormatSettings();
