// XmlImporter: NF-e, NFC-e, CT-e and CF-e files into the book's tables inside the caller's
// transaction: each document for the establishments it names, its cancellation whichever comes
// first, the purchases' CFOPs converted, and the months touched assessed from their entries.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "host/db/database.h"
#include "host/dfe/dfe_reader.h"
#include "host/dfe/dfe_rows.h"
#include "host/dfe/dfe_store.h"
#include "host/efd/efd_reference_tables.h"
#include "host/fiscal/document_assessment.h"

namespace livro::dfe {

/// Errors and warnings of a run: the first kMaxShown of each in full, then a count.
class ImportMessages {
 public:
  static constexpr std::size_t kMaxShown = 20;
  void Error(std::string text);
  void Warning(std::string text);
  std::size_t ErrorCount() const { return errorCount_; }
  std::vector<std::string> ErrorLines() const;
  std::vector<std::string> WarningLines() const;

 private:
  std::vector<std::string> errors_, warnings_;
  std::size_t errorCount_ = 0, warningCount_ = 0;
};

struct XmlImportSettings {
  /// Only these establishments (company, establishment); every one when empty.
  std::vector<std::pair<int, int>> Only;
  ReductionColumn Reducao = ReductionColumn::Isentas;
  /// Called with a line for each document read (--verbose).
  std::function<void(const std::string&)> Listing;
};

/// What the run brought to one establishment in one month.
struct MonthTally {
  std::string Nome;
  int Empresa = 0;
  int Estab = 0;
  TDateTime Inicio = 0;
  long Documentos = 0;
  long Itens = 0;
  long Cancelados = 0;
  std::int64_t Total = 0;
};

/// The line of a month: "NOME (1:2) 01/2024: 3 documentos, 12 itens, 1 cancelado, valor total …".
std::string MonthTallyLine(const MonthTally& m);

/// What the run did, for its closing lines.
struct XmlImportResult {
  std::vector<MonthTally> Meses;
  std::vector<std::pair<AssessedPeriod, std::string>> Apuracoes;  // with the establishment's name
  long Lidos = 0;
  long JaImportados = 0;
  long SemEstabelecimento = 0;
  long NaoImportados = 0;  // test environment, without authorisation, rejected, not adding up
  long Eventos = 0;
};

class XmlImporter {
 public:
  /// Constructed inside the caller's write transaction (waits there for another import).
  XmlImporter(Database& db, const EfdReferenceTables& tables, XmlImportSettings settings,
              ImportMessages& messages);
  ~XmlImporter();
  XmlImporter(const XmlImporter&) = delete;
  XmlImporter& operator=(const XmlImporter&) = delete;

  /// Reads and stores one XML file. A file that cannot be read is an error of the run.
  void ImportXml(const std::string& name, std::string_view bytes);
  /// The end of the run: the CFOPs no rule converts (errors), CFOP descriptions and states,
  /// the assessment of the months touched. Nothing is to be committed when there are errors.
  XmlImportResult Finish();

 private:
  struct SideOf {
    const Establishment* Est;
    Side Lado;
  };
  void ImportDocument(const std::string& name, const Document& doc);
  void ImportSide(const std::string& name, const Document& doc, const SideOf& side);
  void ImportCancellation(const std::string& name, const Cancellation& c);
  std::vector<SideOf> SidesOf(const std::string& name, const Document& doc);
  const Establishment* Chosen(const std::string& doc) const;
  const CfopConversion& ConversionOf(int empresa);
  MonthTally& Tally(const Establishment& e, TDateTime date);
  bool Writing() const { return messages_.ErrorCount() == 0; }
  void List(const std::string& line);

  Database& db_;
  const EfdReferenceTables& tables_;
  XmlImportSettings settings_;
  ImportMessages& messages_;
  DfeStore store_;
  std::unordered_map<std::string, Establishment> estabs_;
  std::unordered_set<std::string> cancelled_;
  std::map<int, std::unique_ptr<CfopConversion>> conversions_;
  std::map<std::string, long> unconvertible_;      // CFOP → items
  std::map<std::string, long> unconvertibleDocs_;  // CFOP → documents
  std::map<std::tuple<int, int, TDateTime>, MonthTally> months_;
  std::set<std::string> cfops_;
  std::set<std::string> ufs_;
  XmlImportResult result_;
};

}  // namespace livro::dfe
