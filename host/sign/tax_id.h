// CPF and CNPJ as they are shown: the digits with their separators.
#pragma once

#include <string>

namespace livro::sign {

/// "000.000.000-00" for 11 digits, "00.000.000/0000-00" for 14, the text itself otherwise.
std::string FormatTaxId(const std::string& digits);

}  // namespace livro::sign
