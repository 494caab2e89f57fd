// assess: the assessment of months computed from their entries, for the periods no EFD file
// assessed; due-day: the company's due day of the ICMS computed so.
#include <fmt/format.h>

#include <cstdio>
#include <map>
#include <memory>
#include <optional>

#include "app/app_error.h"
#include "app/command.h"
#include "app/dfe_database.h"
#include "app/establishment_list.h"
#include "app/options.h"
#include "host/db/transaction.h"
#include "host/fiscal/document_assessment.h"

namespace {

// What the command line gave, bound by SetupAssessCommand. The dates stay text until RunAssess
// normalizes them, and an empty establishment list stands for those with documents.
struct AssessOptions {
  std::string database;
  std::vector<std::string> establishments;
  std::string from;
  std::string to;
};

struct DueDayOptions {
  std::string database;
  int company = 0;
  // Unset when the day is left out; RunDueDay then shows the stored day and writes nothing.
  std::optional<int> day;
};

struct Target {
  int Empresa;
  int Estab;
  std::string Nome;
};

// With no choice the list comes from the database, ordered by codes. Otherwise it follows the
// command line's order, a repeated choice giving a repeated target, and the first establishment
// not in ESTAB raises UsageError before anything is assessed.
std::vector<Target> Targets(livro::Database& db, const std::vector<std::string>& chosen) {
  std::vector<Target> out;
  if (chosen.empty()) {
    // Every establishment with documents.
    for (const auto& row :
         StoredRows(db,
                    "select E.CODIGOEMPRESA, E.CODIGOESTAB, E.NOMEESTAB from ESTAB E where exists "
                    "(select 1 from DOCFISCAL D where D.CODIGOEMPRESA = E.CODIGOEMPRESA and "
                    "D.CODIGOESTAB = E.CODIGOESTAB) order by E.CODIGOEMPRESA, E.CODIGOESTAB",
                    {}))
      out.push_back({static_cast<int>(row[0].AsInteger()), static_cast<int>(row[1].AsInteger()),
                     row[2].AsString()});
    return out;
  }
  for (const std::string& text : chosen) {
    const auto key = ParseEstablishmentChoice(text);
    const auto rows = StoredRows(db,
                                 "select NOMEESTAB from ESTAB where CODIGOEMPRESA = :Empresa and "
                                 "CODIGOESTAB = :Estab",
                                 {key.first, key.second});
    if (rows.empty()) throw UsageError("--establishment", text, "estabelecimento não cadastrado");
    out.push_back({key.first, key.second, rows[0][0].AsString()});
  }
  return out;
}

// Works on whole months: the days of --from and --to merely pick the first and last month, so
// 15/03 to 20/03 assesses all of March.
int RunAssess(const AssessOptions& o) {
  const TDateTime from = StrToDateDef(NormalizeDateOption("--from", o.from), 0);
  const TDateTime to = StrToDateDef(NormalizeDateOption("--to", o.to), 0);
  // Equal dates pass and give one month.
  if (to < from) throw UsageError("--to", "a data final é anterior à inicial");
  livro::Database db = OpenDfeDatabase(o.database);
  const std::vector<Target> targets = Targets(db, o.establishments);
  std::vector<TDateTime> months;
  // Lists the first day of each month the range touches: 15/11/2023 to 10/02/2024 gives 01/11,
  // 01/12, 01/01 and 01/02. Starting from day 1 keeps a late --from day from skipping the last
  // month, and December has to step the year because there is no month 13 to encode.
  for (TDateTime d = EncodeDate(YearOf(from), MonthOf(from), 1); d <= to;
       d = MonthOf(d) == 12 ? EncodeDate(YearOf(d) + 1, 1, 1)
                            : EncodeDate(YearOf(d), MonthOf(d) + 1, 1))
    months.push_back(d);
  // Lines are gathered here and printed after the commit, so a failure halfway prints no
  // assessment that was not committed.
  std::vector<std::string> lines;
  {
    // One transaction covers all the targets: an exception for one of them leaves the block before
    // Commit is reached for the others too.
    livro::DatabaseTransaction t(db);
    for (const Target& target : targets)
      for (const livro::AssessedPeriod& p :
           livro::AssessFromEntries(db, target.Empresa, target.Estab, months))
        lines.push_back(livro::AssessedPeriodLine(p, target.Nome));
    t.Commit();
  }
  // Reached with an empty list just when no --establishment was given, since each chosen one
  // either becomes a target or raises an error.
  if (targets.empty()) std::printf("nenhum estabelecimento com documentos importados\n");
  for (const std::string& line : lines) std::printf("%s\n", line.c_str());
  return kExitPrinted;
}

// Shows the due day, after storing it when one was given. The company is checked first in both
// cases.
int RunDueDay(const DueDayOptions& o) {
  livro::Database db = OpenDfeDatabase(o.database);
  RequireCompany(db, o.company);
  if (o.day) {
    // The range is checked before the transaction opens, so 0 or 32 ends the command with nothing
    // written.
    if (*o.day < 1 || *o.day > 31) throw UsageError("o dia de vencimento vai de 1 a 31");
    livro::DatabaseTransaction t(db);
    livro::SetDueDay(db, o.company, *o.day);
    t.Commit();
  }
  // The day is read back from the database rather than taken from the option, so showing and
  // storing end in the same line.
  std::printf("empresa %d: ICMS apurado pelos documentos vence no dia %d do mês seguinte\n",
              o.company, livro::DueDay(db, o.company));
  return kExitPrinted;
}

}  // namespace

// The parser writes into the options after this function has returned, so they live in a
// shared_ptr that the returned callback holds; locals would leave the bound references dangling.
livro::Command SetupAssessCommand(CLI::App& app) {
  auto o = std::make_shared<AssessOptions>();
  CLI::App* cmd = app.add_subcommand(
      "assess", "calcula a apuração dos meses pelos lançamentos (períodos sem apuração da EFD)");
  cmd->add_option("--db", o->database, "arquivo SQLite ou servidor PostgreSQL")->required();
  cmd->add_option("--establishment", o->establishments,
                  "EMP:EST (repetível; padrão: os que têm documentos importados)");
  cmd->add_option("--from", o->from, "primeiro dia (dd/mm/aaaa)")->required();
  cmd->add_option("--to", o->to, "último dia (dd/mm/aaaa)")->required();
  return {cmd, [o] { return RunAssess(*o); }};
}

livro::Command SetupDueDayCommand(CLI::App& app) {
  auto o = std::make_shared<DueDayOptions>();
  CLI::App* cmd = app.add_subcommand(
      "due-day", "mostra ou grava o dia de vencimento do ICMS apurado pelos documentos");
  cmd->add_option("--db", o->database, "arquivo SQLite ou servidor PostgreSQL")->required();
  cmd->add_option("--company", o->company, "código da empresa")->required();
  // A name without dashes makes this a positional argument, and without required() it may be left
  // out.
  cmd->add_option("DIA", o->day, "dia do mês seguinte (1 a 31); sem ele, mostra o gravado");
  return {cmd, [o] { return RunDueDay(*o); }};
}
