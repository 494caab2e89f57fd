// Tables the import ships beside the layouts: RS municipalities by IBGE code, the official CFOP
// descriptions, and the states by IBGE code.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>

namespace livro {

/// The two tables read from their files ("code<TAB>text" lines; "#" lines are comments).
class EfdReferenceTables {
 public:
  /// Reads both files of `dir`; raises Exception when one is missing or malformed.
  static EfdReferenceTables Load(const std::string& dir);

  /// The municipality's name, or null for a code outside the table.
  const std::string* Municipio(std::string_view ibgeCode) const;
  /// The CFOP's description, or null for a code outside the table.
  const std::string* Cfop(std::string_view code) const;
  std::size_t MunicipioCount() const { return municipios_.size(); }
  std::size_t CfopCount() const { return cfops_.size(); }

 private:
  std::unordered_map<std::string, std::string> municipios_;
  std::unordered_map<std::string, std::string> cfops_;
};

}  // namespace livro

/// The state ("RS") of an IBGE state code (the first two digits of a municipality code); empty
/// for an unknown code.
std::string_view UfFromIbgeCode(std::string_view twoDigits);
/// The name of a state ("RIO GRANDE DO SUL"; "EXTERIOR" for "EX"); empty when unknown.
std::string_view NomeEstado(std::string_view uf);
