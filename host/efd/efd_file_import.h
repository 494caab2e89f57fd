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
#include "host/efd/efd_importer.h"
#include "host/efd/efd_record_table.h"
#include "host/efd/efd_store.h"
#include "host/efd/efd_values.h"

class TkEfdFileImport {
 public:
  TkEfdFileImport(const std::string& path, TkEfdStore& store, const TkEfdReferenceTables& tables,
                  const TkEfdImportSettings& settings, TkEfdMessages& messages);
  TkEfdFileResult Run(const TkEfdProgress& progress);

  /// The record type's entry of the table; null for a record this import does not know.
  static const livro::EfdRecordSpec* FindRecord(std::string_view reg);

  // Called through the record table with the record's entry, the line's field reader and line.
  void On0000(const livro::EfdRecordSpec&, TkEfdFieldReader& f, const TkEfdLine&);
  void On0005(const livro::EfdRecordSpec&, TkEfdFieldReader& f, const TkEfdLine&);
  void On0100(const livro::EfdRecordSpec&, TkEfdFieldReader& f, const TkEfdLine&);
  void On0150(const livro::EfdRecordSpec&, TkEfdFieldReader& f, const TkEfdLine&);
  void On0460(const livro::EfdRecordSpec&, TkEfdFieldReader& f, const TkEfdLine&);
  void On0990(const livro::EfdRecordSpec&, TkEfdFieldReader&, const TkEfdLine&);
  void OnNothing(const livro::EfdRecordSpec&, TkEfdFieldReader&, const TkEfdLine&) {}
  /// Ends the document open (a block's opening or closing, an ECF or a D350).
  void OnClose(const livro::EfdRecordSpec&, TkEfdFieldReader&, const TkEfdLine&);
  /// An item of an analytic record: not summed again, listed as not read.
  void OnDetail(const livro::EfdRecordSpec& spec, TkEfdFieldReader&, const TkEfdLine&);
  void OnDocument(const livro::EfdRecordSpec& spec, TkEfdFieldReader& f, const TkEfdLine&);
  void OnC101(const livro::EfdRecordSpec&, TkEfdFieldReader& f, const TkEfdLine&);
  void OnAnalytic(const livro::EfdRecordSpec& spec, TkEfdFieldReader& f, const TkEfdLine&);
  void OnE100(const livro::EfdRecordSpec&, TkEfdFieldReader& f, const TkEfdLine&);
  void OnE110(const livro::EfdRecordSpec&, TkEfdFieldReader& f, const TkEfdLine&);
  void OnE111(const livro::EfdRecordSpec&, TkEfdFieldReader& f, const TkEfdLine&);
  void OnE116(const livro::EfdRecordSpec&, TkEfdFieldReader& f, const TkEfdLine&);
  void OnE200(const livro::EfdRecordSpec&, TkEfdFieldReader& f, const TkEfdLine&);
  void OnE210(const livro::EfdRecordSpec&, TkEfdFieldReader& f, const TkEfdLine&);
  void OnE250(const livro::EfdRecordSpec&, TkEfdFieldReader& f, const TkEfdLine&);
  void OnE300(const livro::EfdRecordSpec&, TkEfdFieldReader& f, const TkEfdLine&);
  void OnE310(const livro::EfdRecordSpec&, TkEfdFieldReader& f, const TkEfdLine& line);
  void OnE316(const livro::EfdRecordSpec&, TkEfdFieldReader& f, const TkEfdLine&);

 private:
  // The document the analytic records that follow belong to.
  struct Parent {
    bool Ativo = false;
    bool Ignorado = false;  // cancelled or denied: its records bring nothing
    bool Extemporaneo = false;
    bool ComPartilha = false;  // C100: its rows share the document's DIFAL and FCP
    TDateTime Data = 0;
    TDateTime DataDocumento = 0;  // its DT_DOC, which D410 repeats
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

  // Values of a record this import does not know that has the shape of an analytic one.
  struct NotRead {
    long Linhas = 0;
    std::int64_t Valor = 0;
  };

  void Dispatch(const TkEfdLine& line, TkEfdFieldReader& f);
  bool CheckFieldCount(const TkEfdLine& line, TkEfdFieldReader& f, std::size_t minimum);
  void CountNotRead(const TkEfdLine& line);
  /// A date of a document: the file's period bounds it where the guide says so.
  TDateTime DocumentDate(TkEfdFieldReader& f, std::size_t position, const char* name);
  bool Writing() const { return messages_.ErrorCount() == errorsAtStart_; }

  void SaveEstablishment();

  void CloseDocument();
  void OpenDocument(const livro::EfdDocumentLayout& layout, TkEfdFieldReader& f);
  void ReadAnalytic(const livro::EfdAnalyticLayout& layout, TkEfdFieldReader& f);
  void FlushPending();
  void WriteRow(const TkEfdLancamento& row);
  std::string UfOfParticipant(TkEfdFieldReader& f, std::size_t position);

  void ReadAmounts(TkEfdFieldReader& f, std::size_t first, std::size_t last);
  TkEfdPeriod* CurrentPeriod(TkEfdFieldReader& f);

  /// End of file: periods, summary, ICMS to collect, observations, CFOPs, states, checks.
  void Finish(TkEfdFileResult& result);
  int PeriodOf(TDateTime date) const;
  void CheckTotals(const TkEfdPeriod& p);
  void CheckE110(const TkEfdPeriod& p);

  std::string path_;
  TkEfdStore& store_;
  const TkEfdReferenceTables& tables_;
  const TkEfdImportSettings& settings_;
  TkEfdMessages& messages_;
  std::size_t errorsAtStart_;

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
  std::map<std::string, NotRead> naoLidos_;
};
