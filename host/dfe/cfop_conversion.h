// The CFOP of a purchase: the supplier's exit CFOP turned into the buyer's entry CFOP, by the
// company's own table first, then by the standard rule (first digit 5→1, 6→2, 7→3) with the
// usual cases where the rule gives a code the official table does not have.
#pragma once

#include <map>
#include <string>

namespace livro {

class EfdReferenceTables;

}  // namespace livro

namespace livro::dfe {

/// The standard entry CFOP of an exit CFOP: the special case when there is one, else the first
/// digit changed when the result is in the official table `official`; empty when neither gives
/// one (also for a CFOP that is not an exit's).
std::string StandardEntryCfop(const std::string& cfop, const EfdReferenceTables& official);

/// True for four digits whose first is 1, 2 or 3 (entries) / 5, 6 or 7 (exits).
bool IsEntryCfop(const std::string& cfop);
bool IsExitCfop(const std::string& cfop);

class CfopConversion {
 public:
  /// `company`: source CFOP → entry CFOP, the company's table.
  CfopConversion(std::map<std::string, std::string> company, const EfdReferenceTables& official)
      : company_(std::move(company)), official_(official) {}
  /// The entry CFOP of the supplier's `cfop`; empty when it cannot be converted.
  std::string ToEntry(const std::string& cfop) const;

 private:
  std::map<std::string, std::string> company_;
  const EfdReferenceTables& official_;
};

}  // namespace livro::dfe
