// Checking and normalizing option values.
#include "app/options.h"

#include "app/app_error.h"
#include "host/base/date_time.h"

UsageError::~UsageError() = default;

std::string NormalizeDateOption(const std::string& option, const std::string& text) {
  TDateTime date = 0;
  if (TryISOToDate(text, date) && text.size() == 10) return DateToStr(date);
  constexpr TDateTime kNotADate = -1e9;
  date = StrToDateDef(text, kNotADate);
  if (date == kNotADate) {
    throw UsageError(option + ": '" + text + "' is not a date (dd/mm/yyyy or yyyy-mm-dd)");
  }
  return DateToStr(date);
}
