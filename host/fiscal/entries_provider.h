// TkFisDPListarLctoFisFisco: the entries and exits of a period totalled by origin, CFOP and
// account.
#pragma once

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
  TkClientDataSetMem& cdsTotalCFOP_;
  TkClientDataSetMem& cdsCFOP_;
};
