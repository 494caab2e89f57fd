// The in-memory table of book closings: written by the closing terms of the first pass, read by the
// opening terms of the second.
#include "report/livro_apuracao_icms_rs_simples.h"

void TkFisORLivroApuracaoICMSRSSimples::CriarConfigLivro() {
  if (!FImprimirTermos || cdsConfigLivro != nullptr) return;
  cdsConfigLivro = std::make_unique<TkClientDataSet>();
  cdsConfigLivro->AddField("CodigoEmpresa", TFieldType::ftInteger);
  cdsConfigLivro->AddField("CodigoEstab", TFieldType::ftInteger);
  cdsConfigLivro->AddField("DataPeriodo", TFieldType::ftDate);
  cdsConfigLivro->AddField("NumLivro", TFieldType::ftInteger);
  cdsConfigLivro->AddField("QtdeFolhas", TFieldType::ftInteger);
  cdsConfigLivro->CreateDataSet();
  cdsConfigLivro->SetLogChanges(false);
  cdsConfigLivro->SetIndexFieldNames("CodigoEmpresa;CodigoEstab;DataPeriodo;NumLivro");
}
