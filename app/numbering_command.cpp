// `livro-icms numbering show|reset`: shows the stored books and sheets of an establishment's book,
// deletes them from a period on after confirmation.
#include <fmt/format.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/app_error.h"
#include "app/command.h"
#include "app/establishment_list.h"
#include "app/options.h"
#include "app/server_database.h"
#include "app/stderr_lines.h"
#include "app/terminal_ui.h"
#include "host/base/format_float.h"
#include "host/base/run_context.h"
#include "host/base/strings.h"
#include "host/db/database.h"
#include "host/engine/host_ui.h"
#include "host/fiscal/book_control_store.h"
#include "host/fiscal/book_type.h"

namespace {

// Lists or deletes the numbering stored for one establishment's book. The parser fills one shared
// set of options, and then Show or Reset opens a NumberingScope, which connects the database,
// binds a run context and finds the establishment; the book's key from that scope selects the rows
// a BookControlStore reads or deletes. Show writes its table to stdout, while Reset reports on
// stderr and deletes only after the question is answered with Sim.
struct NumberingOptions {
  std::string database;       // --db
  std::string establishment;  // --establishment EMP:EST
  std::string from;           // --from (reset)
  bool yes = false;           // --yes (reset)
};

constexpr int kTipoLivro = livro::kTipoLivroApuracaoIcms;
constexpr const char* kPerguntaApagar =
    "Deseja realmente apagar a numeração gravada desses períodos?";
constexpr const char* kCancelada = "A operação foi cancelada pelo usuário.";
constexpr const char* kNaoConfirmada = "Nada foi apagado: a operação não foi confirmada.";

// Pads to four digits: 7 gives 0007, and 12345 keeps its five.
std::string Numero(int n) {
  return FormatFloat("0000", n);
}

std::string SimNao(bool b) {
  return b ? "sim" : "não";
}

std::string Periodo(const livro::BookPeriod& p) {
  return DateToStr(p.DataInicial) + " a " + DateToStr(p.DataFinal);
}

std::string Folhas(const livro::BookPeriod& p) {
  return "livro " + Numero(p.Inicio.Livro) + ", folha " + Numero(p.Inicio.Folha) + " a livro " +
         Numero(p.Fim.Livro) + ", folha " + Numero(p.Fim.Folha);
}

/// The database, a run context of the command's own with its default connection on it (bound
/// while the scope lasts), and the chosen establishment's book.
class NumberingScope {
 public:
  // The context is bound before the default connection is set, so the connection lands on this
  // command's context. The establishment list is given no database of its own and therefore comes
  // after both.
  explicit NumberingScope(const NumberingOptions& o) : db_(Open(o.database)), bound_(context_) {
    kDMSQLDataSet().SetDatabase(&db_);
    const auto list = BuildEstablishmentList({o.establishment});
    list->First();
    // The key takes its codes from the list's first row, not from the option's text.
    key_ = {list->FieldByName("CodigoEmpresa").AsInteger(),
            list->FieldByName("CodigoEstab").AsInteger(), kTipoLivro};
    nome_ = list->FieldByName("NomeEstab").AsString();
  }
  // The connection holds the address of db_, which a copy would not carry over.
  NumberingScope(const NumberingScope&) = delete;
  NumberingScope& operator=(const NumberingScope&) = delete;

  livro::Database& Db() { return db_; }
  const livro::BookScopeKey& Key() const { return key_; }
  std::string Title() const {
    return "Estabelecimento " + IntToStr(key_.CodigoEmpresa) + ":" + IntToStr(key_.CodigoEstab) +
           " - " + nome_;
  }

 private:
  static livro::Database Open(const std::string& target) { return OpenDbOption(target); }

  // The order of these members matters: bound_ needs a constructed context_, and destruction in
  // reverse ends the binding first, then the context, and closes the database last.
  livro::Database db_;
  livro::RunContext context_;
  const livro::RunContextScope bound_;
  livro::BookScopeKey key_;
  std::string nome_;
};

/// One line of the table of stored periods, in columns (widths counted in characters).
void PrintRow(const std::vector<std::string>& cells) {
  constexpr int kLarguraPeriodo = 25;
  constexpr int kLargura = 14;
  std::string line;
  // Padding counts characters, not bytes, because Período has 7 characters in 8 bytes and printf's
  // own width would misalign it. A period such as 01/01/2024 a 31/01/2024 takes 23 of its 25
  // columns and gets 2 spaces; a cell too wide still gets one, and the last cell gets none.
  for (std::size_t i = 0; i < cells.size(); ++i) {
    line += cells[i];
    if (i + 1 == cells.size()) break;
    const int width = i == 0 ? kLarguraPeriodo : kLargura;
    line += std::string(static_cast<std::size_t>(std::max(1, width - Utf8Length(cells[i]))), ' ');
  }
  std::printf("%s\n", line.c_str());
}

void PrintSettings(std::FILE* out, const std::optional<livro::BookSettings>& settings) {
  if (!settings) {
    std::fprintf(out,
                 "Não há implantação da numeração para este livro: valem os valores padrão "
                 "(livro 0001, folha 0001, %d folhas por livro).\n",
                 livro::BookSettings::kFolhaFinalPadrao);
    return;
  }
  const livro::BookSettings& s = *settings;
  // A FolhaFinal of zero or less means that the book has no last sheet.
  std::fprintf(out,
               "Implantação: livro inicial %s, folha inicial %s, folha final %s, texto \"%s\", "
               "todas as páginas numeradas: %s, frente e verso: %s, meses de novo livro: %s.\n",
               Numero(s.LivroInicial).c_str(), Numero(s.FolhaInicial).c_str(),
               s.FolhaFinal > 0 ? Numero(s.FolhaFinal).c_str() : "sem limite", s.TextoFolha.c_str(),
               SimNao(s.TodasPaginas).c_str(), SimNao(s.FrenteVerso).c_str(),
               s.Months.Empty() ? "nenhum" : s.Months.Text().c_str());
}

int Show(const NumberingOptions& o) {
  NumberingScope scope(o);
  livro::BookControlStore store(scope.Db());
  std::printf("%s\n", scope.Title().c_str());
  // Printed before the periods are looked at, so the settings show even for a book with nothing
  // stored.
  PrintSettings(stdout, store.Settings(scope.Key()));
  const std::vector<livro::BookPeriod> periods = store.StoredPeriods(scope.Key());
  if (periods.empty()) {
    std::printf("Nenhum período tem numeração gravada.\n");
    return kExitPrinted;
  }
  PrintRow({"Período", "Livro inicial", "Folha inicial", "Livro final", "Folha final", "Termos"});
  for (const livro::BookPeriod& p : periods) {
    PrintRow({Periodo(p), Numero(p.Inicio.Livro), Numero(p.Inicio.Folha), Numero(p.Fim.Livro),
              Numero(p.Fim.Folha), SimNao(p.ComTermos)});
  }
  return kExitPrinted;
}

int Reset(const NumberingOptions& o) {
  // Done before the scope opens the database, so a bad date fails first. The text is then known to
  // be a date, and the 0 below is only a formal fallback.
  const std::string fromText = NormalizeDateOption("--from", o.from);
  const TDateTime from = StrToDateDef(fromText, 0);
  NumberingScope scope(o);
  livro::BookControlStore store(scope.Db());
  std::vector<livro::BookPeriod> apagar;
  for (const livro::BookPeriod& p : store.StoredPeriods(scope.Key())) {
    // Comparing the end of the period takes in the one that contains the date: from 15/03/2024, a
    // period of 01/03 to 31/03 is chosen whole, while one ending on 29/02 stays.
    if (p.DataFinal >= from) apagar.push_back(p);
  }
  WritePrefixedLines(stderr, scope.Title());
  if (apagar.empty()) {
    WritePrefixedLines(stderr,
                       "Nenhum período tem numeração gravada a partir de " + fromText + ".");
    return kExitPrinted;
  }
  WritePrefixedLines(
      stderr, fmt::format("A numeração gravada destes {} períodos será apagada:", apagar.size()));
  for (const livro::BookPeriod& p : apagar) {
    WritePrefixedLines(stderr, "  " + Periodo(p) + ": " + Folhas(p));
  }
  TerminalUI ui(o.yes, stdin, stderr);
  // The answer is the index of the button, so 0 is Sim; any other result leaves the store
  // untouched.
  if (ui.MessageDlg(kPerguntaApagar, mtConfirmation, {"Sim", "Não"}) != 0) {
    WritePrefixedLines(stderr, ui.Unconfirmed() ? kNaoConfirmada : kCancelada);
    return kExitCancelled;
  }
  // The store selects again by the date and does not receive the list shown above, so the count
  // reported is its own. front() is valid because an empty list has already returned.
  const int apagados = store.DeleteFrom(scope.Key(), from);
  WritePrefixedLines(stderr, fmt::format("Apagada a numeração gravada de {} períodos. A próxima "
                                         "impressão com --update-numbering numera de novo a "
                                         "partir de {}.",
                                         apagados, DateToStr(apagar.front().DataInicial)));
  return kExitPrinted;
}

}  // namespace

livro::Command SetupNumberingCommand(CLI::App& app) {
  // Shared ownership keeps the options alive after this function returns: the parser writes into
  // them later, and the Run closure reads them after that.
  auto o = std::make_shared<NumberingOptions>();
  CLI::App* cli = app.add_subcommand(
      "numbering", "mostra ou apaga a numeração gravada do livro de um estabelecimento");
  // Exactly one subcommand is required, which lets the closure below treat anything but show as
  // reset.
  cli->require_subcommand(1);
  CLI::App* show = cli->add_subcommand("show", "os livros e folhas gravados de cada período");
  CLI::App* reset = cli->add_subcommand(
      "reset",
      "apaga a numeração gravada a partir de um período (a próxima impressão numera de novo)");
  // Both subcommands can write to the same fields because only one of them is given in a run.
  for (CLI::App* sub : {show, reset}) {
    sub->group("Comandos");
    sub->get_help_ptr()->group("Opções");
    sub->add_option("--db", o->database,
                    "banco de dados: arquivo SQLite ou URI/texto de conexão PostgreSQL")
        ->type_name("BANCO")
        ->required();
    sub->add_option("--establishment", o->establishment,
                    "o estabelecimento, códigos da empresa e do estabelecimento")
        ->type_name("EMP:EST")
        ->required();
  }
  reset
      ->add_option("--from", o->from,
                   "o período que contém esta data e todos os seguintes (dd/mm/aaaa ou "
                   "aaaa-mm-dd)")
      ->type_name("DATA")
      ->required();
  reset->add_flag("-y,--yes", o->yes, "responde Sim à confirmação");
  return {cli, [o, show] { return show->parsed() ? Show(*o) : Reset(*o); }};
}
