// Regime and assessment checks: the regime history of an establishment and the coverage notes.
#include <fmt/format.h>

#include "host/db/database.h"
#include "host/fiscal/formatting.h"
#include "report/livro_apuracao_icms_rs_simples.h"

// Loads the regime history of an establishment, newest row first, and answers from it which regime
// applies to a period. AbrirOpcaoICMS has to run before RegimeApuracaoNaData, which uses
// curOpcaoICMS and relies on its descending index. The query is bounded by FDataFinal, the end of
// the run, while the later filter narrows the same rows to FPeriodoFinal, so no new query is
// needed for each period.
void TkFisORLivroApuracaoICMSRSSimples::AbrirOpcaoICMS() {
  // FEstado was checked against ESTADO at the start of the run; the names are quoted all the same.
  const std::string colunaData = "DATAICMS" + FEstado;
  const std::string data = QuoteIdentifier(colunaData);
  const std::string tabela = QuoteIdentifier("OPCAOICMS" + FEstado);
  const std::string apura = QuoteIdentifier("APURAICMS" + FEstado);
  const TSqlExpr sql =
      TSqlExpr(fmt::format("select {0} ,REGIMEAPURACAO ,TIPOESTABELECIMENTO from {1} where "
                           "CODIGOEMPRESA = :CodigoEmpresa and CODIGOESTAB = :CodigoEstab and "
                           "{0} <= :DataFinal and {2} = ",
                           data, tabela, apura)) +
      ValorParaSQL(TVariant("1"), TFieldType::ftString) +
      TSqlExpr(fmt::format(" order by {0} desc ", data));
  const std::vector<TVariant> valores = {FCodigoEmpresa, FCodigoEstab, TVariant::Date(FDataFinal)};
  // Later calls pass only new values to the existing cursor, so the column and table names built
  // from FEstado remain those of the first call.
  if (curOpcaoICMS == nullptr) {
    curOpcaoICMS = ExecutarSQL(sql, valores, true, true, -1, {}, nullptr, true);
  } else {
    RefreshSQL(*curOpcaoICMS, valores, true);
  }
  curOpcaoICMS->AddIndex("ixIndice", colunaData, ixDescending, colunaData, {}, 0);
  curOpcaoICMS->SetIndexName("ixIndice");
}

// Returns 0 when no row is dated on or before the period's end. With rows dated 01/01/2020 and
// 01/07/2021, a period ending 31/03/2021 keeps only the 2020 row, and one ending 31/12/2021 takes
// the 2021 row because it sorts first.
int TkFisORLivroApuracaoICMSRSSimples::RegimeApuracaoNaData() {
  const std::string colunaData = "DATAICMS" + FEstado;
  curOpcaoICMS->SetFilter(
      colunaData + " <= " + ValorParaFiltro(TVariant::Date(FPeriodoFinal), TFieldType::ftDate));
  curOpcaoICMS->SetFiltered(true);
  if (curOpcaoICMS->IsEmpty()) return 0;
  curOpcaoICMS->First();
  return curOpcaoICMS->FieldByName("REGIMEAPURACAO").AsInteger();
}

void TkFisORLivroApuracaoICMSRSSimples::AvisarSemApuracao(TDateTime dataInicial,
                                                          TDateTime dataFinal) {
  if (!IsDrawNormal()) return;
  Relatorio().MsgMensagem(tmAviso,
                          CriarTextoItemEmpresa(EstablishmentList(), true) +
                              " : Não foi efetuada a apuração dos impostos estaduais no período (" +
                              DateToStr(dataInicial) + " a " + DateToStr(dataFinal) + ")");
}
