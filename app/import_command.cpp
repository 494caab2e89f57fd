// import-efd: reads the files in date order, writes them in one transaction, reports.
#include "app/import_command.h"

#include <fmt/format.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "app/app_error.h"
#include "app/cli_checks.h"
#include "app/install_layout.h"
#include "app/options.h"
#include "app/sample_database.h"
#include "app/stderr_lines.h"
#include "app/terminal_ui.h"
#include "host/base/date_time.h"
#include "host/db/database.h"
#include "host/db/run_snapshot.h"
#include "host/db/transaction.h"
#include "host/efd/efd_importer.h"
#include "host/efd/efd_store.h"
#include "host/efd/efd_values.h"

namespace {

namespace fs = std::filesystem;

// The files of the command line: a folder gives its .txt files ordered by their first day.
std::vector<std::string> ExpandFiles(const std::vector<std::string>& given) {
  // Sorting applies within one folder only: paths keep their command-line order, and a file named
  // twice is listed twice.
  std::vector<std::string> files;
  for (const std::string& path : given) {
    std::error_code ec;
    // With the error_code overloads, a path that cannot be examined fails both tests and ends in
    // the "não encontrado" error instead of a filesystem exception.
    if (fs::is_directory(path, ec)) {
      std::vector<std::pair<TDateTime, std::string>> found;
      // The iterator does not descend, so .txt files in subfolders are not picked up.
      for (const fs::directory_entry& e : fs::directory_iterator(path)) {
        std::string ext = e.path().extension().string();
        // Lower-casing lets ".TXT" match too. The unsigned char parameter matters because
        // std::tolower is undefined for negative values other than EOF.
        std::transform(ext.begin(), ext.end(), ext.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (e.is_regular_file() && ext == ".txt")
          found.emplace_back(EfdFileStart(e.path().string()), e.path().string());
      }
      // Pairs compare by date first and then by path, so files starting on the same day still get
      // a fixed order.
      std::sort(found.begin(), found.end());
      if (found.empty()) throw UsageError(path + ": a pasta não tem arquivos .txt");
      for (auto& f : found) files.push_back(std::move(f.second));
    } else if (fs::is_regular_file(path, ec)) {
      files.push_back(path);
    } else {
      throw UsageError(path + ": arquivo não encontrado");
    }
  }
  return files;
}

// Turns the option texts into importer settings. Any column other than "outras" means isentas,
// which is sufficient because the option's check admits just these two words.
livro::EfdImportSettings Settings(const ImportOptions& o) {
  livro::EfdImportSettings s;
  s.Reducao = o.reductionColumn == "outras" ? livro::ReductionColumn::Outras
                                            : livro::ReductionColumn::Isentas;
  s.Regime = o.regime;
  if (!o.regimeFrom.empty()) {
    // Regime 0 stands for an option that was not given, and a start date has no meaning without a
    // regime.
    if (o.regime == 0) throw UsageError("--regime-from", "informe também --regime");
    const std::string date = NormalizeDateOption("--regime-from", o.regimeFrom);
    s.RegimeDesde = StrToDateDef(date, 0);
  }
  return s;
}

// Removes a database file this run created, unless the run committed.
class CreatedFileGuard {
 public:
  // With `created` false the destructor does nothing, so a database that was there before the run
  // is never deleted.
  CreatedFileGuard(std::string path, bool created) : path_(std::move(path)), created_(created) {}
  CreatedFileGuard(const CreatedFileGuard&) = delete;
  CreatedFileGuard& operator=(const CreatedFileGuard&) = delete;
  ~CreatedFileGuard() {
    if (!created_ || kept_) return;
    // The error_code overload keeps a failed removal from throwing out of a destructor, which
    // would end the program while another exception is unwinding.
    std::error_code ec;
    fs::remove(path_, ec);
  }
  void Keep() { kept_ = true; }

 private:
  std::string path_;
  bool created_;
  bool kept_ = false;
};

// A server database gets its tables from init-db (or its administrator), never from an import:
// a mistyped database name must not fill another database with the book's tables.
void RequireTables(livro::Database& db) {
  std::string missing;
  for (const std::string& table : livro::EfdStore::Tables()) {
    if (!db.HasTable(table)) missing += (missing.empty() ? "" : ", ") + table;
  }
  if (missing.empty()) return;
  throw AppError(kExitRunFailed, "O banco de dados " + db.Name() +
                                     " não tem as tabelas do livro (faltam: " + missing +
                                     "); crie-as com: livro-icms init-db \"" + db.Name() +
                                     "\"; nada foi importado");
}

// Warnings go to standard error, leaving standard output to the month summaries.
void PrintLines(const std::vector<std::string>& lines) {
  for (const std::string& line : lines) WritePrefixedLines(stderr, line);
}

}  // namespace

livro::Command SetupImportEfdCommand(CLI::App& app, livro::UiFlags& flags) {
  // The run is called after this function has returned, so the lambda shares ownership of the
  // options. `flags` is captured by reference and must outlive the returned command.
  auto o = std::make_shared<ImportOptions>();
  CLI::App* cmd = app.add_subcommand("import-efd", "importa arquivos da EFD ICMS/IPI");
  cmd->add_option(
         "--db", o->database,
         "arquivo SQLite (criado quando não existe), URI postgresql://usuario@servidor/banco "
         "ou texto de conexão \"host=... dbname=...\"")
      ->required();
  cmd->add_option("ARQUIVO", o->files, "arquivos da EFD (uma pasta: todos os .txt dela)")
      ->required();
  cmd->add_option("--reduction-column", o->reductionColumn,
                  "coluna da redução da base: isentas (padrão) ou outras")
      ->check(OneOf({"isentas", "outras"}));
  cmd->add_option("--regime", o->regime,
                  "regime de apuração (OPCAOICMSRS) de um estabelecimento novo; o de outro "
                  "estado também o recebe e sai no livro do RS");
  cmd->add_option("--regime-from", o->regimeFrom, "início desse regime (padrão: o do arquivo)");
  AddUiFlags(*cmd, flags);
  return {cmd, [o, &flags] { return RunImport(*o, flags); }};
}

// Options, files and reference tables are checked before the database is opened, so bad usage
// raises before a file can be created. All the files then pass through one importer in one
// transaction, and the summaries are printed only after the commit.
int RunImport(const ImportOptions& options, const livro::UiFlags& flags) {
  const livro::EfdImportSettings settings = Settings(options);
  const std::vector<std::string> files = ExpandFiles(options.files);
  const livro::EfdReferenceTables tables =
      livro::EfdReferenceTables::Load(DataTablesDirectory().string());

  const bool server = IsServerTarget(options.database);
  std::error_code ec;
  // A server target counts as existing, which keeps the file guard, the journal setting and the
  // states script away from it.
  const bool existed = server || fs::exists(options.database, ec);
  // Declared before `db` and therefore destroyed after it: when the run fails, the database object
  // is gone before its file is removed.
  CreatedFileGuard guard(options.database, !existed);
  livro::Database db = server ? livro::Database::OpenPostgres(options.database)
                              : livro::Database::OpenFile(options.database);
  if (server) RequireTables(db);
  // Comes before the transaction, since SQLite cannot switch to write-ahead logging inside one.
  if (!existed) UseWriteAheadLog(db);  // a database this import creates
  livro::EfdStore::PrepareConnection(db);

  livro::EfdMessages messages;
  TerminalUI ui(true, stdin, stderr, !flags.Quiet);
  std::vector<livro::EfdFileResult> results;
  {
    livro::DatabaseTransaction transaction(db);
    // Inside the transaction: a refused import leaves a file of another program without the
    // book's tables, and a new file is removed.
    if (!server) db.ExecScript(SchemaScript());
    if (!existed) db.ExecScript(StatesScript());
    livro::EfdImporter importer(db, tables, settings, messages);
    for (const std::string& file : files) {
      results.push_back(importer.ImportFile(file, [&](std::uint64_t done, std::uint64_t total) {
        constexpr std::uint64_t kSteps = 1000;
        // Progress is scaled to 1000 steps so that it fits an int: 500000 done of 2000000 gives
        // 250. A total of zero shows as complete, which also avoids dividing by zero.
        ui.ShowProgress(static_cast<int>(total == 0 ? kSteps : done * kSteps / total),
                        static_cast<int>(kSteps));
      }));
      ui.FinishProgress();
    }
    // Errors are examined after the last file, so the refusal can list those of several files at
    // once. The throw leaves the block before Commit, and warnings are printed here because the
    // later print is not reached.
    if (messages.ErrorCount() > 0) {
      if (!flags.Quiet) PrintLines(messages.WarningLines());
      std::string text = "importação recusada; o banco de dados não foi alterado";
      for (const std::string& line : messages.ErrorLines()) text += "\n" + line;
      throw AppError(kExitRunFailed, text);
    }
    transaction.Commit();
  }
  // From here on the new file stays, even if printing the results fails.
  guard.Keep();
  if (!flags.Quiet) PrintLines(messages.WarningLines());
  // One result was added per file in the same order, so results[i] belongs to files[i].
  for (std::size_t i = 0; i < results.size(); ++i) {
    for (const livro::EfdMonthSummary& m : results[i].Meses) {
      std::printf("%s\n", MonthSummaryLine(m).c_str());
    }
    if (flags.Verbose && !results[i].Ignorados.empty()) {
      std::string list;
      for (const auto& [reg, count] : results[i].Ignorados)
        list += fmt::format("{}{} ({})", list.empty() ? "" : ", ", reg, count);
      std::printf("%s: registros não lidos: %s\n", files[i].c_str(), list.c_str());
    }
  }
  return kExitPrinted;
}
