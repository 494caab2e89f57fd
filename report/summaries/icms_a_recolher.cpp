// The framed block of the ICMS to collect: one row per instalment with its due date.
#include "host/base/format_float.h"
#include "report/livro_apuracao_icms_rs_simples.h"
#include "report/sections.h"

// Prints cdsICMS as a framed block with two value columns, own and ST, after checking that there
// is room above the page foot. The block heading is switched off before that check, so a page
// opened by it carries none. Labels and the vertical line are changed for the rows and restored at
// the end, because other blocks share these sections.
void TkFisORLivroApuracaoICMSRSSimples::ImprimirICMSARecolher() {
  if (cdsICMS == nullptr || cdsICMS->IsEmpty()) return;
  TkrwReport& rep = Relatorio();
  FTipoCabecalho = kSemCabecalho;
  if (!rep.CodeCanPrintSection(kSecaoEspacoRodape)) RepEndOfPage(true);

  TField& ordem = cdsICMS->FieldByName("Ordem");
  TField& vencimento = cdsICMS->FieldByName("DataVencimento");
  TField& proprio = cdsICMS->FieldByName("ValorProprio");
  TField& st = cdsICMS->FieldByName("ValorST");

  AjustarEtiquetasResumo(true);
  const bool grafico = FModeloImpressao == kModeloGrafico;
  if (grafico) rep.ShapeByName("etiLinhaVerticalResumo").Visible = false;

  RepParam("pTipoResumo", "ICMS A RECOLHER");
  rep.RepPrintSection(kSecaoTitulo);

  cdsICMS->First();
  RepParam("pTexto", "Data");
  RepParam("pValor1", proprio.DisplayLabel());
  RepParam("pValor2", st.DisplayLabel());
  rep.RepPrintSection(kSecaoTexto);
  while (!cdsICMS->Eof()) {
    // Order 1 prints as "1º:", two spaces and the due date.
    RepParam("pTexto", ordem.AsString() + "º:  " + vencimento.AsString());
    RepParam("pValor1", FormatFloat("#,##0.00", proprio.AsFloat()));
    RepParam("pValor2", FormatFloat("#,##0.00", st.AsFloat()));
    rep.RepPrintSection(kSecaoTexto);
    cdsICMS->Next();
  }
  if (rep.CodeCanPrintSection(kSecaoFechamento)) rep.RepPrintSection(kSecaoFechamento);

  AjustarEtiquetasResumo(false);
  if (grafico) rep.ShapeByName("etiLinhaVerticalResumo").Visible = true;
}
