// The book-break test after a printed period: a new book in the configured months, and the blank
// back page that makes the next period start on a front page.
#include "host/base/strings.h"
#include "host/db/database.h"
#include "report/book_constants.h"
#include "report/livro_apuracao_icms_rs_simples.h"

void TkFisORLivroApuracaoICMSRSSimples::VerificarQuebraLivro() {
  FQuebrarLivro = QuebraLivroNoMes();
  if (!FQuebrarLivro && FDMControleLivro->GetFrenteVerso() && FTotPagina % 2 == 1) {
    // The page that closes now is followed by its blank back page; the book may only end after it.
    FPaginaEmBrancoPendente = true;
    try {
      if (!Relatorio().GetCSLIsPageEnd()) Relatorio().SetCSLIsPageEnd(true);
      ImprimirPaginaEmBranco(true);
    } catch (...) {
      FPaginaEmBrancoPendente = false;
      throw;
    }
    FPaginaEmBrancoPendente = false;
  }
  if (!FImprimirTermos) FTotPagina = 0;
  FFimPeriodo = true;
}

bool TkFisORLivroApuracaoICMSRSSimples::QuebraLivroNoMes() {
  // The cursor stands on the next period, or still on the last one when there is none.
  const TDateTime dataFinal = cdsPeriodo->FieldByName("DataFinal").AsDateTime();
  if (FPeriodoFinal == dataFinal) return false;
  const TSqlExpr condicao = ValorParaSQL(*fldCodigoEmpresa, "=", true) + " and " +
                            ValorParaSQL(*fldCodigoEstab, "=", true) + " and " + "TIPOLIVRO = " +
                            ValorParaSQL(TVariant(kTipoLivro), TFieldType::ftInteger);
  const TVariant meses = kDMSQLDataSet().PegarValorCampo("CONTROLELIVRO", "INCLIVROMES", condicao);
  if (meses.IsNull()) return false;
  // Built by appending: g++ 12 raises a false -Wrestrict on ";" + string at -O3.
  std::string mes(1, ';');
  mes += IntToStr(MonthOf(dataFinal));
  mes += ';';
  std::string lista(1, ';');
  lista += meses.AsString();
  lista += ';';
  return lista.find(mes) != std::string::npos;
}
