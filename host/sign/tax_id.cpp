// Showing CPF and CNPJ numbers.
#include "host/sign/tax_id.h"

#include <algorithm>
#include <cctype>

namespace livro::sign {
namespace {

constexpr std::size_t kCpfLength = 11;
constexpr std::size_t kCnpjLength = 14;

// Takes unsigned char because isdigit is undefined for negative values, which bytes of accented
// text can have as plain char.
bool AllDigits(const std::string& text) {
  return std::all_of(text.begin(), text.end(),
                     [](unsigned char c) { return std::isdigit(c) != 0; });
}

}  // namespace

// "12345678901" becomes "123.456.789-01" and "12345678000195" becomes "12.345.678/0001-95". Only
// length and digits are tested, not the check digits.
std::string FormatTaxId(const std::string& digits) {
  if (digits.size() == kCpfLength && AllDigits(digits))
    return digits.substr(0, 3) + "." + digits.substr(3, 3) + "." + digits.substr(6, 3) + "-" +
           digits.substr(9);
  if (digits.size() == kCnpjLength && AllDigits(digits))
    return digits.substr(0, 2) + "." + digits.substr(2, 3) + "." + digits.substr(5, 3) + "/" +
           digits.substr(8, 4) + "-" + digits.substr(12);
  return digits;
}

}  // namespace livro::sign
