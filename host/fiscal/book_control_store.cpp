// BookControlStore: the queries over CONTROLELIVRO, CONTROLELIVROPERIODO and PERIODOAPURADOFIS.
#include "host/fiscal/book_control_store.h"

#include "host/base/exception.h"
#include "host/base/run_context.h"
#include "host/base/strings.h"
#include "host/db/db_activity.h"
#include "host/db/transaction.h"
#include "host/fiscal/fiscal_error.h"

namespace {

// Reads and stores the numbering of one company, establishment and book type at a time. Load
// collects settings, stored periods, positions and ICMS assessment periods into one BookScopeData;
// Write puts new periods into the database, or hands them to the recorder kept in the run context.
// The member queries are prepared by Run and re-executed for the next scope, so rows have to be
// copied out of a dataset before its query runs again. Query values are given in the order in
// which the SQL first names its parameters.
constexpr int kTipoImpostoICMS = 1;

constexpr const char* kSqlSettings =
    "select INCLIVROMES, FOLHAFINAL, TEXTOFOLHA, TODASPAGINAS, FRENTEVERSO, LIVROINICIAL, "
    "FOLHAINICIAL from CONTROLELIVRO where CODIGOEMPRESA = :CodigoEmpresa and "
    "CODIGOESTAB = :CodigoEstab and TIPOLIVRO = :TipoLivro";

// FOLHAFINAL is here the sheet of the period's last page, not the book's limit as in kSqlSettings.
// Load depends on the order by DATAINICIAL to find the last stored period before its range.
constexpr const char* kSqlStored =
    "select DATAINICIAL, DATAFINAL, NUMLIVROINICIAL, FOLHAINICIAL, NUMLIVRO, FOLHAFINAL, "
    "COMTERMOS from CONTROLELIVROPERIODO where CODIGOEMPRESA = :CodigoEmpresa and "
    "CODIGOESTAB = :CodigoEstab and TIPOLIVRO = :TipoLivro order by DATAINICIAL";

// A period without a numbered page has a row here but none in CONTROLELIVROPERIODO, so positions
// cannot be paired with stored periods by index.
constexpr const char* kSqlPositions =
    "select DATAINICIAL, DATAFINAL, VERSOSEGUINTE from CONTROLELIVROPOSICAO where "
    "CODIGOEMPRESA = :CodigoEmpresa and CODIGOESTAB = :CodigoEstab and TIPOLIVRO = :TipoLivro "
    "order by DATAINICIAL";

constexpr const char* kSqlHasPosicaoSqlite =
    "select count(*) as N from sqlite_master where type = 'table' and "
    "upper(name) = 'CONTROLELIVROPOSICAO'";
// PostgreSQL folds unquoted names to lower case, hence the upper(). current_schemas(false) limits
// the search to the schemas of the search path, so a table of the same name elsewhere in the
// database does not count.
constexpr const char* kSqlHasPosicaoPostgres =
    "select count(*) as N from information_schema.tables where "
    "table_schema = any (current_schemas(false)) and upper(table_name) = 'CONTROLELIVROPOSICAO'";
// The upgrade of a database made before the table (as in schema.sql); nothing else changes.
constexpr const char* kSqlCreatePosicao =
    "CREATE TABLE IF NOT EXISTS CONTROLELIVROPOSICAO (CODIGOEMPRESA INTEGER NOT NULL, "
    "CODIGOESTAB INTEGER NOT NULL, TIPOLIVRO INTEGER NOT NULL, DATAINICIAL DATE NOT NULL, "
    "DATAFINAL DATE NOT NULL, VERSOSEGUINTE TEXT NOT NULL DEFAULT '0', "
    "PRIMARY KEY (CODIGOEMPRESA, CODIGOESTAB, TIPOLIVRO, DATAINICIAL))";

// Storing a period's position again replaces its end date and flag, keyed by the start date;
// kSqlInsertPeriod has no such clause and does not overwrite a stored numbering.
constexpr const char* kSqlInsertPosicao =
    "insert into CONTROLELIVROPOSICAO (CODIGOEMPRESA, CODIGOESTAB, TIPOLIVRO, DATAINICIAL, "
    "DATAFINAL, VERSOSEGUINTE) values (:CodigoEmpresa, :CodigoEstab, :TipoLivro, :DataInicial, "
    ":DataFinal, :VersoSeguinte) on conflict (CODIGOEMPRESA, CODIGOESTAB, TIPOLIVRO, DATAINICIAL) "
    "do update set DATAFINAL = excluded.DATAFINAL, VERSOSEGUINTE = excluded.VERSOSEGUINTE "
    "returning CODIGOESTAB";

// The positions of the periods a reset deletes.
constexpr const char* kSqlDeletePosicao =
    "delete from CONTROLELIVROPOSICAO where CODIGOEMPRESA = :CodigoEmpresa and "
    "CODIGOESTAB = :CodigoEstab and TIPOLIVRO = :TipoLivro and DATAFINAL >= :DataInicial "
    "returning CODIGOESTAB";

constexpr const char* kSqlNextAssessment =
    "select DATAFINAL from PERIODOAPURADOFIS where CODIGOEMPRESA = :CodigoEmpresa and "
    "CODIGOESTAB = :CodigoEstab and TIPOIMPOSTO = :TipoImposto and DATAINICIAL > :Dia "
    "order by DATAINICIAL limit 1";

constexpr const char* kSqlAssessment =
    "select DATAINICIAL, DATAFINAL from PERIODOAPURADOFIS where CODIGOEMPRESA = :CodigoEmpresa "
    "and CODIGOESTAB = :CodigoEstab and TIPOIMPOSTO = :TipoImposto and "
    "DATAINICIAL <= :DataFinal and DATAFINAL >= :DataInicial order by DATAINICIAL";

// Writes go through the query interface: "returning" gives them the column a query has.
constexpr const char* kSqlInsertImplantation =
    "insert into CONTROLELIVRO (CODIGOEMPRESA, CODIGOESTAB, TIPOLIVRO) "
    "values (:CodigoEmpresa, :CodigoEstab, :TipoLivro) on conflict do nothing "
    "returning CODIGOESTAB";

// The end date decides, so a period that merely contains :DataInicial goes as well: from 15/02,
// the period 01/02 to 28/02 is deleted and one ending 31/01 stays.
constexpr const char* kSqlDeleteFrom =
    "delete from CONTROLELIVROPERIODO where CODIGOEMPRESA = :CodigoEmpresa and "
    "CODIGOESTAB = :CodigoEstab and TIPOLIVRO = :TipoLivro and DATAFINAL >= :DataInicial "
    "returning CODIGOESTAB";

constexpr const char* kSqlInsertPeriod =
    "insert into CONTROLELIVROPERIODO (CODIGOEMPRESA, CODIGOESTAB, TIPOLIVRO, DATAINICIAL, "
    "DATAFINAL, NUMLIVROINICIAL, FOLHAINICIAL, NUMLIVRO, FOLHAFINAL, COMTERMOS) values "
    "(:CodigoEmpresa, :CodigoEstab, :TipoLivro, :DataInicial, :DataFinal, :NumLivroInicial, "
    ":FolhaInicial, :NumLivro, :FolhaFinal, :ComTermos) returning CODIGOESTAB";

// A stored period of the scope that holds a sheet of the range :LivroIni/:FolhaIni ..
// :LivroFim/:FolhaFim (pairs compared as book, then sheet).
constexpr const char* kSqlSheetsTaken =
    "select DATAINICIAL, DATAFINAL from CONTROLELIVROPERIODO where CODIGOEMPRESA = :CodigoEmpresa "
    "and CODIGOESTAB = :CodigoEstab and TIPOLIVRO = :TipoLivro and "
    "(coalesce(NUMLIVROINICIAL, NUMLIVRO), FOLHAINICIAL) <= (:LivroFim, :FolhaFim) and "
    "(NUMLIVRO, FOLHAFINAL) >= (:LivroIni, :FolhaIni) limit 1";

std::string SheetText(const livro::LivroFolha& sheet) {
  return "livro " + std::to_string(sheet.Livro) + ", folha " + std::to_string(sheet.Folha);
}

// The order must match the first three parameters of the scope queries and the three question
// marks in LockBookScope; swapping two would silently address another numbering.
std::vector<TVariant> KeyValues(const livro::BookScopeKey& key) {
  return {key.CodigoEmpresa, key.CodigoEstab, key.TipoLivro};
}

bool IsFlagOn(TField& field) {
  return field.AsString() == "1";
}

std::string Escopo(const livro::BookScopeKey& key) {
  return "empresa " + IntToStr(key.CodigoEmpresa) + ", estabelecimento " +
         IntToStr(key.CodigoEstab);
}

/// A book or sheet number read from the database, checked against what the book prints.
int Numero(TField& field, const std::string& where) {
  const int n = field.AsInteger();
  // Zero passes; a negative number or one above kMaiorNumero stops the read with the column and,
  // through `where`, the row named, before it can enter the numbering.
  if (n < 0 || n > livro::LivroFolha::kMaiorNumero) {
    throw EFiscalError(where + ": " + field.FieldName() + " " + NumeroLivroFolha(n) +
                       " está fora da faixa de números que o livro imprime (0 a " +
                       NumeroLivroFolha(livro::LivroFolha::kMaiorNumero) + ").");
  }
  return n;
}

livro::BookSettings ReadSettings(TkClientDataSet& row, const livro::BookScopeKey& key) {
  const std::string where =
      "A implantação da numeração do livro (CONTROLELIVRO, " + Escopo(key) + ")";
  livro::BookSettings settings;
  if (TField& f = row.FieldByName("INCLIVROMES"); !f.IsNull()) {
    settings.Months = livro::BookMonths(f.AsString());
  }
  // Read without the range check of Numero: LastSheetOfBook takes 0 or less as no limit and cuts
  // larger values to the highest sheet a page may have.
  if (TField& f = row.FieldByName("FOLHAFINAL"); !f.IsNull()) settings.FolhaFinal = f.AsInteger();
  if (TField& f = row.FieldByName("TEXTOFOLHA"); !f.IsNull()) settings.TextoFolha = f.AsString();
  settings.TodasPaginas = IsFlagOn(row.FieldByName("TODASPAGINAS"));
  settings.FrenteVerso = IsFlagOn(row.FieldByName("FRENTEVERSO"));
  if (TField& f = row.FieldByName("LIVROINICIAL"); !f.IsNull()) {
    settings.LivroInicial = Numero(f, where);
  }
  if (TField& f = row.FieldByName("FOLHAINICIAL"); !f.IsNull()) {
    settings.FolhaInicial = Numero(f, where);
  }
  return settings;
}

// The numbering sink of a run context.
struct NumberingSink {
  livro::NumberingRecorder Recorder;
};

// Returns a reference into the current run context, so SetNumberingRecorder and Write meet at the
// same recorder when they run under the same context.
livro::NumberingRecorder& Recorder() {
  return livro::CurrentRunContext().Part<NumberingSink>().Recorder;
}

}  // namespace

void SetNumberingRecorder(livro::NumberingRecorder recorder) {
  Recorder() = std::move(recorder);
}

// The scope's CONTROLELIVRO row stands for the whole numbering: the period rows are not locked
// themselves, so the lock holds off just those runs that ask for it too.
void LockBookScope(livro::Database& db, const livro::BookScopeKey& key) {
  db.LockRowsForUpdate(
      "CONTROLELIVRO",
      TSqlExpr("CODIGOEMPRESA = ? and CODIGOESTAB = ? and TIPOLIVRO = ?", KeyValues(key)));
}

// Keeps a reference, so `db` must outlive the store and its prepared queries.
livro::BookControlStore::BookControlStore(livro::Database& db) : db_(db) {}

livro::BookControlStore::~BookControlStore() = default;

TkClientDataSet& livro::BookControlStore::Run(std::unique_ptr<TkClientDataSet>& query,
                                              const char* sql,
                                              const std::vector<TVariant>& values) {
  // The first call prepares and executes with `values` in one go; later calls keep the prepared
  // statement and swap the values. `query` must therefore be paired with the same `sql` each time,
  // since RefreshSQL gets no SQL text.
  if (!query) {
    query = ExecutarSQL(sql, values, true, true, -1, {}, &db_, true);
  } else {
    RefreshSQL(*query, values, true);
  }
  return *query;
}

std::optional<livro::BookSettings> livro::BookControlStore::Settings(
    const livro::BookScopeKey& key) {
  TkClientDataSet& settings = Run(settingsQuery_, kSqlSettings, KeyValues(key));
  settings.First();
  if (settings.IsEmpty()) return std::nullopt;
  return ReadSettings(settings, key);
}

std::vector<livro::BookPeriod> livro::BookControlStore::StoredPeriods(
    const livro::BookScopeKey& key) {
  std::vector<livro::BookPeriod> periods;
  TkClientDataSet& stored = Run(storedQuery_, kSqlStored, KeyValues(key));
  for (stored.First(); !stored.Eof(); stored.Next()) {
    livro::BookPeriod period;
    period.DataInicial = stored.FieldByName("DATAINICIAL").AsDateTime();
    period.DataFinal = stored.FieldByName("DATAFINAL").AsDateTime();
    const std::string where = "A numeração gravada do período " + DateToStr(period.DataInicial) +
                              " a " + DateToStr(period.DataFinal) + " (CONTROLELIVROPERIODO, " +
                              Escopo(key) + ")";
    period.Fim = {Numero(stored.FieldByName("NUMLIVRO"), where),
                  Numero(stored.FieldByName("FOLHAFINAL"), where)};
    // A null NUMLIVROINICIAL means the period began in the book it ended in: NUMLIVRO 3 with
    // sheets 10 to 14 gives 3/10 to 3/14. kSqlSheetsTaken applies the same rule with coalesce, so
    // both must change together.
    TField& firstBook = stored.FieldByName("NUMLIVROINICIAL");
    period.Inicio = {firstBook.IsNull() ? period.Fim.Livro : Numero(firstBook, where),
                     Numero(stored.FieldByName("FOLHAINICIAL"), where)};
    period.ComTermos = IsFlagOn(stored.FieldByName("COMTERMOS"));
    periods.push_back(period);
  }
  return periods;
}

bool livro::BookControlStore::HasPosicao() {
  // An empty optional means the database has not been asked yet; the answer is then kept, and
  // later calls run no query.
  if (!hasPosicao_) {
    auto count = ExecutarSQL(
        db_.Backend() == livro::DbBackend::Sqlite ? kSqlHasPosicaoSqlite : kSqlHasPosicaoPostgres,
        {}, true, false, -1, {}, &db_, false);
    count->First();
    hasPosicao_ = !count->IsEmpty() && count->FieldByName("N").AsInteger() > 0;
  }
  return *hasPosicao_;
}

std::optional<TDateTime> livro::BookControlStore::NextAssessmentEnd(const livro::BookScopeKey& key,
                                                                    TDateTime day) {
  TkClientDataSet& next =
      Run(nextAssessmentQuery_, kSqlNextAssessment,
          {key.CodigoEmpresa, key.CodigoEstab, kTipoImpostoICMS, TVariant::Date(day)});
  next.First();
  if (next.IsEmpty() || next.FieldByName("DATAFINAL").IsNull()) return std::nullopt;
  return next.FieldByName("DATAFINAL").AsDateTime();
}

int livro::BookControlStore::DeleteFrom(const livro::BookScopeKey& key, TDateTime from) {
  livro::DatabaseTransaction transaction(db_);
  std::unique_ptr<TkClientDataSet> deleted;
  std::vector<TVariant> values = KeyValues(key);
  values.push_back(TVariant::Date(from));
  Run(deleted, kSqlDeleteFrom, values);
  // Counted from the rows "returning" gives back, so it has to be read before the reset. Positions
  // deleted below are not included.
  const int count = deleted->RecordCount();
  deleted.reset();  // the statement is finished before the transaction ends
  // The same values and cutoff are used, so positions go together with the periods they belong to.
  // The inner scope ends that statement before Commit.
  if (HasPosicao()) {
    std::unique_ptr<TkClientDataSet> positions;
    Run(positions, kSqlDeletePosicao, values);
  }
  transaction.Commit();
  return count;
}

livro::BookScopeData livro::BookControlStore::Load(const livro::BookScopeKey& key,
                                                   TDateTime dataInicial, TDateTime dataFinal) {
  livro::BookScopeData data;
  const livro::DbActivity activity(
      "ler a numeração dos livros (CONTROLELIVRO, CONTROLELIVROPERIODO) "
      "da empresa " +
      std::to_string(key.CodigoEmpresa) + ", estabelecimento " + std::to_string(key.CodigoEstab));
  // A run that stores the numbering holds the write lock from before its first read.
  if (db_.InWriteTransaction()) LockBookScope(db_, key);
  std::optional<livro::BookSettings> settings = Settings(key);
  data.ExisteImplantacao = settings.has_value();
  if (settings) data.Settings = std::move(*settings);
  data.Stored = StoredPeriods(key);
  if (HasPosicao()) {
    TkClientDataSet& positions = Run(positionsQuery_, kSqlPositions, KeyValues(key));
    for (positions.First(); !positions.Eof(); positions.Next()) {
      // Carries the dates and the flag; Inicio and Fim stay at their defaults and are not sheets
      // to number from.
      livro::BookPeriod position;
      position.DataInicial = positions.FieldByName("DATAINICIAL").AsDateTime();
      position.DataFinal = positions.FieldByName("DATAFINAL").AsDateTime();
      position.VersoSeguinte = IsFlagOn(positions.FieldByName("VERSOSEGUINTE"));
      data.Positions.push_back(position);
    }
  }

  // From the last stored period before the range on: the break test looks at the period after it.
  TDateTime from = dataInicial;
  // Stored is in date order, so the last match is the nearest: for a range starting 01/03 with
  // January and February stored, `from` becomes 01/02. With nothing stored before the range it
  // stays at dataInicial.
  for (const livro::BookPeriod& period : data.Stored) {
    if (period.DataFinal < dataInicial) from = period.DataInicial;
  }
  TkClientDataSet& assessment = Run(assessmentQuery_, kSqlAssessment,
                                    {key.CodigoEmpresa, key.CodigoEstab, kTipoImpostoICMS,
                                     TVariant::Date(dataFinal), TVariant::Date(from)});
  for (assessment.First(); !assessment.Eof(); assessment.Next()) {
    livro::BookPeriod period;
    period.DataInicial = assessment.FieldByName("DATAINICIAL").AsDateTime();
    period.DataFinal = assessment.FieldByName("DATAFINAL").AsDateTime();
    data.Assessment.push_back(period);
  }
  return data;
}

void livro::BookControlStore::Write(const std::vector<livro::BookScopeKey>& implantations,
                                    const std::vector<livro::BookPeriodRow>& periods,
                                    bool comTermos) {
  if (implantations.empty() && periods.empty()) return;
  // On this path no transaction is opened and the search for taken sheets below is not run; the
  // recorder gets the rows as they came.
  if (const livro::NumberingRecorder& recorder = Recorder()) {
    recorder(implantations, periods, comTermos);
    return;
  }
  const livro::DbActivity activity(
      "gravar a numeração dos livros (CONTROLELIVRO, CONTROLELIVROPERIODO)");
  livro::DatabaseTransaction transaction(db_, livro::TransactionKind::Write);
  std::unique_ptr<TkClientDataSet> insertImplantation;
  std::unique_ptr<TkClientDataSet> insertPeriod;
  std::unique_ptr<TkClientDataSet> sheetsTaken;
  // An existing row keeps its settings through "on conflict do nothing"; a new one gets the key
  // alone, and its other columns take the table's defaults.
  for (const livro::BookScopeKey& key : implantations) {
    Run(insertImplantation, kSqlInsertImplantation, KeyValues(key));
  }
  const std::string termos = comTermos ? "1" : "0";
  std::unique_ptr<TkClientDataSet> insertPosicao;
  if (!periods.empty() && !HasPosicao()) {
    // A database made before the table gains it with the first numbering stored.
    db_.ExecScript(kSqlCreatePosicao);
    hasPosicao_ = true;
  }
  for (const livro::BookPeriodRow& row : periods) {
    // Written before the SoPosicao test, so a period without a numbered page still records whether
    // the back of a sheet comes next.
    Run(insertPosicao, kSqlInsertPosicao,
        {row.Key.CodigoEmpresa, row.Key.CodigoEstab, row.Key.TipoLivro,
         TVariant::Date(row.Period.DataInicial), TVariant::Date(row.Period.DataFinal),
         row.Period.VersoSeguinte ? "1" : "0"});
    // Such a row has no sheets of its own, so the search and the period insert do not apply to it.
    if (row.SoPosicao) continue;
    // A sheet is numbered once: a period stored since this run read the numbering (or stored
    // for later dates) may already hold the sheets this one was given.
    TkClientDataSet& taken =
        Run(sheetsTaken, kSqlSheetsTaken,
            {row.Key.CodigoEmpresa, row.Key.CodigoEstab, row.Key.TipoLivro, row.Period.Fim.Livro,
             row.Period.Fim.Folha, row.Period.Inicio.Livro, row.Period.Inicio.Folha});
    taken.First();
    // Pairs compare by book, then sheet: 2/490 to 3/5 meets a stored 3/1 to 3/20, as 3/1 is not
    // after 3/5 and 3/20 not before 2/490. Rows inserted earlier in this loop are found too, so
    // two periods of one run cannot share a sheet.
    if (!taken.IsEmpty()) {
      // Leaving here skips Commit, so the implantations, positions and periods already written in
      // this call are dropped with it.
      throw EFiscalError(
          "A numeração do período " + DateToStr(row.Period.DataInicial) + " a " +
          DateToStr(row.Period.DataFinal) + " da empresa " + std::to_string(row.Key.CodigoEmpresa) +
          ", estabelecimento " + std::to_string(row.Key.CodigoEstab) + " (" +
          SheetText(row.Period.Inicio) + " a " + SheetText(row.Period.Fim) +
          ") usa folhas já gravadas para o período " + taken.FieldByName("DATAINICIAL").AsString() +
          " a " + taken.FieldByName("DATAFINAL").AsString() +
          ". Nada foi gravado; imprima antes os períodos anteriores ou corrija a numeração.");
    }
    Run(insertPeriod, kSqlInsertPeriod,
        {row.Key.CodigoEmpresa, row.Key.CodigoEstab, row.Key.TipoLivro,
         TVariant::Date(row.Period.DataInicial), TVariant::Date(row.Period.DataFinal),
         row.Period.Inicio.Livro, row.Period.Inicio.Folha, row.Period.Fim.Livro,
         row.Period.Fim.Folha, termos});
  }
  // Statements are finished before the transaction ends.
  insertImplantation.reset();
  insertPeriod.reset();
  insertPosicao.reset();
  sheetsTaken.reset();
  transaction.Commit();
}
