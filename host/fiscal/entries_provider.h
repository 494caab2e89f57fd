// TkFisDPListarLctoFisFisco: the entries and exits of a period totalled by origin, CFOP and
// account.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "host/base/date_time.h"
#include "host/fiscal/provider.h"

/// Fills "cdsTotalCFOP" (totals of LCTOFIS by ORIGEM, CODIGOCFOP, CONTACTBLIVRO) and "cdsCFOP"
/// (codes used, with their four-digit codes, and descriptions) for the period of its parameters.
class TkFisDPListarLctoFisFisco : public TkDMPowerParam {
 public:
  static constexpr const char* kClassName = "TkFisDPListarLctoFisFisco";
  TkFisDPListarLctoFisFisco();
  ~TkFisDPListarLctoFisFisco() override;
  void Executar() override;

 private:
  /// The rows of the code table for the codes of `totals` and their four-digit codes, by code.
  std::vector<std::vector<TVariant>> CodesUsed(const std::vector<std::vector<TVariant>>& totals);

  TkClientDataSetMem& cdsTotalCFOP_;
  TkClientDataSetMem& cdsCFOP_;
  std::optional<std::vector<std::vector<TVariant>>> codeTable_;  // CFOP, by code; read once
  // The database, establishment, dates and origins of a period whose entries were checked.
  using TkCheckedScope = std::tuple<const void*, int, int, TDateTime, TDateTime, bool, bool>;
  std::set<TkCheckedScope> checked_;
  std::unordered_map<std::string, std::size_t> codeIndex_;  // code -> row of codeTable_
};
