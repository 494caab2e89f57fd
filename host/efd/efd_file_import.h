// EfdFileImport: the reading of one EFD file, record by record, into the store (internal to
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

namespace livro {

class EfdFileImport {
 public:
  EfdFileImport(const std::string& path, EfdStore& store, const EfdReferenceTables& tables,
                const EfdImportSettings& settings, EfdMessages& messages);
  EfdFileResult Run(const EfdProgress& progress);

  /// The record type's entry of the table; null for a record this import does not know.
  static const livro::EfdRecordSpec* FindRecord(std::string_view reg);

  // Called through the record table with the record's entry, the line's field reader and line.
  void On0000(const livro::EfdRecordSpec&, EfdFieldReader& f, const EfdLine&);
  void On0005(const livro::EfdRecordSpec&, EfdFieldReader& f, const EfdLine&);
  void On0100(const livro::EfdRecordSpec&, EfdFieldReader& f, const EfdLine&);
  void On0150(const livro::EfdRecordSpec&, EfdFieldReader& f, const EfdLine&);
  void On0460(const livro::EfdRecordSpec&, EfdFieldReader& f, const EfdLine&);
  void On0990(const livro::EfdRecordSpec&, EfdFieldReader&, const EfdLine&);
  void OnNothing(const livro::EfdRecordSpec&, EfdFieldReader&, const EfdLine&) {}
  /// Ends the document open (a block's opening or closing, an ECF or a D350).
  void OnClose(const livro::EfdRecordSpec&, EfdFieldReader&, const EfdLine&);
  /// An item of an analytic record: not summed again, listed as not read.
  void OnDetail(const livro::EfdRecordSpec& spec, EfdFieldReader&, const EfdLine&);
  void OnDocument(const livro::EfdRecordSpec& spec, EfdFieldReader& f, const EfdLine&);
  void OnC101(const livro::EfdRecordSpec&, EfdFieldReader& f, const EfdLine&);
  void OnAnalytic(const livro::EfdRecordSpec& spec, EfdFieldReader& f, const EfdLine&);
  void OnE100(const livro::EfdRecordSpec&, EfdFieldReader& f, const EfdLine&);
  void OnE110(const livro::EfdRecordSpec&, EfdFieldReader& f, const EfdLine&);
  void OnE111(const livro::EfdRecordSpec&, EfdFieldReader& f, const EfdLine&);
  void OnE116(const livro::EfdRecordSpec&, EfdFieldReader& f, const EfdLine&);
  void OnE200(const livro::EfdRecordSpec&, EfdFieldReader& f, const EfdLine&);
  void OnE210(const livro::EfdRecordSpec&, EfdFieldReader& f, const EfdLine&);
  void OnE250(const livro::EfdRecordSpec&, EfdFieldReader& f, const EfdLine&);
  void OnE300(const livro::EfdRecordSpec&, EfdFieldReader& f, const EfdLine&);
  void OnE310(const livro::EfdRecordSpec&, EfdFieldReader& f, const EfdLine& line);
  void OnE316(const livro::EfdRecordSpec&, EfdFieldReader& f, const EfdLine&);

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

  void Dispatch(const EfdLine& line, EfdFieldReader& f);
  bool CheckFieldCount(const EfdLine& line, EfdFieldReader& f, std::size_t minimum);
  void CountNotRead(const EfdLine& line);
  /// A date of a document: the file's period bounds it where the guide says so.
  TDateTime DocumentDate(EfdFieldReader& f, std::size_t position, const char* name);
  bool Writing() const { return messages_.ErrorCount() == errorsAtStart_; }

  void SaveEstablishment();

  void CloseDocument();
  void OpenDocument(const livro::EfdDocumentLayout& layout, EfdFieldReader& f);
  void ReadAnalytic(const livro::EfdAnalyticLayout& layout, EfdFieldReader& f);
  void FlushPending();
  void WriteRow(const EfdLancamento& row);
  std::string UfOfParticipant(EfdFieldReader& f, std::size_t position);

  void ReadAmounts(EfdFieldReader& f, std::size_t first, std::size_t last);
  EfdPeriod* CurrentPeriod(EfdFieldReader& f);

  /// End of file: periods, summary, ICMS to collect, observations, CFOPs, states, checks.
  void Finish(EfdFileResult& result);
  int PeriodOf(TDateTime date) const;
  void CheckTotals(const EfdPeriod& p);
  void CheckE110(const EfdPeriod& p);

  std::string path_;
  EfdStore& store_;
  const EfdReferenceTables& tables_;
  const EfdImportSettings& settings_;
  EfdMessages& messages_;
  std::size_t errorsAtStart_;

  bool temAbertura_ = false;
  EfdEstabData estab_;
  TDateTime inicio_ = 0;
  TDateTime fim_ = 0;
  bool estabSalvo_ = false;
  bool estabNovo_ = false;
  EfdEstabKey key_;
  int nextId_ = 0;

  std::unordered_map<std::string, std::string> participantes_;
  std::unordered_map<std::string, std::string> observacoes_;
  std::set<std::pair<std::string, TDateTime>> obsVistas_;
  std::vector<std::pair<std::string, TDateTime>> obsUsadas_;

  Parent parent_;
  std::vector<EfdLancamento> pendentes_;
  std::map<TDateTime, DayTotals> porDia_;
  std::set<std::string> cfops_;
  std::set<std::string> ufs_;

  std::vector<EfdPeriod> periodos_;
  int periodoE200_ = -1;
  std::map<std::string, long> ignorados_;
  std::map<std::string, NotRead> naoLidos_;
};

}  // namespace livro
