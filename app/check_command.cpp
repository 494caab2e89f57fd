// The check command and the print's check: scope from the options, findings worded and printed.
#include "app/check_command.h"

#include <memory>
#include <set>

#include "app/app_error.h"
#include "app/check_messages.h"
#include "app/command.h"
#include "app/establishment_list.h"
#include "app/report_parameters.h"
#include "app/sample_database.h"
#include "app/server_database.h"
#include "host/base/date_time.h"
#include "host/base/run_context.h"
#include "host/base/strings.h"
#include "host/fiscal/check/database_check.h"

namespace {

// Turns command options into a check scope, runs the database check over it and prints the
// findings, both for the check command and for a print. The two paths meet in ScopeOf, which drops
// repeated establishments and parses the dates; a print first applies its --param assignments
// through ScopeOptionsOf. RunCheck refuses an inverted range before it opens a database and writes
// to standard output, while RefusePrint writes to the stream it is given.
TDateTime DateOption(const std::string& option, const std::string& text) {
  return StrToDateDef(NormalizeDateOption(option, text), 0);
}

livro::CheckScope ScopeOf(const std::vector<std::string>& establishments,
                          const std::optional<std::string>& from,
                          const std::optional<std::string>& to, const std::string& state) {
  livro::CheckScope scope;
  std::set<std::pair<int, int>> seen;
  for (const std::string& text : establishments) {
    const std::pair<int, int> codes = ParseEstablishmentChoice(text);
    // The set only detects repeats; the vector keeps the order of first mention, so 1:2, 1:3, 1:2
    // gives 1:2, 1:3.
    if (seen.insert(codes).second) scope.Establishments.push_back(codes);
  }
  // A bound that was not given stays unset instead of becoming date 0, which IsInverted relies on.
  if (from) scope.From = DateOption("--from", *from);
  if (to) scope.To = DateOption("--to", *to);
  scope.State = state;
  return scope;
}

// Needs both bounds, so an open range is never inverted. Equal dates pass as a range of one day.
bool IsInverted(const livro::CheckScope& scope) {
  return scope.From && scope.To && *scope.From > *scope.To;
}

livro::Database OpenCheckedDatabase(const CheckOptions& options) {
  if (!options.database) return OpenSampleDatabase();
  return OpenDbOption(*options.database);
}

// The range and the state a print reads: its options, then the --param assignments of the same
// parameters, in order, as the print applies them (the last one counts).
struct PrintScopeOptions {
  std::optional<std::string> from;
  std::optional<std::string> to;
  std::string state;
};

PrintScopeOptions ScopeOptionsOf(const PrintOptions& options) {
  PrintScopeOptions scope{options.from, options.to, options.state};
  // Later assignments overwrite earlier ones and the options themselves: --from 01/01/2020
  // followed by --param pDataInicial=01/02/2020 starts the scope in February. Other parameter
  // names do not affect the scope.
  for (const auto& [name, value] : ParamAssignments(options)) {
    if (SameText(name, "pDataInicial")) {
      // ScopeOf sends this text through NormalizeDateOption again, so that function must accept
      // its own output.
      scope.from = NormalizeDateOption("--param " + name, value);
    } else if (SameText(name, "pDataFinal")) {
      scope.to = NormalizeDateOption("--param " + name, value);
    } else if (SameText(name, "pEstado")) {
      scope.state = value;
    }
  }
  return scope;
}

// A run context of its own whose default connection is `db`, bound while it lasts.
class DefaultConnection {
 public:
  explicit DefaultConnection(livro::Database& db) : bound_(context_) {
    // The address of the caller's database is handed over, so the database must outlive this
    // object.
    kDMSQLDataSet().SetDatabase(&db);
  }
  DefaultConnection(const DefaultConnection&) = delete;
  DefaultConnection& operator=(const DefaultConnection&) = delete;

 private:
  // Declared before bound_, which is built from it; the reverse order of destruction unbinds the
  // context before it goes away.
  livro::RunContext context_;
  const livro::RunContextScope bound_;
};

void PrintLines(const livro::CheckReport& report, bool errorsOnly, const char* prefix,
                std::FILE* to) {
  livro::CheckReport shown;
  for (const livro::CheckGroup& group : report.Groups) {
    // Severity depends on the kind alone, so a group is kept or dropped whole, along with its
    // total for the "… e mais" line.
    if (!errorsOnly || SeverityOf(group.Kind) == livro::CheckSeverity::Error)
      shown.Groups.push_back(group);
  }
  for (const std::string& line : DescribeReport(shown)) {
    // The line is an argument, not the format, because stored values in it may contain a percent
    // sign.
    std::fprintf(to, "%s%s\n", prefix, line.c_str());
  }
}

constexpr const char* kExamples = R"(
Exemplos:
  # tudo o que a impressão de 2020 leria
  livro-icms check --db empresa.db --from 01/01/2020 --to 31/12/2020
  # um estabelecimento, todos os períodos
  livro-icms check --db empresa.db --establishment 1:2)";

void AddOptions(CLI::App& check, CheckOptions& o) {
  check
      .add_option("--db", o.database,
                  "banco de dados: arquivo SQLite ou URI/texto de conexão PostgreSQL (padrão: o "
                  "banco de exemplo embutido)")
      ->type_name("BANCO");
  check
      .add_option("--establishment", o.establishments,
                  "estabelecimento a verificar, códigos da empresa e do estabelecimento "
                  "(repetível; padrão: todos)")
      ->type_name("EMP:EST");
  check
      .add_option("--from", o.from,
                  "primeiro dia do intervalo: os períodos que começam nele (dd/mm/aaaa ou "
                  "aaaa-mm-dd; padrão: todos)")
      ->type_name("DATA");
  check.add_option("--to", o.to, "último dia do intervalo (dd/mm/aaaa ou aaaa-mm-dd)")
      ->type_name("DATA");
  check.add_option("--state", o.state, "a UF do livro (padrão: RS)")->type_name("UF");
}

}  // namespace

int RunCheck(const CheckOptions& options) {
  const livro::CheckScope scope =
      ScopeOf(options.establishments, options.from, options.to, options.state);
  // Tested before the database is opened, so a usage mistake costs no connection.
  if (IsInverted(scope))
    throw UsageError("--from", "a data inicial é posterior à data final (--to)");
  livro::Database db = OpenCheckedDatabase(options);
  const livro::CheckReport report = RunDatabaseCheck(db, scope);
  // Without ESTAB the establishments cannot be looked up, and the report already carries the
  // missing table as a finding.
  if (!options.establishments.empty() && !report.IsTableMissing("ESTAB")) {
    const DefaultConnection connection(db);
    // Called for its exception; the result is unused. It runs before any line is printed, so an
    // unknown establishment yields only the usage error.
    BuildEstablishmentList(options.establishments);  // raises UsageError for an unknown one
  }
  PrintLines(report, false, "", stdout);
  std::printf("Verificação do banco de dados: %s.\n", DescribeCounts(report).c_str());
  // Warnings alone leave the status at kExitPrinted.
  return report.HasErrors() ? kExitRunFailed : kExitPrinted;
}

livro::CheckScope PrintCheckScope(const PrintOptions& options) {
  const PrintScopeOptions scope = ScopeOptionsOf(options);
  return ScopeOf(options.establishments, scope.from, scope.to, scope.state);
}

std::optional<livro::CheckReport> CheckPrintScope(livro::Database& db,
                                                  const PrintOptions& options) {
  // An empty result means the check was not run, which differs from a report without findings.
  if (options.noCheck) return std::nullopt;
  return RunDatabaseCheck(db, PrintCheckScope(options));
}

int RefusePrint(const livro::CheckReport& report, bool quiet, std::FILE* err) {
  // Quiet hides the warning lines only; the counts below come from the full report and still
  // mention them.
  PrintLines(report, quiet, "livro-icms: ", err);
  std::fprintf(err,
               "livro-icms: a verificação do banco de dados encontrou %s; nada foi impresso "
               "(corrija o banco de dados; \"livro-icms check\" verifica sem imprimir).\n",
               DescribeCounts(report).c_str());
  return kExitRunFailed;
}

livro::Command SetupCheckCommand(CLI::App& app) {
  auto options = std::make_shared<CheckOptions>();
  CLI::App* cli = app.add_subcommand(
      "check", "verifica o banco de dados para a impressão do livro (sai com 1 se houver erros)");
  AddOptions(*cli, *options);
  cli->footer(kExamples);
  // The copied shared pointer keeps the options, which CLI11 fills by reference, alive until the
  // command runs.
  return {cli, [options] { return RunCheck(*options); }};
}
