// TkEfdFileImport: the reading of one EFD file, record by record, into the store (internal to
// the importer).
#pragma once

#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "host/efd/efd_assessment.h"
#include "host/efd/efd_counts.h"
#include "host/efd/efd_importer.h"
#include "host/efd/efd_store.h"
#include "host/efd/efd_values.h"

/// Field positions of one kind of analytic record (0: the record has no such field).
struct TkAnalyticLayout {
  std::size_t BaseSt = 0;
  std::size_t IcmsSt = 0;
  std::size_t ReducaoBase = 0;
  std::size_t Ipi = 0;
  std::size_t Obs = 0;
};

/// A date field: its position and name.
struct TkDateField {
  std::size_t Position;
  const char* Name;
};

class TkEfdFileImport {
 public:
  TkEfdFileImport(const std::string& path, TkEfdStore& store, const TkEfdReferenceTables& tables,
                  const TkEfdImportSettings& settings, TkEfdMessages& messages);
  TkEfdFileResult Run(const TkEfdProgress& progress);

 private:
  // The document the analytic records that follow belong to.
  struct Parent {
    bool Ativo = false;
    bool Ignorado = false;  // cancelled or denied: its records bring nothing
    bool Extemporaneo = false;
    bool ComPartilha = false;  // C100: its rows share the document's DIFAL and FCP
    TDateTime Data = 0;
    std::string Uf;
    std::int64_t Difal = 0;
    std::int64_t Fcp = 0;
  };
  struct DayTotals {
    long Linhas = 0;
    std::int64_t Contabil = 0;
    std::int64_t Faturamento = 0;
    std::int64_t Debitos = 0;
    std::int64_t Creditos = 0;
  };

  void Dispatch(const TkEfdLine& line, TkEfdFieldReader& f);
  bool CheckFieldCount(const TkEfdLine& line, TkEfdFieldReader& f, std::size_t minimum);
  bool Writing() const { return messages_.ErrorCount() == errorsAtStart_; }

  void Read0000(TkEfdFieldReader& f);
  void Read0005(TkEfdFieldReader& f);
  void Read0100(TkEfdFieldReader& f);
  void Read0150(TkEfdFieldReader& f);
  void Read0460(TkEfdFieldReader& f);
  void SaveEstablishment();

  /// A document with a status, a participant and an entry/exit date (or only a document date).
  void OpenDocument(TkEfdFieldReader& f, std::size_t codSit, std::size_t codPart, std::size_t dtDoc,
                    TkDateField dtEntrada, bool comPartilha);
  void OpenDailyDocument(TkEfdFieldReader& f, std::size_t codSit, std::size_t dtDoc);
  void CloseDocument();
  void ReadAnalytic(TkEfdFieldReader& f, const TkAnalyticLayout& layout);
  void FlushPending();
  void WriteRow(const TkEfdLancamento& row);
  std::string UfOfParticipant(TkEfdFieldReader& f, std::size_t position);

  void ReadE100(TkEfdFieldReader& f);
  void ReadE110(TkEfdFieldReader& f);
  void ReadE111(TkEfdFieldReader& f);
  void ReadE116(TkEfdFieldReader& f);
  void ReadE200(TkEfdFieldReader& f);
  void ReadE250(TkEfdFieldReader& f);
  void ReadAmounts(TkEfdFieldReader& f, std::size_t first, std::size_t last);
  TkEfdPeriod* CurrentPeriod(TkEfdFieldReader& f);

  /// End of file: periods, summary, ICMS to collect, observations, CFOPs, states, checks.
  void Finish(TkEfdFileResult& result);
  int PeriodOf(TDateTime date) const;
  void CheckTotals(const TkEfdPeriod& p);

  std::string path_;
  TkEfdStore& store_;
  const TkEfdReferenceTables& tables_;
  const TkEfdImportSettings& settings_;
  TkEfdMessages& messages_;
  std::size_t errorsAtStart_;
  TkEfdCounts counts_;

  bool temAbertura_ = false;
  TkEfdEstabData estab_;
  TDateTime inicio_ = 0;
  TDateTime fim_ = 0;
  bool estabSalvo_ = false;
  bool estabNovo_ = false;
  TkEfdEstabKey key_;
  int nextId_ = 0;

  std::unordered_map<std::string, std::string> participantes_;
  std::unordered_map<std::string, std::string> observacoes_;
  std::set<std::pair<std::string, TDateTime>> obsVistas_;
  std::vector<std::pair<std::string, TDateTime>> obsUsadas_;

  Parent parent_;
  std::vector<TkEfdLancamento> pendentes_;
  std::map<TDateTime, DayTotals> porDia_;
  std::set<std::string> cfops_;
  std::set<std::string> ufs_;

  std::vector<TkEfdPeriod> periodos_;
  int periodoE200_ = -1;
  std::map<std::string, long> ignorados_;
};
