// Decimal texts of the XML layouts ("1234.56", "18.0000") as whole numbers of a fixed scale.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace livro::dfe {

/// "1234.56", "0", "0.5", "12.3456": the value times 10^places (further decimals round half up);
/// false for anything else (signs, commas, letters, an empty text, more than 13 integer digits).
bool ParseDecimal(std::string_view text, int places, std::int64_t& value);

/// Cents as "1.234,56" (for messages and closing lines).
std::string FormatCentsBr(std::int64_t cents);

}  // namespace livro::dfe
