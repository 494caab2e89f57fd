// The importer: one file at a time through EfdFileImport, and the start date of a file.
#include "host/efd/efd_importer.h"

#include <fmt/format.h>

#include "host/base/date_time.h"
#include "host/efd/efd_file_import.h"
#include "host/efd/efd_store.h"
#include "host/efd/efd_values.h"

// Takes the import lock and prepares the schema once, at construction, then gives each ImportFile
// call its own EfdStore and EfdFileImport. The database, reference tables and messages are held by
// reference, so they must outlive the importer.
livro::EfdImporter::EfdImporter(livro::Database& db, const livro::EfdReferenceTables& tables,
                                livro::EfdImportSettings settings, livro::EfdMessages& messages)
    : db_(db), tables_(tables), settings_(settings), messages_(messages) {
  // The lock comes first, so the schema is prepared only after another import has ended.
  livro::EfdStore::LockForImport(db_);
  livro::EfdStore::PrepareSchema(db_);
}

livro::EfdImporter::~EfdImporter() = default;

livro::EfdFileResult livro::EfdImporter::ImportFile(const std::string& path,
                                                    const livro::EfdProgress& progress) {
  livro::EfdStore store(db_);
  livro::EfdFileImport file(path, store, tables_, settings_, messages_);
  return file.Run(progress);
}

TDateTime EfdFileStart(const std::string& path) {
  try {
    livro::EfdLineReader reader(path, true);
    // Next must succeed before Line is looked at; an empty file ends here with 0.
    if (!reader.Next() || !reader.WellFormed() || reader.Line().Reg() != "0000") return 0;
    TDateTime date = 0;
    // In "|0000|017|0|01012024|" field 4 is "01012024", since REG counts as field 1.
    return ParseEfdDate(reader.Line().Field(4), date) ? date : 0;
  } catch (const Exception&) {
    // A file that cannot be opened gives 0 too.
    return 0;
  }
}

std::string MonthSummaryLine(const livro::EfdMonthSummary& month) {
  return fmt::format("{} ({}:{}) {:02d}/{}: {} {}, valor contábil {}", month.Estabelecimento,
                     month.Key.Empresa, month.Key.Estab, MonthOf(month.Inicio),
                     YearOf(month.Inicio), month.Linhas,
                     month.Linhas == 1 ? "lançamento" : "lançamentos", FormatCents(month.Contabil));
}
