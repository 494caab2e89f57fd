// TkDMControleLivro: the book-control module that hands out book and sheet numbers and stores them.
#pragma once

#include <memory>
#include <string>

#include "host/base/date_time.h"
#include "host/base/object.h"

class TkDMControleLivro : public TObject {
 public:
  TkDMControleLivro();
  ~TkDMControleLivro() override;

  // Scope of the numbering (set in this order by the print run).
  void SetCodigoEmpresa(int code);
  void SetCodigoEstab(int code);
  void SetDataInicial(TDateTime date);
  void SetDataFinal(TDateTime date);
  void SetTipoLivro(int type);

  /// Every page is numbered (not only the front of each sheet).
  bool GetImpressaoTodasPaginas();
  /// Pages are printed on both sides of the sheet.
  bool GetFrenteVerso();
  /// A numbering has been set up (a CONTROLELIVRO row exists) for the scope.
  bool GetExisteNumeracaoLivro();
  /// Sheet number at which a book is full.
  int FolhaFinalLivro();
  /// Caption printed before the sheet number.
  std::string TextoFolha();
  /// Book and sheet of the next numbered page, for a page of the period ending `date`.
  void PegarLivroFolha(int& livro, int& folha, TDateTime date);
  /// Stores the numbering reached for every scope of the run in one transaction.
  void InserirPeriodoBanco(bool comTermos);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

/// A new book-control module over the default connection, owned by the caller.
std::unique_ptr<TkDMControleLivro> CriarControleLivro();
