// BookControlStore: reads a book numbering's settings and stored periods, writes the numbering.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "host/base/date_time.h"
#include "host/data/client_dataset.h"
#include "host/db/database.h"
#include "host/fiscal/book_numbering.h"

namespace livro {

/// The key of a book numbering: company, establishment, book type.
struct BookScopeKey {
  int CodigoEmpresa = 0;
  int CodigoEstab = 0;
  int TipoLivro = 0;
  auto operator<=>(const BookScopeKey&) const = default;
};

/// A period of the book with the sheets of its first and last pages.
struct BookPeriod {
  TDateTime DataInicial = 0;
  TDateTime DataFinal = 0;
  LivroFolha Inicio;       // book and sheet of its first page
  LivroFolha Fim;          // book and sheet of its last page
  bool ComTermos = false;  // stored by a run that printed terms
  /// After the period the book's next page is the back of its last sheet (CONTROLELIVROPOSICAO).
  bool VersoSeguinte = false;
};

/// What the database holds for one book numbering.
struct BookScopeData {
  bool ExisteImplantacao = false;    // a CONTROLELIVRO row exists
  BookSettings Settings;             // that row, or the defaults
  std::vector<BookPeriod> Stored;    // CONTROLELIVROPERIODO rows, by DATAINICIAL
  /// CONTROLELIVROPOSICAO rows (dates and VersoSeguinte), by DATAINICIAL; none in a database made
  /// before that table (every stored period is then followed by a front, as before).
  std::vector<BookPeriod> Positions;
  /// The establishment's ICMS assessment periods overlapping the range, or since the last stored
  /// period before it (numbers unused), by DATAINICIAL.
  std::vector<BookPeriod> Assessment;
};

/// A period to store: the scope, its numbering, whether terms were printed.
struct BookPeriodRow {
  BookScopeKey Key;
  BookPeriod Period;
  /// A period printed without a numbered page: only where the book stands after it is stored.
  bool SoPosicao = false;
};

/// Takes, instead of the database, what BookControlStore::Write would store: a process that
/// prints part of a run hands its numbering to the process that stores the run's numbering.
using NumberingRecorder =
    std::function<void(const std::vector<BookScopeKey>& implantations,
                       const std::vector<BookPeriodRow>& periods, bool comTermos)>;

}  // namespace livro
/// Installs the recorder of the run context bound to the calling thread (empty: Write stores
/// again).
void SetNumberingRecorder(livro::NumberingRecorder recorder);

/// Locks the numbering of `key` against other runs that store it, until the open write
/// transaction of `db` ends (what Load takes first inside a write transaction).
void LockBookScope(livro::Database& db, const livro::BookScopeKey& key);

namespace livro {

/// Queries of the book control; each is prepared once and re-run for the next scope. Book and
/// sheet numbers read outside 0 to LivroFolha::kMaiorNumero raise Exception.
class BookControlStore {
 public:
  explicit BookControlStore(Database& db);
  ~BookControlStore();
  BookControlStore(const BookControlStore&) = delete;
  BookControlStore& operator=(const BookControlStore&) = delete;

  /// Settings, stored periods and assessment periods of `key` for the range
  /// `dataInicial`..`dataFinal`.
  BookScopeData Load(const BookScopeKey& key, TDateTime dataInicial, TDateTime dataFinal);

  /// The scope's CONTROLELIVRO settings; none without a row.
  std::optional<BookSettings> Settings(const BookScopeKey& key);
  /// The scope's CONTROLELIVROPERIODO rows, by DATAINICIAL.
  std::vector<BookPeriod> StoredPeriods(const BookScopeKey& key);
  /// The last day of the scope's first ICMS assessment period that begins after `day`; none when
  /// the database has no such period.
  std::optional<TDateTime> NextAssessmentEnd(const BookScopeKey& key, TDateTime day);
  /// Deletes, in one transaction, the scope's stored periods that end on or after `from` (the
  /// period holding `from` and every later one); returns how many were deleted.
  int DeleteFrom(const BookScopeKey& key, TDateTime from);

  /// In one transaction: the default CONTROLELIVRO row of every key of `implantations` that has
  /// none, and one CONTROLELIVROPERIODO row (but for SoPosicao) and one CONTROLELIVROPOSICAO row
  /// per entry of `periods`; a database without CONTROLELIVROPOSICAO gains it here. On any error
  /// nothing is kept and the error is raised. With a recorder installed, the rows go to it instead.
  void Write(const std::vector<BookScopeKey>& implantations,
             const std::vector<BookPeriodRow>& periods, bool comTermos);

 private:
  /// Runs `sql` with `values`, preparing it on first use into `query` and re-running it after.
  TkClientDataSet& Run(std::unique_ptr<TkClientDataSet>& query, const char* sql,
                       const std::vector<TVariant>& values);

  /// The table CONTROLELIVROPOSICAO exists (a database made before it has none).
  bool HasPosicao();

  Database& db_;
  std::optional<bool> hasPosicao_;
  std::unique_ptr<TkClientDataSet> positionsQuery_;
  std::unique_ptr<TkClientDataSet> nextAssessmentQuery_;
  std::unique_ptr<TkClientDataSet> settingsQuery_;
  std::unique_ptr<TkClientDataSet> storedQuery_;
  std::unique_ptr<TkClientDataSet> assessmentQuery_;
};

}  // namespace livro
