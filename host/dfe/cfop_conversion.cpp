// The special cases are those where the first-digit rule names a code absent from the CFOP
// table of the Convênio s/nº de 1970: sales with tax substitution and fuel sales.
#include "host/dfe/cfop_conversion.h"

#include <array>
#include <string_view>

#include "host/efd/efd_reference_tables.h"

namespace livro::dfe {

namespace {

struct Special {
  std::string_view From;
  std::string_view To;
};

// 5405: sale with ST by a substituted seller → purchase for resale with ST (there is no 1405);
// 6404: interstate sale of goods whose ST was retained before → 2403 (there is no 2404); fuel
// sold to the final consumer → purchase of fuel by the final consumer.
constexpr std::array<Special, 4> kSpecial = {{
    {"5405", "1403"},
    {"6404", "2403"},
    {"5656", "1653"},
    {"6656", "2653"},
}};

bool FourDigits(const std::string& cfop) {
  if (cfop.size() != 4) return false;
  for (const char c : cfop)
    if (c < '0' || c > '9') return false;
  return true;
}

}  // namespace

bool IsEntryCfop(const std::string& cfop) {
  return FourDigits(cfop) && cfop[0] >= '1' && cfop[0] <= '3';
}

bool IsExitCfop(const std::string& cfop) {
  return FourDigits(cfop) && cfop[0] >= '5' && cfop[0] <= '7';
}

std::string StandardEntryCfop(const std::string& cfop, const EfdReferenceTables& official) {
  if (!IsExitCfop(cfop)) return {};
  for (const Special& s : kSpecial)
    if (s.From == cfop) return std::string(s.To);
  std::string entry = cfop;
  entry[0] = static_cast<char>(entry[0] - 4);
  return official.Cfop(entry) != nullptr ? entry : std::string();
}

std::string CfopConversion::ToEntry(const std::string& cfop) const {
  if (const auto it = company_.find(cfop); it != company_.end()) return it->second;
  return StandardEntryCfop(cfop, official_);
}

}  // namespace livro::dfe
