// TkFisDPGerarICMSRSSimples: the ICMS assessment of a period (summary, ICMS to collect, overdue
// debits).
#pragma once

#include <memory>
#include <string>

#include "host/fiscal/provider.h"

/// Fills "cdsDados" (the summary lines of APURACAOICMS; its last field, the value, is named for
/// the year of "pCompetenciaFim", e.g. "Valor2020"), "cdsICMS" (ICMSRECOLHER) and "cdsFator"
/// (DEBITOVENCIDO) for the periods starting in "pCompetenciaIni".."pCompetenciaFim".
/// "pDetalhar" "0" sums each summary line over those periods; "1" lists every period's lines.
class TkFisDPGerarICMSRSSimples : public TkDMPowerParam {
 public:
  static constexpr const char* kClassName = "TkFisDPGerarICMSRSSimples";
  TkFisDPGerarICMSRSSimples();
  ~TkFisDPGerarICMSRSSimples() override;
  void Executar() override;
  /// "cdsDados" is rebuilt when the year of the value field changes; other names as the base.
  TObject* FindComponent(const std::string& name) override;

 private:
  /// A new summary dataset whose value field is `valueField`.
  static std::unique_ptr<TkClientDataSetMem> NewSummaryDataSet(const std::string& valueField);

  std::unique_ptr<TkClientDataSetMem> cdsDados_;
  TkClientDataSetMem& cdsICMS_;
  TkClientDataSetMem& cdsFator_;
};
