// The database side of an XML import: the establishments by CNPJ/CPF, the documents table, the
// cancellations, the company's CFOP conversion; rows of LCTOFIS through the EFD import's store.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "host/db/database.h"
#include "host/dfe/dfe_document.h"
#include "host/efd/efd_model.h"
#include "host/efd/efd_store.h"

namespace livro::dfe {

/// An establishment of the database a document may name.
struct Establishment {
  int Empresa = 0;
  int Estab = 0;
  std::string Nome;
  std::string Uf;
};

/// A document as stored (DOCFISCAL), for one establishment.
struct StoredDocument {
  std::string Chave;
  Model Modelo = Model::NFe;
  int Serie = 0;
  long Numero = 0;
  TDateTime Emissao = 0;
  TDateTime Data = 0;  // the book date
  char Origem = 'B';
  std::string Emitente;
  std::string Participante;
  std::string Uf;
  std::string Situacao;  // "00", "02", "04"
  std::int64_t Total = 0;
  long Itens = 0;
  std::string Protocolo;
  int IdInicial = 0;  // 0: no rows
  int IdFinal = 0;
};

inline constexpr const char* kSituacaoRegular = "00";
inline constexpr const char* kSituacaoCancelado = "02";
inline constexpr const char* kSituacaoDenegado = "04";

class DfeStore {
 public:
  explicit DfeStore(Database& db);
  DfeStore(const DfeStore&) = delete;
  DfeStore& operator=(const DfeStore&) = delete;

  /// The tables an XML import reads and writes.
  static const std::vector<std::string>& Tables();
  /// Sets up the connection of an import: on SQLite a page cache of 2 MiB. The run writes in
  /// one transaction, so a larger cache only fills up with the pages of the documents already
  /// written (the peak memory would grow with the count); the file's pages stay in the
  /// system's cache and the import runs as fast.
  static void PrepareConnection(Database& db);

  /// Every establishment of the database by its CNPJ/CPF (the first one when two share it).
  std::unordered_map<std::string, Establishment> Establishments();
  /// The keys of every cancellation stored.
  std::unordered_set<std::string> CancelledKeys();
  /// The company's CFOP conversion table.
  std::map<std::string, std::string> CfopMap(int empresa);

  /// The situation of the document stored for the establishment; nullopt when none.
  std::optional<std::string> Situation(const Establishment& e, const std::string& key);
  /// Stores the document with its rows (numbered from the establishment's next ID).
  void InsertDocument(const Establishment& e, StoredDocument doc,
                      const std::vector<EfdLancamento>& rows);
  void InsertCancellation(const Cancellation& c);
  /// Cancels every regular document of `key`: its rows removed, its situation "02". Answers the
  /// documents cancelled (as they were stored), each with whether this store wrote it.
  struct CancelledDocument {
    Establishment Est;
    StoredDocument Doc;
    bool WrittenNow = false;
  };
  std::vector<CancelledDocument> CancelDocuments(
      const std::string& key, const std::unordered_map<std::string, Establishment>& byDoc);

  /// The end of the run's writes: rows still in a batch, CFOP descriptions and states.
  void Flush();
  EfdStore& Rows() { return rows_; }

 private:
  TkClientDataSet& Run(const char* sql, const std::vector<TVariant>& values, int maxRows = -1);
  Database& db_;
  EfdStore rows_;
  std::map<const char*, std::unique_ptr<TkClientDataSet>> queries_;
  std::map<std::pair<int, int>, int> nextId_;
  std::map<std::pair<int, int>, int> firstId_;  // the first ID this store gave an establishment
};

}  // namespace livro::dfe
