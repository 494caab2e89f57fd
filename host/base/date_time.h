// TDateTime and the date functions of the platform: days since 30/12/1899, the fraction the time.
#pragma once

#include <string>

#include "host/base/format_settings.h"

using TDateTime = double;

/// Date of the given day; raises Exception for a day that does not exist.
TDateTime EncodeDate(int year, int month, int day);
/// False (and `result` untouched) for a day that does not exist.
bool TryEncodeDate(int year, int month, int day, TDateTime& result);
void DecodeDate(TDateTime date, int& year, int& month, int& day);
TDateTime IncDay(TDateTime date, int days = 1);
int YearOf(TDateTime date);
int MonthOf(TDateTime date);
int DayOf(TDateTime date);

/// The date in the short date format of `fs` (default dd/mm/yyyy).
std::string DateToStr(TDateTime date, const TFormatSettings& fs = FormatSettings());
/// Parses a date in the short date format of `fs`; `def` when the text is not a date.
TDateTime StrToDateDef(const std::string& text, TDateTime def,
                       const TFormatSettings& fs = FormatSettings());
/// yyyy-mm-dd, the form dates are stored in the database.
std::string DateToISO(TDateTime date);
/// Parses yyyy-mm-dd (a time part after it is ignored); false when the text is not such a date.
bool TryISOToDate(const std::string& text, TDateTime& result);
