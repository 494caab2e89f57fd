// Page events of the book: sheet numbers before each page header, the block heading after it, and
// the end of a book after a page.
#include "host/base/format_float.h"
#include "report/livro_apuracao_icms_rs_simples.h"
#include "report/sections.h"

namespace {

constexpr int kAjusteModoTexto = 144;

}  // namespace

void TkFisORLivroApuracaoICMSRSSimples::DoBeforeSection(TObject*, int section) {
  if (section != kSecaoCabecalho) return;
  FPaginaAberta = true;
  // In front and back printing the sheet's side is the page's place in the printed stream (terms
  // included); otherwise the count of book pages tells it.
  const bool frente =
      FrenteVerso() ? (Relatorio().PageCount() - FLadoInicial) % 2 == 0 : FTotPagina % 2 == 0;
  if (!FVersoEmBranco && (FDMControleLivro->GetImpressaoTodasPaginas() || frente)) {
    // A blank back page belongs to the book of the page it pads, even when that book is full.
    const int livroAnterior = FLivAtual;
    if (FPaginaEmBrancoPendente) {
      FDMControleLivro->PegarLivroFolhaVerso(FLivAtual, FFolhaAtual, FPeriodoFinal);
    } else {
      FDMControleLivro->PegarLivroFolha(FLivAtual, FFolhaAtual, FPeriodoFinal);
    }
    // Book numbers only grow, but for the restart at 1 after 999.999; the establishment's first
    // page counts them anew.
    if (livroAnterior == 0) {
      FRecomecosLivro = 0;
    } else if (FLivAtual < livroAnterior) {
      ++FRecomecosLivro;
    }
    Relatorio().SetPageNo(FFolhaAtual);
    RepParam("pNumLivro", "Livro: " + FormatFloat("0000", FLivAtual));
    RepParam("pNumFolha", FDMControleLivro->TextoFolha() + ": " + FormatFloat("0000", FFolhaAtual));
  } else {
    RepParam("pNumFolha", "");
    RepParam("pNumLivro", "");
  }
  if (FVersoEmBranco) {
    // The blank back of a term's sheet or of a book's last sheet is not a page of the book.
    if (FModeloImpressao == kModeloTexto) Relatorio().AjusteModoTexto(kAjusteModoTexto);
    return;
  }
  ++FTotPagina;
  FFimPeriodo = false;
  FFimLivro = FPeriodoFinal;
  if (FModeloImpressao == kModeloTexto) Relatorio().AjusteModoTexto(kAjusteModoTexto);
}

void TkFisORLivroApuracaoICMSRSSimples::DoAfterSection(TObject*, int section) {
  if (section != kSecaoCabecalho) return;
  if (FTipoCabecalho == kCabecalhoMovimento) {
    Relatorio().RepPrintSection(kSecaoTituloBloco);
  } else if (FTipoCabecalho == kCabecalhoResumo && FModeloImpressao == kModeloGrafico) {
    Relatorio().ShapeByName("Linha1D11").Visible = false;
    Relatorio().RepPrintSection(kSecaoCabecalhoResumo);
  }
}

bool TkFisORLivroApuracaoICMSRSSimples::LivroCheio() {
  const int folhaFinal = FDMControleLivro->FolhaFinalLivro();
  // Before the establishment's first numbered page the sheet is another book's.
  return FLivAtual != 0 && folhaFinal > 0 && FFolhaAtual >= folhaFinal;
}

void TkFisORLivroApuracaoICMSRSSimples::DoAfterPage(TObject*) {
  FPaginaAberta = false;
  if (FTermo || FVersoEmBranco) return;
  if (!FImprimirTermos) {
    // Without terms a book that fills up on a front still leaves its back free: the next book's
    // first page is a front.
    if (FDMControleLivro != nullptr && FDMControleLivro->GetImpressaoTodasPaginas() &&
        !FPaginaEmBrancoPendente && LivroCheio()) {
      CompletarFolha();
    }
    return;
  }
  if (FPaginaEmBrancoPendente) {
    // The blank back page of this sheet still belongs to the book: it ends after that page.
    if (LivroCheio()) FLivroCheioPendente = true;
    return;
  }
  if (cdsPeriodo != nullptr && cdsPeriodo->Eof()) {
    if (!FLivroAberto) return;
    ImprimirTermo(2, FLivAtual, FFolhaAtual + 1);
  } else if (FLivroCheioPendente || LivroCheio() || FQuebrarLivro) {
    if (FLivroAberto) ImprimirTermo(2, FLivAtual, FFolhaAtual + 1);
    if (FFimPeriodo) {
      // Between periods the next book opens with the next printed period, so that a book is not
      // opened when the establishment's remaining periods are all skipped.
      FAberturaPendente = true;
    } else {
      ImprimirTermo(1, 0, 0);
    }
    FQuebrarLivro = false;
    FLivroCheioPendente = false;
  } else {
    return;
  }
  if (!Relatorio().GetCSLIsPageEnd()) Relatorio().SetCSLIsPageEnd(true);
}
