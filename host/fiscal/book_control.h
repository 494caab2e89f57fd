// TkDMControleLivro: the book-control module that hands out book and sheet numbers and stores them.
#pragma once

#include <memory>
#include <string>

#include "host/base/date_time.h"
#include "host/base/object.h"

/// Numbering rules (one numbering per company, establishment and book type, the "scope"):
/// - Settings come from the scope's CONTROLELIVRO row (the implantation of the numbering); without
///   a row the defaults hold: 500 sheets a book, caption "Folha", front pages only, one side,
///   first book 1, first sheet 1, no book months. A FOLHAFINAL of 0 or less sets no limit of its
///   own; every book is full at sheet 999.998 (its closing term states 999.999 sheets), and the
///   next book, numbered 1 after book 999.999, starts again at sheet 1.
/// - A page belongs to the period of the date PegarLivroFolha is given (the end of the period the
///   page prints): the stored CONTROLELIVROPERIODO period holding that date, else the ICMS
///   assessment period (PERIODOAPURADOFIS) holding it, else the calendar month of the date.
/// - Reprint: the first page of a stored period gets that period's stored first book and sheet;
///   its pages must take exactly its stored sheets (see ConferirNumeracaoGravada).
/// - Otherwise the first page of a period follows the previous numbered page: the last page this
///   module handed out for the scope, or the last stored period ending before the period starts
///   (whichever ends later); with neither, LIVROINICIAL and FOLHAINICIAL.
/// - Book months ("INCLIVROMES", e.g. "1;7": the months in which a new book begins) break the
///   book before the first page of a period P that follows the page of a period X when the ICMS
///   assessment period right after X (P itself, or a period between them that is not printed)
///   ends in a listed month; this is the break the report makes after X, so its closing and
///   opening terms fall where the book number changes. A piece that is not a plain month number
///   ("07") never matches. When no assessment period is known between X and P (calendar-month
///   periods), the book breaks when P lies in a later book-month segment than X, a segment
///   running from the first day of a listed month to the day before the next listed month.
/// - Every other page takes the next sheet of the same book; after the book's last sheet
///   (FOLHAFINAL) it is sheet 1 of the next book, except the blank back of a page
///   (PegarLivroFolhaVerso), which stays in its front's book.
/// - The numbers passed in to PegarLivroFolha are not read: the module keeps each scope's numbering
///   itself, so a new module (the second pass of a run) hands out the same numbers again.
/// - Settings and stored periods of a scope are read once, when the scope is first used.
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
  /// Sheet number at which a book is full (FOLHAFINAL, at most 999.998: see LastSheetOfBook).
  int FolhaFinalLivro();
  /// Caption printed before the sheet number.
  std::string TextoFolha();
  /// Book and sheet of the next numbered page, for a page of the period ending `date`.
  void PegarLivroFolha(int& livro, int& folha, TDateTime date);
  /// Like PegarLivroFolha for the blank back of the last page printed: the next sheet of the same
  /// book, also past its last sheet (the back of a sheet belongs to the book of its front).
  void PegarLivroFolhaVerso(int& livro, int& folha, TDateTime date);
  /// The first page of the period holding `date` continues a stored book on the back of its
  /// last sheet: the book stood there after the last period printed and stored before it
  /// (CONTROLELIVROPOSICAO) and the period's first page stays in that book.
  bool ContinuaNoVerso(TDateTime date);
  /// Records, for the period printed for `date`, whether the book's next page is the back of its
  /// last sheet; stored with the period's numbering (CONTROLELIVROPOSICAO; also for a period that
  /// got no numbered page); a stored period keeps what it has.
  void MarcarVersoSeguinte(TDateTime date, bool verso);
  /// The last day of the assessment period that follows the one ending `date`: the scope's next
  /// ICMS assessment period in the database, else the calendar month after `date`.
  TDateTime FimPeriodoSeguinte(TDateTime date);
  /// Raises Exception when the period of the current scope's last page has stored numbering and
  /// its pages took other sheets than stored (the period's page count changed since), naming
  /// the period, the stored sheets, the new count and how to renumber. Periods left for another
  /// period's page are checked then; a sheet of a period without stored numbering that reaches
  /// a later period's stored sheets raises at once.
  void ConferirNumeracaoGravada();
  /// Stores the numbering reached for every scope of the run in one transaction: one
  /// CONTROLELIVROPERIODO row per new period numbered (stored periods are left as they are) and
  /// the default CONTROLELIVRO row of every scope used that had none. On error nothing is stored
  /// and the error is raised.
  void InserirPeriodoBanco(bool comTermos);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

/// A new book-control module over the default connection, owned by the caller (raises Exception
/// when no database is open).
std::unique_ptr<TkDMControleLivro> CriarControleLivro();
