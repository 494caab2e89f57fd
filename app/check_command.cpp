// The check command and the print's check: scope from the options, findings worded and printed.
#include "app/check_command.h"

#include <filesystem>
#include <set>

#include "app/app_error.h"
#include "app/check_messages.h"
#include "app/establishment_list.h"
#include "app/sample_database.h"
#include "host/base/date_time.h"
#include "host/fiscal/check/database_check.h"

namespace {

TDateTime DateOption(const std::string& option, const std::string& text) {
  return StrToDateDef(NormalizeDateOption(option, text), 0);
}

TkCheckScope ScopeOf(const std::vector<std::string>& establishments,
                     const std::optional<std::string>& from, const std::optional<std::string>& to,
                     const std::string& state) {
  TkCheckScope scope;
  std::set<std::pair<int, int>> seen;
  for (const std::string& text : establishments) {
    const std::pair<int, int> codes = ParseEstablishmentChoice(text);
    if (seen.insert(codes).second) scope.Establishments.push_back(codes);
  }
  if (from) scope.From = DateOption("--from", *from);
  if (to) scope.To = DateOption("--to", *to);
  scope.State = state;
  return scope;
}

TkDatabase OpenCheckedDatabase(const CheckOptions& options) {
  if (!options.database) return OpenSampleDatabase();
  if (!std::filesystem::is_regular_file(*options.database)) {
    throw UsageError("--db: não existe o arquivo de banco de dados " + *options.database);
  }
  return TkDatabase::OpenFile(*options.database);
}

void PrintLines(const TkCheckReport& report, std::FILE* to) {
  for (const std::string& line : DescribeReport(report)) std::fprintf(to, "%s\n", line.c_str());
}

}  // namespace

int RunCheck(const CheckOptions& options) {
  const TkCheckScope scope =
      ScopeOf(options.establishments, options.from, options.to, options.state);
  TkDatabase db = OpenCheckedDatabase(options);
  const TkCheckReport report = RunDatabaseCheck(db, scope);
  if (!options.establishments.empty() && !report.IsTableMissing("ESTAB")) {
    TkDMSQLDataSet& sql = kDMSQLDataSet();
    sql.SetDatabase(&db);
    try {
      BuildEstablishmentList(options.establishments);  // raises UsageError for an unknown one
    } catch (...) {
      sql.SetDatabase(nullptr);
      throw;
    }
    sql.SetDatabase(nullptr);
  }
  PrintLines(report, stdout);
  std::printf("Verificação do banco de dados: %s.\n", DescribeCounts(report).c_str());
  return report.HasErrors() ? kExitRunFailed : kExitPrinted;
}

bool CheckBeforePrint(TkDatabase& db, const PrintOptions& options, std::FILE* err) {
  const TkCheckScope scope =
      ScopeOf(options.establishments, options.from, options.to, options.state);
  const TkCheckReport report = RunDatabaseCheck(db, scope);
  PrintLines(report, err);
  if (!report.HasErrors()) return true;
  std::fprintf(err,
               "livro-icms: a verificação do banco de dados encontrou %s; nada foi impresso "
               "(corrija o banco de dados; \"livro-icms check\" verifica sem imprimir).\n",
               DescribeCounts(report).c_str());
  return false;
}
