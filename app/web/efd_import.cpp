// The upload's import: the EFD importer on the server's database, its results as the page's JSON.
#include "app/web/efd_import.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <utility>

#include "app/install_layout.h"
#include "app/sample_database.h"
#include "host/base/date_time.h"
#include "host/db/database.h"
#include "host/db/transaction.h"
#include "host/efd/efd_importer.h"
#include "host/efd/efd_store.h"
#include "host/efd/efd_values.h"

namespace {

using nlohmann::json;

// The messages name the temporary files: each is named by the browser's name instead.
class FileNames {
 public:
  void Add(const UploadedFile& file) { names_.emplace_back(file.Path(), file.ShownName()); }
  std::string Shown(std::string text) const {
    for (const auto& [path, shown] : names_) {
      for (std::size_t at = text.find(path); at != std::string::npos;
           at = text.find(path, at + shown.size())) {
        text.replace(at, path.size(), shown);
      }
    }
    return text;
  }
  json Shown(const std::vector<std::string>& lines) const {
    json list = json::array();
    for (const std::string& line : lines) list.push_back(Shown(line));
    return list;
  }

 private:
  std::vector<std::pair<std::string, std::string>> names_;
};

std::string MonthLine(const TkEfdMonthSummary& m) {
  return fmt::format("{} ({}:{}) {:02d}/{}: {} lançamentos, valor contábil {}", m.Estabelecimento,
                     m.Key.Empresa, m.Key.Estab, MonthOf(m.Inicio), YearOf(m.Inicio), m.Linhas,
                     FormatCents(m.Contabil));
}

}  // namespace

json ImportUploadedEfd(const std::string& database,
                       const std::vector<std::unique_ptr<UploadedFile>>& files,
                       TkReductionColumn reduction) {
  FileNames names;
  std::vector<std::pair<TDateTime, const UploadedFile*>> ordered;
  for (const auto& file : files) {
    names.Add(*file);
    ordered.emplace_back(EfdFileStart(file->Path()), file.get());
  }
  std::stable_sort(ordered.begin(), ordered.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  try {
    const TkEfdReferenceTables tables = TkEfdReferenceTables::Load(DataTablesDirectory().string());
    TkDatabase db = TkDatabase::OpenFile(database);
    db.ExecScript(SchemaScript());
    TkEfdStore::PrepareConnection(db);
    TkEfdImportSettings settings;
    settings.Reducao = reduction;
    TkEfdMessages messages;
    json months = json::array();
    {
      TkDatabaseTransaction transaction(db);
      TkEfdImporter importer(db, tables, settings, messages);
      for (const auto& [start, file] : ordered) {
        for (const TkEfdMonthSummary& m : importer.ImportFile(file->Path()).Meses) {
          months.push_back(
              {{"code", fmt::format("{}:{}", m.Key.Empresa, m.Key.Estab)}, {"text", MonthLine(m)}});
        }
      }
      if (messages.ErrorCount() == 0) transaction.Commit();
    }
    const bool imported = messages.ErrorCount() == 0;
    const std::string summary =
        imported ? fmt::format("Importação concluída: {} arquivo(s), {} período(s).", files.size(),
                               months.size())
                 : "Importação recusada; o banco de dados não foi alterado.";
    return {{"imported", imported},
            {"months", imported ? months : json::array()},
            {"warnings", names.Shown(messages.WarningLines())},
            {"errors", names.Shown(messages.ErrorLines())},
            {"summary", summary}};
  } catch (const std::exception& e) {
    throw std::runtime_error(names.Shown(std::string(e.what())));
  }
}
