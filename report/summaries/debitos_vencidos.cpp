// The framed block of the own debits overdue at the taxable event and not paid.
#include "host/base/format_float.h"
#include "report/livro_apuracao_icms_rs_simples.h"

void TkFisORLivroApuracaoICMSRSSimples::ImprimirDebitosVencidos() {
  if (cdsFator == nullptr || cdsFator->IsEmpty()) return;
  TkrwReport& rep = Relatorio();
  FTipoCabecalho = 0;
  if (!rep.CodeCanPrintSection(18)) RepEndOfPage(true);

  AjustarEtiquetasResumo(true);
  const bool grafico = FModeloImpressao == 1;
  if (grafico) rep.ShapeByName("etiLinhaVerticalResumo").Visible = false;

  RepParam("pTipoResumo", "DÉBITOS PRÓPRIOS VENCIDOS NA OCORRÊNCIA DO FATO GERADOR E NÃO PAGOS");
  rep.RepPrintSection(13);

  TField& dia = cdsFator->FieldByName("DiaVencimento");
  TField& proprio = cdsFator->FieldByName("ValorProprio");
  cdsFator->First();
  RepParam("pTexto", dia.DisplayLabel());
  RepParam("pValor1", proprio.DisplayLabel());
  RepParam("pValor2", "");
  rep.RepPrintSection(12);
  while (!cdsFator->Eof()) {
    RepParam("pTexto", FormatFloat("00", dia.AsFloat()));
    RepParam("pValor1", FormatFloat("#,##0.00", proprio.AsFloat()));
    rep.RepPrintSection(12);
    cdsFator->Next();
  }
  if (rep.CodeCanPrintSection(17)) rep.RepPrintSection(17);

  AjustarEtiquetasResumo(false);
  if (grafico) rep.ShapeByName("etiLinhaVerticalResumo").Visible = true;
}
