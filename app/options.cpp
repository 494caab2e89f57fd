// Checking and normalizing option values.
#include "app/options.h"

#include <sched.h>

#include <algorithm>
#include <regex>

#include "app/app_error.h"
#include "host/base/date_time.h"

// Normalizes and checks option values before a run uses them, and counts the cores available to
// it. Dates are tried as yyyy-mm-dd first, at exactly ten characters, then as dd/mm/yyyy.
std::string NormalizeDateOption(const std::string& option, const std::string& text) {
  TDateTime date = 0;
  if (TryISOToDate(text, date) && text.size() == 10) return DateToStr(date);
  // Zero is itself a valid TDateTime, so failure needs a value far outside the calendar.
  constexpr TDateTime kNotADate = -1e9;
  date = StrToDateDef(text, kNotADate);
  if (date == kNotADate) {
    throw UsageError(option, "'" + text + "' não é uma data (dd/mm/aaaa ou aaaa-mm-dd)");
  }
  return DateToStr(date);
}

void CheckPrintOptions(const PrintOptions& options) {
  static const std::regex kCode(R"(^\d{1,9}$)");
  if (options.accountantCode && !std::regex_match(*options.accountantCode, kCode)) {
    throw UsageError("--accountant-code",
                     "'" + *options.accountantCode + "' não é um código de contador (só dígitos)");
  }
  // Without terms the signature needs no code.
  if (options.terms && options.accountantSigns && !options.accountantCode) {
    throw UsageError("--accountant-signs", "informe com --accountant-code o contador que assina");
  }
}

int AvailableCores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  // If the affinity cannot be read, one core is assumed.
  if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
  return std::clamp(CPU_COUNT(&set), 1, kMaxJobs);
}
