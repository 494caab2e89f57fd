// import-xml: reads every XML of the inputs in one transaction, reports per establishment and
// month, and the assessment of the months touched.
#include "app/import_xml_command.h"

#include <fmt/format.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <memory>

#include "app/app_error.h"
#include "app/dfe_database.h"
#include "app/establishment_list.h"
#include "app/install_layout.h"
#include "app/progress_line.h"
#include "host/db/transaction.h"
#include "host/dfe/dfe_importer.h"
#include "host/dfe/dfe_sources.h"
#include "host/dfe/dfe_store.h"
#include "host/efd/efd_store.h"

namespace {

using livro::dfe::XmlImporter;
using livro::dfe::XmlImportResult;

void PrintLines(const std::vector<std::string>& lines) {
  for (const std::string& line : lines) std::fprintf(stderr, "%s\n", line.c_str());
}

// The chosen establishments, each checked against the database.
std::vector<std::pair<int, int>> Chosen(livro::Database& db,
                                        const std::vector<std::string>& texts) {
  std::vector<std::pair<int, int>> chosen;
  for (const std::string& text : texts) {
    // A malformed text raises here, before the query; an unknown establishment raises after it.
    const auto key = ParseEstablishmentChoice(text);
    if (StoredRows(db,
                   "select CODIGOESTAB from ESTAB where CODIGOEMPRESA = :Empresa and "
                   "CODIGOESTAB = :Estab",
                   {key.first, key.second})
            .empty())
      throw UsageError("--establishment", text, "estabelecimento não cadastrado");
    chosen.push_back(key);
  }
  return chosen;
}

// Only exactly 1 takes the singular, so zero reads "0 arquivos XML lidos".
std::string Plural(long n, const char* one, const char* many) {
  return fmt::format("{} {}", n, n == 1 ? one : many);
}

// The count of files read is always present, while the other counts appear only when above zero:
// 12 read with 1 already imported gives "12 arquivos XML lidos, 1 já importado".
std::string RunLine(const XmlImportResult& r) {
  std::string line = Plural(r.Lidos, "arquivo XML lido", "arquivos XML lidos");
  if (r.JaImportados > 0) line += ", " + Plural(r.JaImportados, "já importado", "já importados");
  if (r.SemEstabelecimento > 0)
    line += fmt::format(", {} sem estabelecimento do banco de dados", r.SemEstabelecimento);
  if (r.NaoImportados > 0)
    line += ", " + Plural(r.NaoImportados, "não importado", "não importados") + " (veja os avisos)";
  if (r.Eventos > 0) line += ", " + Plural(r.Eventos, "evento", "eventos");
  return line;
}

// "livro-icms: [####    ] arquivo 1.234 de 100.000" on a terminal, redrawn ten times a second.
class XmlProgress {
 public:
  // Nothing is drawn unless `err` is a terminal, so redirected output gets no control sequences.
  XmlProgress(std::FILE* err, bool show) : err_(err), show_(show && isatty(fileno(err)) != 0) {}
  XmlProgress(const XmlProgress&) = delete;
  XmlProgress& operator=(const XmlProgress&) = delete;
  // Ends a drawn line when an exception leaves the run, so that the error message starts on a line
  // of its own.
  ~XmlProgress() { Finish(); }
  void Show(std::size_t done, std::size_t total) {
    if (!show_ || total == 0) return;
    const auto now = std::chrono::steady_clock::now();
    // The first call and the one that reaches the total are drawn whatever the time; those between
    // wait until 100 ms have passed since the last drawing.
    if (shown_ && done < total && now - last_ < std::chrono::milliseconds(100)) return;
    last_ = now;
    const std::string what = fmt::format("arquivo {} de {}", Thousands(done), Thousands(total));
    // The carriage return goes back to the start of the line, and the escape sequence erases what
    // a longer earlier text left behind.
    std::fprintf(err_, "\r%s\x1b[K",
                 FitProgressLine(static_cast<double>(done) / static_cast<double>(total), what,
                                 TerminalColumns(fileno(err_)))
                     .c_str());
    std::fflush(err_);
    shown_ = true;
  }
  // Clearing `shown_` makes a second call harmless: the explicit call and the destructor together
  // write one line break.
  void Finish() {
    if (shown_) std::fputc('\n', err_);
    shown_ = false;
  }

 private:
  static std::string Thousands(std::size_t n) {
    std::string digits = std::to_string(n);
    std::string out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
      // A dot goes before a digit when the digits left are a multiple of three: in "1234" that
      // holds at index 1, giving "1.234". The test i > 0 prevents a leading dot in "100".
      if (i > 0 && (digits.size() - i) % 3 == 0) out += '.';
      out += digits[i];
    }
    return out;
  }
  std::FILE* err_;
  bool show_;
  bool shown_ = false;
  std::chrono::steady_clock::time_point last_{};
};

}  // namespace

livro::Command SetupImportXmlCommand(CLI::App& app, livro::UiFlags& flags) {
  // Shared with the lambda, which runs after this function has returned.
  auto o = std::make_shared<ImportXmlOptions>();
  CLI::App* cmd = app.add_subcommand(
      "import-xml", "importa arquivos XML de NF-e, NFC-e, CT-e e CF-e (pastas e .zip também)");
  cmd->add_option("--db", o->database,
                  "arquivo SQLite existente, URI postgresql://usuario@servidor/banco ou texto de "
                  "conexão \"host=... dbname=...\"")
      ->required();
  cmd->add_option("--establishment", o->establishments,
                  "só os documentos deste estabelecimento (EMP:EST; repetível)")
      ->allow_extra_args(false);
  cmd->add_option("--reduction-column", o->reductionColumn,
                  "coluna da redução da base: isentas (padrão) ou outras")
      ->check(CLI::IsMember({"isentas", "outras"}));
  cmd->add_option("CAMINHO", o->paths, "arquivos .xml, pastas (com as subpastas) e arquivos .zip")
      ->required();
  AddUiFlags(*cmd, flags);
  return {cmd, [o, &flags] { return RunImportXml(*o, flags); }};
}

// The inputs are resolved before the database is opened. Reading, finishing and the error check
// all happen inside one transaction, and the reports wait until it has committed.
int RunImportXml(const ImportXmlOptions& options, const livro::UiFlags& flags) {
  std::unique_ptr<livro::dfe::XmlInputs> inputs;
  try {
    inputs = std::make_unique<livro::dfe::XmlInputs>(options.paths);
  } catch (const Exception& e) {
    // A failure while collecting the inputs is treated as bad usage, so it ends with the usage
    // status instead of that of a failed run.
    throw UsageError(e.Message());
  }
  const livro::EfdReferenceTables tables =
      livro::EfdReferenceTables::Load(DataTablesDirectory().string());
  livro::Database db = OpenDfeDatabase(options.database);
  livro::dfe::DfeStore::PrepareConnection(db);

  livro::dfe::XmlImportSettings settings;
  settings.Only = Chosen(db, options.establishments);
  settings.Reducao = options.reductionColumn == "outras" ? livro::ReductionColumn::Outras
                                                         : livro::ReductionColumn::Isentas;
  // Lines are collected and printed after the commit, so a refused import lists nothing and the
  // progress line is not broken up.
  std::vector<std::string> listing;
  if (flags.Verbose)
    settings.Listing = [&listing](const std::string& line) { listing.push_back(line); };

  livro::dfe::ImportMessages messages;
  XmlProgress progress(stderr, !flags.Quiet);
  XmlImportResult result;
  {
    livro::DatabaseTransaction transaction(db);
    XmlImporter importer(db, tables, settings, messages);
    const std::size_t total = inputs->Count();
    std::size_t done = 0;
    try {
      inputs->Visit([&](const std::string& name, std::string_view bytes) {
        importer.ImportXml(name, bytes);
        progress.Show(++done, total);
      });
    } catch (const livro::dfe::XmlError& e) {
      // The exception ends the visit, leaving later inputs unread. Recording it as an error makes
      // the check below refuse the import, so the part already read is not committed.
      messages.Error(e.what());
    }
    // Closes the progress line before warnings are written to the same stream.
    progress.Finish();
    // Called before the errors are counted and before Commit, so an error reported while finishing
    // also refuses the import.
    result = importer.Finish();
    if (messages.ErrorCount() > 0) {
      // Printed before the throw, which skips the warnings written after a successful commit.
      if (!flags.Quiet) PrintLines(messages.WarningLines());
      std::string text = "importação recusada; o banco de dados não foi alterado";
      for (const std::string& line : messages.ErrorLines()) text += "\n" + line;
      throw AppError(kExitRunFailed, text);
    }
    transaction.Commit();
  }
  if (!flags.Quiet) PrintLines(messages.WarningLines());
  // The listing, month, assessment and total lines go to standard output, separate from the
  // warnings on standard error.
  for (const std::string& line : listing) std::printf("%s\n", line.c_str());
  for (const livro::dfe::MonthTally& m : result.Meses)
    std::printf("%s\n", livro::dfe::MonthTallyLine(m).c_str());
  for (const auto& [period, name] : result.Apuracoes)
    std::printf("%s\n", livro::AssessedPeriodLine(period, name).c_str());
  std::printf("%s\n", RunLine(result).c_str());
  return kExitPrinted;
}
