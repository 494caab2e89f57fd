// TkFisDPListarLctoFisFisco: the entries and exits of a period totalled by origin, CFOP and
// account.
#pragma once

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "host/fiscal/provider.h"
#include "host/fiscal/provider_support.h"
#include "host/fiscal/recorded_rows.h"

/// Fills "cdsTotalCFOP" (totals of LCTOFIS by ORIGEM, CODIGOCFOP, CONTACTBLIVRO) and "cdsCFOP"
/// (codes used, with their four-digit codes, and descriptions) for the period of its parameters.
class TkFisDPListarLctoFisFisco : public TkDMPowerParam {
 public:
  static constexpr const char* kClassName = "TkFisDPListarLctoFisFisco";
  TkFisDPListarLctoFisFisco();
  ~TkFisDPListarLctoFisFisco() override;
  void Executar() override;

 private:
  /// The totals query of the period (after the check of its entries' stored values).
  std::vector<std::vector<TVariant>> QueryTotals(const livro::ProviderScope& scope,
                                                 const std::vector<TVariant>& values,
                                                 bool listarICMS);
  /// The rows of the code table for the codes of `totals` and their four-digit codes, by code.
  std::vector<std::vector<TVariant>> CodesUsed(const std::vector<std::vector<TVariant>>& totals);

  TkClientDataSetMem& cdsTotalCFOP_;
  TkClientDataSetMem& cdsCFOP_;
  std::optional<std::vector<std::vector<TVariant>>> codeTable_;  // CFOP, by code; read once
  std::unordered_map<std::string, std::size_t> codeIndex_;       // code -> row of codeTable_
  livro::RecordedRows recorded_;  // the totals of the periods asked for, for the second pass
};
