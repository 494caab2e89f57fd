// The observations of the period: wrapped to the text label in the graphic layout, one line each in
// the text layout.
#include "report/livro_apuracao_icms_rs_simples.h"
#include "report/sections.h"

// Runs the observations provider for the full dates of the period row and prints each text under
// one title. The text layout gives each record a single row. The graphic layout wraps it to
// FEtqObs through the shared FStrLista and may carry the frame over several pages. The provider
// already has its company and establishment from ImprimirEstabelecimento.
void TkFisORLivroApuracaoICMSRSSimples::ImprimirObservacoes() {
  FTipoCabecalho = kCabecalhoResumo;
  FDMObs->Param("pDataInicial").SetValue(FMapPeriodo->DataInicial->AsString());
  FDMObs->Param("pDataFinal").SetValue(FMapPeriodo->DataFinal->AsString());
  FDMObs->Executar();
  cdsObs = &CastAs<TkClientDataSet>(FDMObs->FindComponent("kClientDataSet"));
  if (cdsObs->IsEmpty()) return;

  TkrwReport& rep = Relatorio();
  TField& texto = cdsObs->FieldByName("Texto");
  const bool grafico = FModeloImpressao == kModeloGrafico;
  if (grafico) {
    rep.LabelByName("etiTexto").Alignment = 0;
    rep.ShapeByName("etiLinhaVerticalResumo").Visible = false;
  }
  RepParam("pTipoResumo", "O B S E R V A Ç Õ E S");
  rep.RepPrintSection(kSecaoTitulo);

  for (cdsObs->First(); !cdsObs->Eof(); cdsObs->Next()) {
    if (!grafico) {
      RepParam("pTexto", texto.AsString());
      rep.RepPrintSection(kSecaoFechamentoTabela);  // the text layout's observation row
      continue;
    }
    FStrLista->Clear();
    FStrLista->SetText(texto.AsString());
    rep.WrapText(*FStrLista, *FEtqObs, true, true);
    for (int i = 0; i < FStrLista->Count(); ++i) {
      // When room runs out, the frame is closed before the page ends, and the pending line is set
      // and printed after the break, so it is not lost.
      if (!rep.CodeCanPrintSection(kSecaoTitulo)) {
        rep.RepPrintSection(kSecaoFechamento);
        RepEndOfPage(true);
      }
      RepParam("pTexto", (*FStrLista)[i]);
      rep.RepPrintSection(kSecaoTexto);
    }
    RepParam("pTexto", "");
    // A blank row sets one observation apart from the next; it is left out when it does not fit.
    if (rep.CodeCanPrintSection(kSecaoTexto)) rep.RepPrintSection(kSecaoTexto);
  }
  if (grafico) {
    rep.RepPrintSection(kSecaoFechamento);
    rep.ShapeByName("etiLinhaVerticalResumo").Visible = true;
  }
}
