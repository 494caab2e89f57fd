// The framed block of the own debits overdue at the taxable event and not paid.
#include "host/base/format_float.h"
#include "report/livro_apuracao_icms_rs_simples.h"
#include "report/sections.h"

// Prints cdsFator as a framed block: a title, a heading row made from the display labels of the
// fields, one row per record and a closing line if it fits. A null or empty dataset leaves the
// report untouched. The label setting and the hidden vertical line are for this block only, so
// both are put back at the end.
void TkFisORLivroApuracaoICMSRSSimples::ImprimirDebitosVencidos() {
  if (cdsFator == nullptr || cdsFator->IsEmpty()) return;
  TkrwReport& rep = Relatorio();
  FTipoCabecalho = kSemCabecalho;
  if (!rep.CodeCanPrintSection(kSecaoEspacoRodape)) RepEndOfPage(true);

  AjustarEtiquetasResumo(true);
  const bool grafico = FModeloImpressao == kModeloGrafico;
  if (grafico) rep.ShapeByName("etiLinhaVerticalResumo").Visible = false;

  RepParam("pTipoResumo", "DÉBITOS PRÓPRIOS VENCIDOS NA OCORRÊNCIA DO FATO GERADOR E NÃO PAGOS");
  rep.RepPrintSection(kSecaoTitulo);

  TField& dia = cdsFator->FieldByName("DiaVencimento");
  TField& proprio = cdsFator->FieldByName("ValorProprio");
  cdsFator->First();
  RepParam("pTexto", dia.DisplayLabel());
  RepParam("pValor1", proprio.DisplayLabel());
  // The ICMS block uses this parameter in the same section, so it is blanked to keep an earlier
  // amount out of these rows.
  RepParam("pValor2", "");
  rep.RepPrintSection(kSecaoTexto);
  while (!cdsFator->Eof()) {
    // Pads the day to two digits: 5 prints as "05".
    RepParam("pTexto", FormatFloat("00", dia.AsFloat()));
    RepParam("pValor1", FormatFloat("#,##0.00", proprio.AsFloat()));
    rep.RepPrintSection(kSecaoTexto);
    cdsFator->Next();
  }
  if (rep.CodeCanPrintSection(kSecaoFechamento)) rep.RepPrintSection(kSecaoFechamento);

  AjustarEtiquetasResumo(false);
  if (grafico) rep.ShapeByName("etiLinhaVerticalResumo").Visible = true;
}
