// The book-break test after a printed period: a new book in the configured months, and the blank
// back page that makes the next period start on a front page.
#include "host/base/strings.h"
#include "host/db/database.h"
#include "report/book_constants.h"
#include "report/livro_apuracao_icms_rs_simples.h"

void TkFisORLivroApuracaoICMSRSSimples::VerificarQuebraLivro() {
  FQuebrarLivro = QuebraLivroNoMes();
  const bool frenteAberta = FrenteVerso() && LadosIniciados() % 2 == 1;
  if (!FQuebrarLivro && !LivroCheio() && frenteAberta) {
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
  } else if (frenteAberta && !FImprimirTermos) {
    // The book ends on this front: its back stays free of the next book (with terms, the
    // closing term leaves it so).
    CompletarFolha();
  }
  // Where the book stands for a run that continues it: on the back of this sheet while the
  // pages of a book run on through its periods.
  FDMControleLivro->MarcarVersoSeguinte(
      FPeriodoFinal, FImprimirTermos && !FQuebrarLivro && !LivroCheio() && FTotPagina % 2 == 1);
  if (!FImprimirTermos) FTotPagina = 0;
  FFimPeriodo = true;
}

bool TkFisORLivroApuracaoICMSRSSimples::QuebraLivroNoMes() {
  // The cursor stands on the next period, or still on the last one when there is none.
  TDateTime dataFinal = cdsPeriodo->FieldByName("DataFinal").AsDateTime();
  if (FPeriodoFinal == dataFinal) {
    // The last period of the range: the book breaks when the period that follows it in the
    // establishment's assessments (or the next calendar month) begins a book, as a run over the
    // longer range would find.
    if (!cdsPeriodo->Eof() || FDMControleLivro == nullptr) return false;
    dataFinal = FDMControleLivro->FimPeriodoSeguinte(FPeriodoFinal);
  }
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
