// EfdImporter: imports EFD ICMS/IPI files into the book's tables, inside the caller's
// transaction.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "host/db/database.h"
#include "host/efd/efd_column_rule.h"
#include "host/efd/efd_messages.h"
#include "host/efd/efd_model.h"
#include "host/efd/efd_reference_tables.h"

namespace livro {

struct EfdImportSettings {
  ReductionColumn Reducao = ReductionColumn::Isentas;
  /// When not 0: the regime of an OPCAOICMSRS row added for a new establishment.
  int Regime = 0;
  /// The date of that row; 0: the first day of the file.
  TDateTime RegimeDesde = 0;
};

/// What one period of a file brought.
struct EfdMonthSummary {
  std::string Estabelecimento;
  EfdEstabKey Key;
  TDateTime Inicio = 0;
  TDateTime Fim = 0;
  long Linhas = 0;
  std::int64_t Contabil = 0;
};

}  // namespace livro

/// The line that tells what a period brought: "NOME (1:2) 01/2024: 3 lançamentos, valor contábil
/// …".
std::string MonthSummaryLine(const livro::EfdMonthSummary& month);

namespace livro {

struct EfdFileResult {
  std::vector<EfdMonthSummary> Meses;
  /// Records not read, by type, with their counts.
  std::map<std::string, long> Ignorados;
};

/// Called while a file is read with the bytes read and the file's size.
using EfdProgress = std::function<void(std::uint64_t done, std::uint64_t total)>;

class EfdImporter {
 public:
  /// Constructed inside the caller's write transaction: waits there for another import into the
  /// same database to end (EfdStore::LockForImport).
  EfdImporter(Database& db, const EfdReferenceTables& tables, EfdImportSettings settings,
              EfdMessages& messages);
  ~EfdImporter();
  EfdImporter(const EfdImporter&) = delete;
  EfdImporter& operator=(const EfdImporter&) = delete;

  /// Reads and writes one file. Problems go to the messages; the caller rolls the transaction
  /// back when there are errors (what was written of a refused file is not consistent).
  EfdFileResult ImportFile(const std::string& path, const EfdProgress& progress = {});

 private:
  Database& db_;
  const EfdReferenceTables& tables_;
  EfdImportSettings settings_;
  EfdMessages& messages_;
};

}  // namespace livro

/// The first day (DT_INI of 0000) a file states, or 0 when its first line is not a 0000 record.
TDateTime EfdFileStart(const std::string& path);
