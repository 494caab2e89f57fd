// Before the report: a run that prints terms asks the engine for two passes.
#include "host/base/strings.h"
#include "report/livro_apuracao_icms_rs_simples.h"

void TkFisORLivroApuracaoICMSRSSimples::DoBeforeReport(TObject*) {
  FLivroAberto = false;
  FPaginaEmBrancoPendente = false;
  FLivroCheioPendente = false;
  FFimPeriodo = false;
  FAberturaPendente = false;
  const int termos = StrToIntDef(RepParam("pImprimirTermos"), 0);
  Relatorio().LabelByName("etiDuasPassagens").Text = termos == 1 ? "@PageCount" : "";
}
