// EfdStore: the database writes of an EFD import, every value bound, statements kept prepared.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "host/db/database.h"
#include "host/efd/efd_model.h"

namespace livro {

class EfdStore {
 public:
  explicit EfdStore(Database& db);
  ~EfdStore();
  EfdStore(const EfdStore&) = delete;
  EfdStore& operator=(const EfdStore&) = delete;

  /// Gives the connection a larger page cache for a bulk import (bounded: 32 MiB); a back end
  /// without the setting ignores it.
  static void PrepareConnection(Database& db);

  /// Inside the run's transaction: gives LCTOFIS of a database made before it had one the
  /// column EXTEMPORANEO, and its partial index of late rows.
  static void PrepareSchema(Database& db);

  /// The tables an import reads and writes.
  static const std::vector<std::string>& Tables();
  /// Inside the run's write transaction: waits for another import into the same database to end
  /// (up to the busy timeout), so two imports never interleave their deletes and inserts. SQLite's
  /// write transaction already excludes them; on PostgreSQL a transaction lock is taken. Raises
  /// EDatabaseError with a Portuguese message when the wait runs out.
  static void LockForImport(Database& db);

  /// The establishment of the CNPJ (or CPF); a new one gets the next codes, grouped into the
  /// company of its CNPJ root. Existing ones take what the file carries and keep the rest.
  EfdEstabKey SaveEstablishment(const EfdEstabData& data, bool& created);
  void AddRegime(const EfdEstabKey& key, int regime, TDateTime from);
  /// The accountant of the CPF (CONTADORCPF); a new one gets the next code.
  void SaveAccountant(const std::string& cpf, const std::string& nome, const std::string& crc);
  /// The periods already imported for the establishment of the CNPJ or CPF `inscricao` that
  /// overlap first..last without lying inside it (an import of the range would leave them
  /// overlapping its own).
  std::vector<std::pair<TDateTime, TDateTime>> OverlappingPeriods(const std::string& inscricao,
                                                                  TDateTime first, TDateTime last);
  /// Removes what an import of the range writes: entries dated in it, and the periods starting
  /// in it with their summary, ICMS to collect and observations.
  void ClearRange(const EfdEstabKey& key, TDateTime first, TDateTime last);
  int NextLancamentoId(const EfdEstabKey& key);
  /// Adds an entry; entries are written in batches (all of them by FlushLancamentos).
  void InsertLancamento(const EfdEstabKey& key, int id, const EfdLancamento& row);
  void FlushLancamentos();
  void InsertPeriod(const EfdEstabKey& key, TDateTime first, TDateTime last);
  void InsertSummaryLine(const EfdEstabKey& key, TDateTime first, TDateTime last,
                         const EfdSummaryLine& line);
  void InsertToCollect(const EfdEstabKey& key, TDateTime first, TDateTime last,
                       const EfdToCollect& row);
  void InsertObservation(const EfdEstabKey& key, TDateTime first, TDateTime last, int seq,
                         const std::string& text);
  bool HasCfop(const std::string& code);
  void InsertCfop(const std::string& code, const std::string& description);
  /// Adds the state to ESTADO when it is not there.
  void EnsureEstado(const std::string& uf);

 private:
  TkClientDataSet& Run(const char* sql, const std::vector<TVariant>& values, int maxRows = -1);
  int NextCode(const char* sql, const std::vector<TVariant>& values);

  Database& db_;
  std::map<const char*, std::unique_ptr<TkClientDataSet>> queries_;
  std::string batchSql_;
  std::vector<TVariant> pendingValues_;
  std::size_t pendingRows_ = 0;
};

}  // namespace livro
