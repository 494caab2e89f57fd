// The statements of the EFD import. Writes go through the query interface: "returning" gives
// them the column a query has; deletes read one returned row at most.
#include "host/efd/efd_store.h"

#include "host/base/exception.h"
#include "host/efd/efd_reference_tables.h"
#include "host/efd/efd_values.h"
#include "host/fiscal/book_type.h"

namespace {

constexpr int kTipoImpostoICMS = 1;
constexpr int kTipoLivroICMS = livro::kTipoLivroApuracaoIcms;
// kSqlFindCompanyByRoot has this value written out as TIPOINSCR = 1, so the two must change
// together.
constexpr int kTipoInscrCnpj = 1;
constexpr int kTipoInscrCpf = 2;
// The first eight digits of a CNPJ are shared by the establishments of one company. The same
// length is written out in the substr of kSqlFindCompanyByRoot.
constexpr std::size_t kCnpjRoot = 8;

// The order matters because SaveEstablishment uses the first row: if several establishments share
// a registration, the lowest company and establishment codes win.
constexpr const char* kSqlFindEstab =
    "select CODIGOEMPRESA, CODIGOESTAB from ESTAB where INSCRFEDERAL = :Inscr "
    "order by CODIGOEMPRESA, CODIGOESTAB";
// Finds periods that touch the range without lying wholly inside it. For a range of 1 to 31
// January, a period of 1 January to 31 March is returned, while one of 1 to 31 January is not. Ini
// and Fim occur twice each, and the caller passes one value per occurrence, in the order of the
// text.
constexpr const char* kSqlOverlappingPeriods =
    "select P.DATAINICIAL, P.DATAFINAL from ESTAB E join PERIODOAPURADOFIS P "
    "on P.CODIGOEMPRESA = E.CODIGOEMPRESA and P.CODIGOESTAB = E.CODIGOESTAB "
    "where E.INSCRFEDERAL = :Inscr and P.TIPOIMPOSTO = :Tipo and P.DATAINICIAL <= :Fim "
    "and P.DATAFINAL >= :Ini and (P.DATAINICIAL < :Ini or P.DATAFINAL > :Fim) "
    "order by P.DATAINICIAL";
constexpr const char* kSqlFindCompanyByRoot =
    "select CODIGOEMPRESA from ESTAB where TIPOINSCR = 1 and substr(INSCRFEDERAL, 1, 8) = :Raiz "
    "order by CODIGOEMPRESA";
// On an empty table max gives null, and coalesce turns that into 0, so the first code is 1.
constexpr const char* kSqlNextCompany =
    "select coalesce(max(CODIGOEMPRESA), 0) + 1 as PROXIMO from EMPRESA";
constexpr const char* kSqlNextEstab =
    "select coalesce(max(CODIGOESTAB), 0) + 1 as PROXIMO from ESTAB "
    "where CODIGOEMPRESA = :Empresa";
constexpr const char* kSqlInsertCompany =
    "insert into EMPRESA (CODIGOEMPRESA, NOMEEMPRESA) values (:Empresa, :Nome) "
    "returning CODIGOEMPRESA";
constexpr const char* kSqlInsertEstab =
    "insert into ESTAB (CODIGOEMPRESA, CODIGOESTAB, NOMEESTAB, TIPOINSCR, INSCRFEDERAL, "
    "INSCRESTAD, SIGLAESTADO, ENDERECO, MUNICIPIO) values (:Empresa, :Estab, :Nome, :Tipo, "
    ":Inscr, :IE, :UF, :Endereco, :Municipio) returning CODIGOESTAB";
// A null registration, address or municipality leaves the stored value alone, while the name and
// the state are overwritten on each import.
constexpr const char* kSqlUpdateEstab =
    "update ESTAB set NOMEESTAB = :Nome, INSCRESTAD = coalesce(:IE, INSCRESTAD), SIGLAESTADO = "
    ":UF, "
    "ENDERECO = coalesce(:Endereco, ENDERECO), MUNICIPIO = coalesce(:Municipio, MUNICIPIO) "
    "where CODIGOEMPRESA = :Empresa and CODIGOESTAB = :Estab returning CODIGOESTAB";
constexpr const char* kSqlInsertRegime =
    "insert into OPCAOICMSRS (CODIGOEMPRESA, CODIGOESTAB, DATAICMSRS, APURAICMSRS, "
    "REGIMEAPURACAO, TIPOESTABELECIMENTO) values (:Empresa, :Estab, :Data, '1', :Regime, 1) "
    "returning CODIGOESTAB";
constexpr const char* kSqlFindAccountant =
    "select C.CODIGOCONT from CONTADORCPF F join CONTADOR C on C.CODIGOCONT = F.CODIGOCONT "
    "where F.CPF = :Cpf";
constexpr const char* kSqlNextAccountant =
    "select coalesce(max(CODIGOCONT), 0) + 1 as PROXIMO from CONTADOR";
constexpr const char* kSqlInsertAccountant =
    "insert into CONTADOR (CODIGOCONT, NOMECONT, CRC) values (:Codigo, :Nome, :Crc) "
    "returning CODIGOCONT";
// A CPF that already has a row is pointed to the new accountant instead of failing on the key.
// This happens when the row exists but the join in kSqlFindAccountant finds no accountant behind
// it.
constexpr const char* kSqlInsertAccountantCpf =
    "insert into CONTADORCPF (CPF, CODIGOCONT) values (:Cpf, :Codigo) "
    "on conflict (CPF) do update set CODIGOCONT = excluded.CODIGOCONT returning CODIGOCONT";
constexpr const char* kSqlUpdateAccountant =
    "update CONTADOR set NOMECONT = :Nome, CRC = :Crc where CODIGOCONT = :Codigo "
    "returning CODIGOCONT";

constexpr const char* kSqlDeleteLancamentos =
    "delete from LCTOFIS where CODIGOEMPRESA = :Empresa and CODIGOESTAB = :Estab "
    "and DATALCTOFIS >= :Ini and DATALCTOFIS <= :Fim returning ID";
// Only the first day is tested: a period that starts inside the range goes even if it ends later,
// and one that started earlier stays. The deletes of the summary, the amounts to collect and the
// observations follow the same rule.
constexpr const char* kSqlDeletePeriods =
    "delete from PERIODOAPURADOFIS where CODIGOEMPRESA = :Empresa and CODIGOESTAB = :Estab "
    "and TIPOIMPOSTO = :Tipo and DATAINICIAL >= :Ini and DATAINICIAL <= :Fim "
    "returning CODIGOESTAB";
constexpr const char* kSqlDeleteSummary =
    "delete from APURACAOICMS where CODIGOEMPRESA = :Empresa and CODIGOESTAB = :Estab "
    "and DATAINICIAL >= :Ini and DATAINICIAL <= :Fim returning CODIGOESTAB";
constexpr const char* kSqlDeleteToCollect =
    "delete from ICMSRECOLHER where CODIGOEMPRESA = :Empresa and CODIGOESTAB = :Estab "
    "and DATAINICIAL >= :Ini and DATAINICIAL <= :Fim returning CODIGOESTAB";
constexpr const char* kSqlDeleteObservations =
    "delete from CONTROLELIVROOBS where CODIGOEMPRESA = :Empresa and CODIGOESTAB = :Estab "
    "and TIPOLIVRO = :Tipo and DATAINICIAL >= :Ini and DATAINICIAL <= :Fim "
    "returning CODIGOESTAB";

// Ids are numbered per establishment, not over the whole table.
constexpr const char* kSqlNextLancamento =
    "select coalesce(max(ID), 0) + 1 as PROXIMO from LCTOFIS "
    "where CODIGOEMPRESA = :Empresa and CODIGOESTAB = :Estab";
// The 17 columns here, the placeholders of kSqlInsertLancamentoRow and the values array in
// InsertLancamento have to keep one order. A new column must be added in all three places.
constexpr const char* kSqlInsertLancamentoHead =
    "insert into LCTOFIS (CODIGOEMPRESA, CODIGOESTAB, ID, DATALCTOFIS, ORIGEM, CODIGOCFOP, "
    "VALORCONTABIL, BASEICMS, VALORICMS, ISENTASICMS, OUTRASICMS, SIGLAESTADO, BASEICMSST, "
    "VALORICMSST, VALORDIFAL, VALORFCP, EXTEMPORANEO) values ";
constexpr const char* kSqlInsertLancamentoRow =
    "(:Empresa, :Estab, :Id, :Data, :Origem, :Cfop, :Contabil, :Base, :Icms, :Isentas, :Outras, "
    ":UF, :BaseST, :IcmsST, :Difal, :Fcp, :Extemporaneo)";
constexpr const char* kSqlInsertLancamentoTail = " returning ID";
// Entries go in statements of this many rows (and one of the rest at the end).
constexpr std::size_t kLancamentosPorInsert = 64;

// Builds one insert with a group of placeholders per row. The names repeat in each group, so the
// values go by position, row after row: 64 rows take 64 x 17 = 1088 values. The count must be at
// least 1, since zero rows would leave "values" with nothing after it.
std::string InsertLancamentos(std::size_t rows) {
  std::string sql = kSqlInsertLancamentoHead;
  for (std::size_t i = 0; i < rows; ++i) {
    if (i > 0) sql += ", ";
    sql += kSqlInsertLancamentoRow;
  }
  return sql + kSqlInsertLancamentoTail;
}

constexpr const char* kSqlInsertPeriod =
    "insert into PERIODOAPURADOFIS (CODIGOEMPRESA, CODIGOESTAB, TIPOIMPOSTO, DATAINICIAL, "
    "DATAFINAL) values (:Empresa, :Estab, :Tipo, :Ini, :Fim) returning CODIGOESTAB";
constexpr const char* kSqlInsertSummary =
    "insert into APURACAOICMS (CODIGOEMPRESA, CODIGOESTAB, DATAINICIAL, DATAFINAL, CLASSIF, "
    "CODIGO, SEQ, DESCRICAO, VALOR) values (:Empresa, :Estab, :Ini, :Fim, :Classif, :Codigo, "
    ":Seq, :Descricao, :Valor) returning CODIGO";
constexpr const char* kSqlInsertToCollect =
    "insert into ICMSRECOLHER (CODIGOEMPRESA, CODIGOESTAB, DATAINICIAL, DATAFINAL, ORDEM, "
    "DATAVENCIMENTO, VALORPROPRIO, VALORST) values (:Empresa, :Estab, :Ini, :Fim, :Ordem, "
    ":Vencimento, :Proprio, :ST) returning ORDEM";
constexpr const char* kSqlInsertObservation =
    "insert into CONTROLELIVROOBS (CODIGOEMPRESA, CODIGOESTAB, TIPOLIVRO, DATAINICIAL, "
    "DATAFINAL, SEQ, TEXTO) values (:Empresa, :Estab, :Tipo, :Ini, :Fim, :Seq, :Texto) "
    "returning SEQ";
constexpr const char* kSqlFindCfop = "select CODIGOCFOP from CFOP where CODIGOCFOP = :Codigo";
constexpr const char* kSqlInsertCfop =
    "insert into CFOP (CODIGOCFOP, DESCRCFOP) values (:Codigo, :Descricao) returning CODIGOCFOP";
constexpr const char* kSqlFindEstado = "select SIGLAESTADO from ESTADO where SIGLAESTADO = :UF";
constexpr const char* kSqlInsertEstado =
    "insert into ESTADO (SIGLAESTADO, NOMEESTADO, ESTADOBRASIL) values (:UF, :Nome, :Brasil) "
    "returning SIGLAESTADO";

// Storing null for an empty text is also what lets the coalesce calls in kSqlUpdateEstab keep the
// old value.
TVariant TextOrNull(const std::string& text) {
  return text.empty() ? TVariant::Null() : TVariant(text);
}

TVariant Date(TDateTime d) {
  return TVariant::Date(d);
}

}  // namespace

livro::EfdStore::EfdStore(livro::Database& db) : db_(db) {}

// Rows still pending are not written here, so the caller has to finish with FlushLancamentos.
livro::EfdStore::~EfdStore() = default;

// In SQLite a negative cache size is in KiB, so -32768 allows 32 MiB. The setting lasts only as
// long as the connection and has to be made on each new one.
void livro::EfdStore::PrepareConnection(livro::Database& db) {
  // A server keeps its own cache settings.
  if (db.Backend() == livro::DbBackend::Sqlite) db.ExecScript("PRAGMA cache_size = -32768");
}

namespace {

// Looks the column up in the catalogue of the backend, ignoring case. In PostgreSQL the attnum and
// attisdropped tests leave out system columns and dropped ones, which keep their catalogue rows. A
// missing table gives no rows on either backend, so the answer is false rather than an error.
bool HasColumn(livro::Database& db, const std::string& table, const std::string& column) {
  const char* sql = db.Backend() == livro::DbBackend::Postgres
                        ? "select attname as NAME from pg_attribute where attrelid = "
                          "to_regclass(lower(?)) and attnum > 0 and not attisdropped and "
                          "upper(attname) = upper(?)"
                        : "select NAME from pragma_table_info(?) where upper(NAME) = upper(?)";
  return !ExecutarSQL(TSqlExpr(sql, {TVariant(table), TVariant(column)}), {}, true, false, -1, {},
                      &db, true)
              ->IsEmpty();
}

}  // namespace

// Can be run again on a prepared database: the column is added only when missing and the index
// only when absent. The column has to come first, because the index condition names it.
void livro::EfdStore::PrepareSchema(livro::Database& db) {
  if (!HasColumn(db, "LCTOFIS", "EXTEMPORANEO"))
    db.ExecScript("ALTER TABLE LCTOFIS ADD COLUMN EXTEMPORANEO TEXT");
  // A partial index: it holds only the rows marked '1', the value InsertLancamento writes for late
  // entries. The other entries store null and take no room in it.
  db.ExecScript(
      "CREATE INDEX IF NOT EXISTS LCTOFIS_EXTEMPORANEO ON LCTOFIS (CODIGOEMPRESA, CODIGOESTAB, "
      "DATALCTOFIS) WHERE EXTEMPORANEO = '1'");
}

// Names the tables that the statements above insert into; a statement that writes to another table
// needs its name added here.
const std::vector<std::string>& livro::EfdStore::Tables() {
  static const std::vector<std::string> tables{"EMPRESA",      "ESTAB",        "OPCAOICMSRS",
                                               "CONTADOR",     "CONTADORCPF",  "ESTADO",
                                               "CFOP",         "LCTOFIS",      "PERIODOAPURADOFIS",
                                               "APURACAOICMS", "ICMSRECOLHER", "CONTROLELIVROOBS"};
  return tables;
}

void livro::EfdStore::LockForImport(livro::Database& db) {
  // The lock of the key of ESTAB without values: an import may add any establishment.
  try {
    db.LockRowsForUpdate("ESTAB", TSqlExpr("1 = 0"));
  } catch (const EDatabaseError& e) {
    // 55P03 is PostgreSQL's state for a lock that could not be obtained. Other errors pass through
    // unchanged; this one keeps its state and gets a message the user can act on. The timeout is
    // in milliseconds and the division drops the rest, so 30000 is shown as 30 s.
    if (e.SqlState() != "55P03") throw;
    throw EDatabaseError(e.SqlState(),
                         "O banco de dados " + db.Name() + " está em uso por outra importação; " +
                             std::to_string(db.BusyTimeout() / 1000) +
                             " s de espera se passaram sem que ela terminasse. Tente de novo "
                             "quando terminar.",
                         {});
  }
}

// Runs a statement and keeps its query in queries_, so that a repeated statement is refreshed with
// new values instead of being created again. The result belongs to the store, and the next call
// with the same statement replaces its rows, so callers read what they need before that. maxRows
// counts only on the first run, so a statement should be given the same limit each time.
TkClientDataSet& livro::EfdStore::Run(const char* sql, const std::vector<TVariant>& values,
                                      int maxRows) {
  std::unique_ptr<TkClientDataSet>& query = queries_[sql];
  if (!query) {
    query = ExecutarSQL(sql, values, true, true, maxRows, {}, &db_, true);
  } else {
    RefreshSQL(*query, values, true);
  }
  query->First();
  return *query;
}

// The code is only computed, not reserved: a second call before the insert gives the same number.
int livro::EfdStore::NextCode(const char* sql, const std::vector<TVariant>& values) {
  return static_cast<int>(Run(sql, values).Fields(0).AsInteger());
}

// Finds the establishment by its CNPJ or, when that is empty, its CPF, then updates it or creates
// it. A new one joins the company that already has the same CNPJ root; otherwise a company is
// created first. The caller learns from created which way it went.
livro::EfdEstabKey livro::EfdStore::SaveEstablishment(const livro::EfdEstabData& data,
                                                      bool& created) {
  const bool porCnpj = !data.Cnpj.empty();
  const std::string inscr = porCnpj ? data.Cnpj : data.Cpf;
  const TVariant municipio = data.Municipio ? TVariant(*data.Municipio) : TVariant::Null();
  TkClientDataSet& found = Run(kSqlFindEstab, {inscr});
  if (!found.IsEmpty()) {
    created = false;
    const livro::EfdEstabKey key{static_cast<int>(found.Fields(0).AsInteger()),
                                 static_cast<int>(found.Fields(1).AsInteger())};
    Run(kSqlUpdateEstab, {data.Nome, TextOrNull(data.Ie), data.Uf, TextOrNull(data.Endereco),
                          municipio, key.Empresa, key.Estab});
    return key;
  }
  created = true;
  livro::EfdEstabKey key;
  // A CPF has no company root, so a new establishment with a CPF gets a company of its own.
  if (porCnpj) {
    TkClientDataSet& company = Run(kSqlFindCompanyByRoot, {inscr.substr(0, kCnpjRoot)});
    if (!company.IsEmpty()) key.Empresa = static_cast<int>(company.Fields(0).AsInteger());
  }
  // Zero means that no company was found; it cannot be mistaken for a code given here, since
  // NextCode starts at 1. The company row is inserted before the establishment that refers to it.
  if (key.Empresa == 0) {
    key.Empresa = NextCode(kSqlNextCompany, {});
    Run(kSqlInsertCompany, {key.Empresa, data.Nome});
  }
  key.Estab = NextCode(kSqlNextEstab, {key.Empresa});
  Run(kSqlInsertEstab, {key.Empresa, key.Estab, data.Nome, porCnpj ? kTipoInscrCnpj : kTipoInscrCpf,
                        inscr, TextOrNull(data.Ie), data.Uf, TextOrNull(data.Endereco), municipio});
  return key;
}

void livro::EfdStore::AddRegime(const livro::EfdEstabKey& key, int regime, TDateTime from) {
  Run(kSqlInsertRegime, {key.Empresa, key.Estab, Date(from), regime});
}

// Updates the accountant linked to the CPF or creates both rows. The accountant goes in before the
// CPF row, which carries its code.
void livro::EfdStore::SaveAccountant(const std::string& cpf, const std::string& nome,
                                     const std::string& crc) {
  TkClientDataSet& found = Run(kSqlFindAccountant, {cpf});
  if (!found.IsEmpty()) {
    const auto codigo = found.Fields(0).AsInteger();
    Run(kSqlUpdateAccountant, {nome, TextOrNull(crc), codigo});
    return;
  }
  const int codigo = NextCode(kSqlNextAccountant, {});
  Run(kSqlInsertAccountant, {codigo, nome, TextOrNull(crc)});
  Run(kSqlInsertAccountantCpf, {cpf, codigo});
}

std::vector<std::pair<TDateTime, TDateTime>> livro::EfdStore::OverlappingPeriods(
    const std::string& inscricao, TDateTime first, TDateTime last) {
  std::vector<std::pair<TDateTime, TDateTime>> periods;
  // An empty registration or a date of zero counts as not given: the result is empty and no query
  // is made.
  if (inscricao.empty() || first == 0 || last == 0) return periods;
  TkClientDataSet& rows = Run(kSqlOverlappingPeriods, {inscricao, kTipoImpostoICMS, Date(last),
                                                       Date(first), Date(first), Date(last)});
  for (rows.First(); !rows.Eof(); rows.Next())
    periods.emplace_back(rows.Fields(0).AsDateTime(), rows.Fields(1).AsDateTime());
  return periods;
}

// Removes what an earlier import stored for the range, so that it can be written again. The
// pending entries are flushed first; otherwise those dated inside the range would escape the
// delete and be inserted afterwards.
void livro::EfdStore::ClearRange(const livro::EfdEstabKey& key, TDateTime first, TDateTime last) {
  FlushLancamentos();
  const std::vector<TVariant> range{key.Empresa, key.Estab, Date(first), Date(last)};
  Run(kSqlDeleteLancamentos, range, 1);
  Run(kSqlDeleteSummary, range, 1);
  Run(kSqlDeleteToCollect, range, 1);
  // The tax type limits the delete to ICMS, so periods of other taxes over the same days stay.
  // Likewise, the next statement touches only the observations of the ICMS book.
  Run(kSqlDeletePeriods, {key.Empresa, key.Estab, kTipoImpostoICMS, Date(first), Date(last)}, 1);
  Run(kSqlDeleteObservations, {key.Empresa, key.Estab, kTipoLivroICMS, Date(first), Date(last)}, 1);
}

int livro::EfdStore::NextLancamentoId(const livro::EfdEstabKey& key) {
  // max(ID) sees only written rows. If ids 101 to 110 were still pending, the query would give 101
  // again.
  FlushLancamentos();
  return NextCode(kSqlNextLancamento, {key.Empresa, key.Estab});
}

// Queues the entry and writes only when the batch is full. The id comes from the caller, who
// counts on from NextLancamentoId; asking for it before each entry would flush each time and undo
// the batching.
void livro::EfdStore::InsertLancamento(const livro::EfdEstabKey& key, int id,
                                       const livro::EfdLancamento& r) {
  const TVariant values[] = {key.Empresa,
                             key.Estab,
                             id,
                             Date(r.Data),
                             std::string(1, r.Origem),
                             r.Cfop,
                             CentsToReal(r.Contabil),
                             CentsToReal(r.Base),
                             CentsToReal(r.Icms),
                             CentsToReal(r.Isentas),
                             CentsToReal(r.Outras),
                             TextOrNull(r.Uf),
                             CentsToReal(r.BaseSt),
                             CentsToReal(r.IcmsSt),
                             CentsToReal(r.Difal),
                             CentsToReal(r.Fcp),
                             r.Extemporaneo ? TVariant("1") : TVariant::Null()};
  pendingValues_.insert(pendingValues_.end(), std::begin(values), std::end(values));
  if (++pendingRows_ == kLancamentosPorInsert) FlushLancamentos();
}

// Writes the pending entries, if there are any. With 150 entries queued one by one,
// InsertLancamento triggers two batches of 64, and the final call writes the other 22.
void livro::EfdStore::FlushLancamentos() {
  if (pendingRows_ == 0) return;
  // The full batch has a fixed text, built once and reused through Run. A remainder can have any
  // size from 1 to 63, so it runs as a single query and does not add one to queries_ for each
  // size.
  if (pendingRows_ == kLancamentosPorInsert) {
    if (batchSql_.empty()) batchSql_ = InsertLancamentos(kLancamentosPorInsert);
    Run(batchSql_.c_str(), pendingValues_, 1);
  } else {
    const std::string sql = InsertLancamentos(pendingRows_);
    ExecutarSQL(sql, pendingValues_, true, false, 1, {}, &db_, true);
  }
  // Reached only when the insert succeeded. After an exception the rows are still pending, and the
  // next flush sends them again.
  pendingValues_.clear();
  pendingRows_ = 0;
}

void livro::EfdStore::InsertPeriod(const livro::EfdEstabKey& key, TDateTime first, TDateTime last) {
  Run(kSqlInsertPeriod, {key.Empresa, key.Estab, kTipoImpostoICMS, Date(first), Date(last)});
}

// A missing sequence or amount is stored as null, which keeps it distinct from a real zero.
void livro::EfdStore::InsertSummaryLine(const livro::EfdEstabKey& key, TDateTime first,
                                        TDateTime last, const livro::EfdSummaryLine& line) {
  Run(kSqlInsertSummary,
      {key.Empresa, key.Estab, Date(first), Date(last), line.Classif, line.Codigo,
       line.Seq ? TVariant(*line.Seq) : TVariant::Null(), line.Descricao,
       line.Valor ? TVariant(CentsToReal(*line.Valor)) : TVariant::Null()});
}

void livro::EfdStore::InsertToCollect(const livro::EfdEstabKey& key, TDateTime first,
                                      TDateTime last, const livro::EfdToCollect& row) {
  Run(kSqlInsertToCollect, {key.Empresa, key.Estab, Date(first), Date(last), row.Ordem,
                            Date(row.Vencimento), CentsToReal(row.Proprio), CentsToReal(row.St)});
}

void livro::EfdStore::InsertObservation(const livro::EfdEstabKey& key, TDateTime first,
                                        TDateTime last, int seq, const std::string& text) {
  Run(kSqlInsertObservation,
      {key.Empresa, key.Estab, kTipoLivroICMS, Date(first), Date(last), seq, text});
}

bool livro::EfdStore::HasCfop(const std::string& code) {
  return !Run(kSqlFindCfop, {code}).IsEmpty();
}

// A plain insert without a conflict clause, so the caller asks HasCfop first.
void livro::EfdStore::InsertCfop(const std::string& code, const std::string& description) {
  Run(kSqlInsertCfop, {code, description});
}

// Adds the state when it is missing. A code unknown to NomeEstado is left out without an error, so
// the caller cannot take it that the row exists afterwards. EX is stored with ESTADOBRASIL "0",
// the others with "1".
void livro::EfdStore::EnsureEstado(const std::string& uf) {
  if (!Run(kSqlFindEstado, {uf}).IsEmpty()) return;
  const std::string_view nome = NomeEstado(uf);
  if (nome.empty()) return;
  Run(kSqlInsertEstado, {uf, std::string(nome), uf == "EX" ? "0" : "1"});
}
