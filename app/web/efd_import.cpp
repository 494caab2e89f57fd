// The upload's import: the EFD importer on the server's database, its results as the page's JSON.
#include "app/web/efd_import.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <regex>
#include <stdexcept>
#include <utility>

#include "app/install_layout.h"
#include "app/options.h"
#include "app/sample_database.h"
#include "app/server_database.h"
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
  // Must be called for a file before its messages are worded, as a path not added here is shown
  // unchanged.
  void Add(const UploadedFile& file) { names_.emplace_back(file.Path(), file.ShownName()); }
  std::string Shown(std::string text) const {
    for (const auto& [path, shown] : names_) {
      // The search resumes after the name just put in, so a shown name that itself contains the
      // path is not replaced again without end.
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

// A server database gets its tables from init-db; the import never creates them there.
void RequireEfdTables(livro::Database& db) {
  // Gathers every missing table before raising, so one message names them all, separated by
  // commas.
  std::string missing;
  for (const std::string& table : livro::EfdStore::Tables()) {
    if (!db.HasTable(table)) missing += (missing.empty() ? "" : ", ") + table;
  }
  if (!missing.empty()) {
    throw std::runtime_error("o banco de dados não tem as tabelas do livro (faltam: " + missing +
                             "); peça ao responsável pelo servidor que as crie");
  }
}

bool IsBlank(const std::string& text) {
  return text.find_first_not_of(" \t") == std::string::npos;
}

}  // namespace

// A wrong field leaves its setting at the default and adds a message, and the other fields are
// still read. The settings are therefore meant for use only when `errors` got nothing.
livro::EfdImportSettings UploadSettings(const EfdUpload& upload, json& errors) {
  livro::EfdImportSettings settings;
  const std::string reduction = upload.Field("reductionColumn");
  // Only "outras" changes the setting; an empty field and "isentas" both keep the default.
  if (reduction == "outras") {
    settings.Reducao = livro::ReductionColumn::Outras;
  } else if (!reduction.empty() && reduction != "isentas") {
    errors["reductionColumn"] = "valor inválido (isentas ou outras)";
  }
  const std::string regime = upload.Field("regime");
  // At most four digits, with blanks allowed around them, so std::stoi cannot overflow: the
  // largest value is 9999.
  static const std::regex kRegime(R"(^\s*(\d{1,4})\s*$)");
  std::smatch m;
  if (std::regex_match(regime, m, kRegime)) {
    settings.Regime = std::stoi(m[1]);
  } else if (!IsBlank(regime)) {
    errors["regime"] = "'" + regime + "' não é o número de um regime de apuração";
  }
  const std::string from = upload.Field("regimeFrom");
  if (!IsBlank(from)) {
    try {
      // The option name is left empty because an exception's text is dropped and replaced by the
      // field message below.
      settings.RegimeDesde = StrToDateDef(NormalizeDateOption("", from), 0);
      // Regime 0 counts as none, and a start date without a regime is refused. When the regime
      // itself was wrong, its own message is enough.
      if (settings.Regime == 0 && !errors.contains("regime")) {
        errors["regimeFrom"] = "informe também o regime de apuração";
      }
    } catch (const std::exception&) {
      errors["regimeFrom"] = "'" + from + "' não é uma data (dd/mm/aaaa ou aaaa-mm-dd)";
    }
  }
  return settings;
}

json ImportUploadedEfd(const std::string& database,
                       const std::vector<std::unique_ptr<UploadedFile>>& files,
                       const livro::EfdImportSettings& settings) {
  FileNames names;
  std::vector<std::pair<TDateTime, const UploadedFile*>> ordered;
  for (const auto& file : files) {
    names.Add(*file);
    ordered.emplace_back(EfdFileStart(file->Path()), file.get());
  }
  // Sorted by first day, oldest first: files starting in March, January and February are imported
  // as January, February, March. Files with the same first day keep the upload's order.
  std::stable_sort(ordered.begin(), ordered.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  try {
    const livro::EfdReferenceTables tables =
        livro::EfdReferenceTables::Load(DataTablesDirectory().string());
    const bool server = IsServerTarget(database);
    std::error_code ec;
    // Asked before the database is opened, since afterwards a new file could no longer be told
    // from an old one. A server database always counts as existing.
    const bool existed = server || std::filesystem::exists(database, ec);
    livro::Database db = OpenDbOption(database);
    if (server) RequireEfdTables(db);
    livro::EfdStore::PrepareConnection(db);
    livro::EfdMessages messages;
    json months = json::array();
    {
      livro::DatabaseTransaction transaction(db);
      // Runs on each import into a file database, old ones included, so the script has to accept
      // tables that are already there.
      if (!server) db.ExecScript(SchemaScript());
      if (!existed) db.ExecScript(StatesScript());
      livro::EfdImporter importer(db, tables, settings, messages);
      // One importer and one message list serve all files. An error reported in one file does not
      // end the loop, so the page gets the messages of the later files too.
      for (const auto& [start, file] : ordered) {
        for (const livro::EfdMonthSummary& m : importer.ImportFile(file->Path()).Meses) {
          months.push_back({{"code", fmt::format("{}:{}", m.Key.Empresa, m.Key.Estab)},
                            {"text", MonthSummaryLine(m)}});
        }
      }
      // A single error in one of the files leaves the whole transaction uncommitted, including
      // months that were read without errors.
      if (messages.ErrorCount() == 0) transaction.Commit();
    }
    const bool imported = messages.ErrorCount() == 0;
    const std::string summary =
        imported ? fmt::format("Importação concluída: {} arquivo(s), {} período(s).", files.size(),
                               months.size())
                 : "Importação recusada; o banco de dados não foi alterado.";
    // The months are gathered while importing, so after a refusal they are left out: none of them
    // was stored.
    return {{"imported", imported},
            {"months", imported ? months : json::array()},
            {"warnings", names.Shown(messages.WarningLines())},
            {"errors", names.Shown(messages.ErrorLines())},
            {"summary", summary}};
  } catch (const std::exception& e) {
    // What is raised inside the try leaves as std::runtime_error with the temporary paths
    // replaced, so callers cannot tell the original type.
    throw std::runtime_error(names.Shown(std::string(e.what())));
  }
}
