// The observations of the period: wrapped to the text label in the graphic layout, one line each in
// the text layout.
#include "report/livro_apuracao_icms_rs_simples.h"

void TkFisORLivroApuracaoICMSRSSimples::ImprimirObservacoes() {
  FTipoCabecalho = 2;
  FDMObs->Param("pDataInicial").SetValue(FMapPeriodo->DataInicial->AsString());
  FDMObs->Param("pDataFinal").SetValue(FMapPeriodo->DataFinal->AsString());
  FDMObs->Executar();
  cdsObs = &CastAs<TkClientDataSet>(FDMObs->FindComponent("kClientDataSet"));
  if (cdsObs->IsEmpty()) return;

  TkrwReport& rep = Relatorio();
  TField& texto = cdsObs->FieldByName("Texto");
  const bool grafico = FModeloImpressao == 1;
  if (grafico) {
    rep.LabelByName("etiTexto").Alignment = 0;
    rep.ShapeByName("etiLinhaVerticalResumo").Visible = false;
  }
  RepParam("pTipoResumo", "O B S E R V A Ç Õ E S");
  rep.RepPrintSection(13);

  for (cdsObs->First(); !cdsObs->Eof(); cdsObs->Next()) {
    if (!grafico) {
      RepParam("pTexto", texto.AsString());
      rep.RepPrintSection(11);
      continue;
    }
    FStrLista->Clear();
    FStrLista->SetText(texto.AsString());
    rep.WrapText(*FStrLista, *FEtqObs, true, true);
    for (int i = 0; i < FStrLista->Count(); ++i) {
      if (!rep.CodeCanPrintSection(13)) {
        rep.RepPrintSection(17);
        RepEndOfPage(true);
      }
      RepParam("pTexto", (*FStrLista)[i]);
      rep.RepPrintSection(12);
    }
    RepParam("pTexto", "");
    if (rep.CodeCanPrintSection(12)) rep.RepPrintSection(12);
  }
  if (grafico) {
    rep.RepPrintSection(17);
    rep.ShapeByName("etiLinhaVerticalResumo").Visible = true;
  }
}
