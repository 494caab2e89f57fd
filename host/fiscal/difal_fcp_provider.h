// TkFisDPGerarDIFALFCP: DIFAL and FCP figures of a period by state of the other party.
#pragma once

#include "host/fiscal/state_figures_provider.h"

/// "cdsDados": "UF", "Ordem", "TIPOREGISTRO", "DESCR", "VALOR" (the value last); per state with
/// figures, a "DIFAL" heading (TIPOREGISTRO 1) with the DIFAL of the exits, of the entries and
/// their total (TIPOREGISTRO 2), then an "FCP" heading with the same three lines of the FCP.
/// Heading rows carry the group's total.
class TkFisDPGerarDIFALFCP : public livro::StateFiguresProvider {
 public:
  static constexpr const char* kClassName = "TkFisDPGerarDIFALFCP";
  TkFisDPGerarDIFALFCP();
  ~TkFisDPGerarDIFALFCP() override;
  void Executar() override;
};
