// TkGemDPListarControleLivroObs: the book observations of an establishment for a period.
#pragma once

#include "host/fiscal/provider.h"

/// Fills "kClientDataSet" ("Texto") from CONTROLELIVROOBS: the observations of book type
/// "pTipoLivro" whose period overlaps "pDataInicial".."pDataFinal", by start date and sequence.
class TkGemDPListarControleLivroObs : public TkDMPowerParam {
 public:
  static constexpr const char* kClassName = "TkGemDPListarControleLivroObs";
  TkGemDPListarControleLivroObs();
  ~TkGemDPListarControleLivroObs() override;
  void Executar() override;

 private:
  TkClientDataSetMem& kClientDataSet_;
};
