// TkEfdImporter: imports EFD ICMS/IPI files into the book's tables, inside the caller's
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

struct TkEfdImportSettings {
  TkReductionColumn Reducao = TkReductionColumn::Isentas;
  /// When not 0: the regime of an OPCAOICMSRS row added for a new establishment.
  int Regime = 0;
  /// The date of that row; 0: the first day of the file.
  TDateTime RegimeDesde = 0;
};

/// What one period of a file brought.
struct TkEfdMonthSummary {
  std::string Estabelecimento;
  TkEfdEstabKey Key;
  TDateTime Inicio = 0;
  TDateTime Fim = 0;
  long Linhas = 0;
  std::int64_t Contabil = 0;
};

/// The line that tells what a period brought: "NOME (1:2) 01/2024: 3 lançamentos, valor contábil
/// …".
std::string MonthSummaryLine(const TkEfdMonthSummary& month);

struct TkEfdFileResult {
  std::vector<TkEfdMonthSummary> Meses;
  /// Records not read, by type, with their counts.
  std::map<std::string, long> Ignorados;
};

/// Called while a file is read with the bytes read and the file's size.
using TkEfdProgress = std::function<void(std::uint64_t done, std::uint64_t total)>;

class TkEfdImporter {
 public:
  /// Constructed inside the caller's write transaction: waits there for another import into the
  /// same database to end (TkEfdStore::LockForImport).
  TkEfdImporter(TkDatabase& db, const TkEfdReferenceTables& tables, TkEfdImportSettings settings,
                TkEfdMessages& messages);
  ~TkEfdImporter();
  TkEfdImporter(const TkEfdImporter&) = delete;
  TkEfdImporter& operator=(const TkEfdImporter&) = delete;

  /// Reads and writes one file. Problems go to the messages; the caller rolls the transaction
  /// back when there are errors (what was written of a refused file is not consistent).
  TkEfdFileResult ImportFile(const std::string& path, const TkEfdProgress& progress = {});

 private:
  TkDatabase& db_;
  const TkEfdReferenceTables& tables_;
  TkEfdImportSettings settings_;
  TkEfdMessages& messages_;
};

/// The first day (DT_INI of 0000) a file states, or 0 when its first line is not a 0000 record.
TDateTime EfdFileStart(const std::string& path);
