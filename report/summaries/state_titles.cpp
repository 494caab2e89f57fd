// Titles of the state blocks, and the state table they take the names from.
#include "host/db/database.h"
#include "report/livro_apuracao_icms_rs_simples.h"
#include "report/sections.h"

// Builds and prints the title of a state block. FEstado gets a fixed wording, and another state
// gets its name from the state table, which is opened at the first need and kept until
// LiberarPassagem closes it. A state not found there still gets a title, only without the name.
std::string TkFisORLivroApuracaoICMSRSSimples::MontarTituloUF(const std::string& uf, int tipo) {
  const std::string tipoTexto = tipo == kBlocoSubstituicao
                                    ? "S U B S T I T U I Ç Ã O   T R I B U T Á R I A"
                                    : "D I F A L / F C P";
  if (uf == FEstado) return "I C M S  -  " + tipoTexto + "   N O   E S T A D O";

  AbrirEstados();
  std::string titulo = "I C M S  -   " + tipoTexto + "   O U T R O S   E S T A D O S";
  if (curEstado->FindKey({uf})) titulo += "  -  " + curEstado->Fields(ixEST_NOMEESTADO).AsString();
  return titulo;
}

void TkFisORLivroApuracaoICMSRSSimples::ImprimirTituloUF(const std::string& titulo) {
  RepParam("pTipoResumo", titulo);
  Relatorio().RepPrintSection(kSecaoTitulo);
}

void TkFisORLivroApuracaoICMSRSSimples::AbrirEstados() {
  if (curEstado) return;
  curEstado = ExecutarSQL(
      "select SIGLAESTADO ,NOMEESTADO from ESTADO where ESTADOBRASIL = '1' order by SIGLAESTADO ",
      {}, true, false, -1, {}, nullptr, true);
  ixEST_NOMEESTADO = curEstado->FieldByName("NOMEESTADO").Index();
  // FindKey in MontarTituloUF searches by this index, so it must be on the state code.
  curEstado->SetIndexFieldNames("SIGLAESTADO");
}
