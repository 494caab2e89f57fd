// Statements of the XML import; writes answer a column ("returning") as the query interface
// wants, every value bound.
#include "host/dfe/dfe_store.h"

#include <cmath>

#include "host/efd/efd_values.h"

namespace livro::dfe {

namespace {

// The order matters: Establishments keeps the first row of each INSCRFEDERAL, so the lowest
// company and establishment win when two share it.
constexpr const char* kSqlEstabs =
    "select INSCRFEDERAL, CODIGOEMPRESA, CODIGOESTAB, NOMEESTAB, SIGLAESTADO from ESTAB "
    "where INSCRFEDERAL is not null order by CODIGOEMPRESA, CODIGOESTAB";
constexpr const char* kSqlCancelled = "select CHAVE from CANCELDFE";
constexpr const char* kSqlCfopMap =
    "select CFOPORIGEM, CFOPDESTINO from CFOPCONVERSAO where CODIGOEMPRESA = :Empresa";
constexpr const char* kSqlSituation =
    "select SITUACAO from DOCFISCAL where CODIGOEMPRESA = :Empresa and CODIGOESTAB = :Estab "
    "and CHAVE = :Chave";
constexpr const char* kSqlInsertDocument =
    "insert into DOCFISCAL (CODIGOEMPRESA, CODIGOESTAB, CHAVE, MODELO, SERIE, NUMERO, "
    "DATAEMISSAO, DATALCTOFIS, ORIGEM, EMITENTE, PARTICIPANTE, SIGLAESTADO, SITUACAO, VALORTOTAL, "
    "ITENS, PROTOCOLO, IDINICIAL, IDFINAL) values (:Empresa, :Estab, :Chave, :Modelo, :Serie, "
    ":Numero, :Emissao, :Data, :Origem, :Emitente, :Participante, :UF, :Situacao, :Total, :Itens, "
    ":Protocolo, :IdInicial, :IdFinal) returning CODIGOESTAB";
constexpr const char* kSqlInsertCancellation =
    "insert into CANCELDFE (CHAVE, DATAEVENTO, PROTOCOLO) values (:Chave, :Data, :Protocolo) "
    "returning CHAVE";
// CancelDocuments reads these columns by position (VALORTOTAL is 11, ITENS is 15), so a new column
// belongs at the end. The filter on '00' leaves denied and already cancelled documents alone,
// which makes a repeated cancellation find nothing to do.
constexpr const char* kSqlDocumentsOfKey =
    "select CODIGOEMPRESA, CODIGOESTAB, MODELO, SERIE, NUMERO, DATAEMISSAO, DATALCTOFIS, ORIGEM, "
    "EMITENTE, PARTICIPANTE, SIGLAESTADO, VALORTOTAL, PROTOCOLO, IDINICIAL, IDFINAL, ITENS from "
    "DOCFISCAL "
    "where CHAVE = :Chave and SITUACAO = '00' order by CODIGOEMPRESA, CODIGOESTAB";
constexpr const char* kSqlDeleteRows =
    "delete from LCTOFIS where CODIGOEMPRESA = :Empresa and CODIGOESTAB = :Estab and ID >= :Ini "
    "and ID <= :Fim and DATALCTOFIS = :Data returning ID";
// The ID range is cleared together with the situation, so a cancelled document does not point at
// IDs whose rows are gone.
constexpr const char* kSqlCancelDocument =
    "update DOCFISCAL set SITUACAO = '02', IDINICIAL = null, IDFINAL = null where "
    "CODIGOEMPRESA = :Empresa and CODIGOESTAB = :Estab and CHAVE = :Chave returning CODIGOESTAB";

TVariant TextOrNull(const std::string& text) {
  return text.empty() ? TVariant::Null() : TVariant(text);
}

// In memory 0 means that the document has no rows; the table holds null for it, and
// CancelDocuments turns null back into 0.
TVariant IdOrNull(int id) {
  return id == 0 ? TVariant::Null() : TVariant(id);
}

}  // namespace

DfeStore::DfeStore(Database& db) : db_(db), rows_(db) {}

void DfeStore::PrepareConnection(Database& db) {
  // A server keeps its own cache settings.
  if (db.Backend() == DbBackend::Sqlite) db.ExecScript("PRAGMA cache_size = -2048");
}

const std::vector<std::string>& DfeStore::Tables() {
  static const std::vector<std::string> tables{
      "EMPRESA",           "ESTAB",          "ESTADO",       "CFOP",      "LCTOFIS",
      "PERIODOAPURADOFIS", "APURACAOICMS",   "ICMSRECOLHER", "DOCFISCAL", "CANCELDFE",
      "CFOPCONVERSAO",     "VENCIMENTOICMS", "APURACAODFE"};
  return tables;
}

// Runs a statement, creating its query the first time and binding new values to it afterwards. The
// cache is keyed by the address of the SQL text, not its content, so pass the constants above and
// not a temporary string. The dataset returned stays owned by the cache, and the next run of the
// same statement refills it, so read it before then. `maxRows` counts only on the run that creates
// the query.
TkClientDataSet& DfeStore::Run(const char* sql, const std::vector<TVariant>& values, int maxRows) {
  std::unique_ptr<TkClientDataSet>& query = queries_[sql];
  if (!query) {
    query = ExecutarSQL(sql, values, true, true, maxRows, {}, &db_, true);
  } else {
    RefreshSQL(*query, values, true);
  }
  query->First();
  return *query;
}

std::unordered_map<std::string, Establishment> DfeStore::Establishments() {
  std::unordered_map<std::string, Establishment> out;
  for (const auto& row : StoredRows(db_, kSqlEstabs, {})) {
    const std::string doc = row[0].AsString();
    if (doc.empty() || out.count(doc) > 0) continue;
    out[doc] = {static_cast<int>(row[1].AsInteger()), static_cast<int>(row[2].AsInteger()),
                row[3].AsString(), row[4].IsNull() ? std::string() : row[4].AsString()};
  }
  return out;
}

std::unordered_set<std::string> DfeStore::CancelledKeys() {
  std::unordered_set<std::string> out;
  for (const auto& row : StoredRows(db_, kSqlCancelled, {})) out.insert(row[0].AsString());
  return out;
}

std::map<std::string, std::string> DfeStore::CfopMap(int empresa) {
  std::map<std::string, std::string> out;
  for (const auto& row : StoredRows(db_, kSqlCfopMap, {empresa}))
    out[row[0].AsString()] = row[1].AsString();
  return out;
}

// nullopt means that this establishment has no such document, which differs from one stored as
// cancelled or denied; the same key may be stored for another establishment.
std::optional<std::string> DfeStore::Situation(const Establishment& e, const std::string& key) {
  TkClientDataSet& found = Run(kSqlSituation, {e.Empresa, e.Estab, key});
  if (found.IsEmpty()) return std::nullopt;
  return found.Fields(0).AsString();
}

void DfeStore::InsertDocument(const Establishment& e, StoredDocument doc,
                              const std::vector<EfdLancamento>& rows) {
  const EfdEstabKey key{e.Empresa, e.Estab};
  // A document without rows is still stored; its IDs stay as the caller set them, by default 0,
  // and go in as null.
  if (!rows.empty()) {
    // The next ID is asked for once per establishment and counted in memory from then on. Rows
    // inserted for it by another way, such as through Rows(), would not move this counter. The
    // first ID is also kept apart, for CancelDocuments to recognise what this store wrote.
    auto [it, added] = nextId_.try_emplace({e.Empresa, e.Estab}, 0);
    if (added) {
      it->second = rows_.NextLancamentoId(key);
      firstId_[{e.Empresa, e.Estab}] = it->second;
    }
    doc.IdInicial = it->second;
    // The IDs of one document are consecutive, which lets the document record them as a range:
    // with 501 next and three rows, it stores 501 to 503 and leaves 504 for the next document.
    for (const EfdLancamento& row : rows) rows_.InsertLancamento(key, it->second++, row);
    doc.IdFinal = it->second - 1;
  }
  Run(kSqlInsertDocument,
      {e.Empresa, e.Estab, doc.Chave, static_cast<int>(doc.Modelo), doc.Serie,
       static_cast<std::int64_t>(doc.Numero), TVariant::Date(doc.Emissao), TVariant::Date(doc.Data),
       std::string(1, doc.Origem), doc.Emitente, TextOrNull(doc.Participante), TextOrNull(doc.Uf),
       doc.Situacao, CentsToReal(doc.Total), static_cast<std::int64_t>(doc.Itens),
       TextOrNull(doc.Protocolo), IdOrNull(doc.IdInicial), IdOrNull(doc.IdFinal)});
}

void DfeStore::InsertCancellation(const Cancellation& c) {
  Run(kSqlInsertCancellation,
      {c.Key, c.Data == 0 ? TVariant::Null() : TVariant::Date(c.Data), TextOrNull(c.Protocolo)});
}

std::vector<DfeStore::CancelledDocument> DfeStore::CancelDocuments(
    const std::string& key, const std::unordered_map<std::string, Establishment>& byDoc) {
  // Rows may still wait in a batch. Without this flush the delete below would miss them, and they
  // would reach LCTOFIS later for a document already cancelled.
  rows_.FlushLancamentos();
  std::vector<CancelledDocument> out;
  for (const auto& row : StoredRows(db_, kSqlDocumentsOfKey, {key})) {
    Establishment e;
    e.Empresa = static_cast<int>(row[0].AsInteger());
    e.Estab = static_cast<int>(row[1].AsInteger());
    // Looks up the name and state, which DOCFISCAL rows do not supply here. An establishment
    // absent from `byDoc`, for instance one that shares its CNPJ with an earlier one, keeps just
    // its two codes.
    for (const auto& [doc, est] : byDoc)
      if (est.Empresa == e.Empresa && est.Estab == e.Estab) e = est;
    StoredDocument d;
    d.Chave = key;
    d.Modelo = static_cast<Model>(row[2].AsInteger());
    d.Serie = static_cast<int>(row[3].AsInteger());
    d.Numero = static_cast<long>(row[4].AsInteger());
    TryISOToDate(row[5].AsString(), d.Emissao);
    TryISOToDate(row[6].AsString(), d.Data);
    d.Origem = row[7].AsString().empty() ? 'B' : row[7].AsString()[0];
    d.Emitente = row[8].AsString();
    // Rounds back to cents because the total is stored as a real: 0.29 * 100.0 gives slightly less
    // than 29, and a plain cast would make it 28.
    d.Total = std::llround(row[11].AsFloat() * 100.0);
    d.IdInicial = row[13].IsNull() ? 0 : static_cast<int>(row[13].AsInteger());
    d.IdFinal = row[14].IsNull() ? 0 : static_cast<int>(row[14].AsInteger());
    d.Itens = static_cast<long>(row[15].AsInteger());
    const auto first = firstId_.find({e.Empresa, e.Estab});
    // IDs from the first one given out by this store onwards are its own: with a first ID of 501,
    // a document starting at 501 is new and one starting at 480 was there before. A document
    // without rows answers false, even when this store inserted it.
    const bool writtenNow =
        d.IdInicial != 0 && first != firstId_.end() && d.IdInicial >= first->second;
    // The delete needs the range as it was read, so it comes before the update that sets it to
    // null. The copy in `d` keeps the old range for the caller.
    if (d.IdInicial != 0)
      Run(kSqlDeleteRows, {e.Empresa, e.Estab, d.IdInicial, d.IdFinal, TVariant::Date(d.Data)}, 1);
    Run(kSqlCancelDocument, {e.Empresa, e.Estab, key}, 1);
    d.Situacao = kSituacaoCancelado;
    out.push_back({std::move(e), std::move(d), writtenNow});
  }
  return out;
}

void DfeStore::Flush() {
  rows_.FlushLancamentos();
}

}  // namespace livro::dfe
