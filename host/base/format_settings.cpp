// The running system's format settings.
#include "host/base/format_settings.h"

TFormatSettings& FormatSettings() {
  static TFormatSettings settings;
  return settings;
}
