// TkFisDPGerarSubTribut: tax-substitution figures of a period by state of the other party.
#pragma once

#include "host/fiscal/state_figures_provider.h"

/// "cdsDados": "UF", "Ordem", "Descr", "Valor" (the value last); per state with ST figures, the
/// ST base and ST value of the entries and of the exits (LCTOFIS.BASEICMSST, VALORICMSST).
class TkFisDPGerarSubTribut : public livro::StateFiguresProvider {
 public:
  static constexpr const char* kClassName = "TkFisDPGerarSubTribut";
  TkFisDPGerarSubTribut();
  ~TkFisDPGerarSubTribut() override;
  void Executar() override;
};
