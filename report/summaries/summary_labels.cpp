// The two layouts of the summary text row: one text column, or text plus two value columns.
#include "report/livro_apuracao_icms_rs_simples.h"

namespace {
constexpr double kLarguraTextoDuasColunas = 144;
constexpr double kLarguraTextoLinhaInteira = 750;
}  // namespace

void TkFisORLivroApuracaoICMSRSSimples::AjustarEtiquetasResumo(bool duasColunas) {
  TkrwReport& rep = Relatorio();
  rep.LabelByName("etiTexto").Width =
      duasColunas ? kLarguraTextoDuasColunas : kLarguraTextoLinhaInteira;
  rep.LabelByName("etiValor1").Visible = duasColunas;
  rep.LabelByName("etiValor2").Visible = duasColunas;
  RepParam("pTexto", "");
  RepParam("pValor1", "");
  RepParam("pValor2", "");
}
