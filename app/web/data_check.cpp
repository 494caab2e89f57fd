// Running the print's own check and wording its findings as the command line does.
#include "app/web/data_check.h"

#include <optional>
#include <string>

#include "app/check_command.h"
#include "app/check_messages.h"
#include "app/server_database.h"
#include "host/db/database.h"
#include "host/fiscal/check/check_finding.h"

// Opens the database, runs the print's check in the scope of `options` and turns each report group
// into lines for the page. The counts and the verdict come from the whole report, the texts from
// its groups one by one. When CheckPrintScope gives no report, the answer has no findings and does
// not stop the print.
nlohmann::json CheckForPrint(const PrintOptions& options) {
  livro::Database db = OpenDbOption(options.database.value_or(""));
  const std::optional<livro::CheckReport> report = CheckPrintScope(db, options);
  if (!report) {
    return {{"findings", nlohmann::json::array()},
            {"errorCount", 0},
            {"warningCount", 0},
            {"stopsPrint", false},
            {"summary", "A impressão não verifica este banco de dados."}};
  }
  nlohmann::json findings = nlohmann::json::array();
  for (const livro::CheckGroup& group : report->Groups) {
    const char* severity = SeverityOf(group.Kind) == livro::CheckSeverity::Error ? "erro" : "aviso";
    // DescribeReport words a whole report, so each group goes into a report of its own; that way
    // its lines can be tied to the group's severity.
    livro::CheckReport one;
    one.Groups.push_back(group);
    for (const std::string& line : DescribeReport(one)) {
      findings.push_back({{"severity", severity}, {"text", line}});
    }
  }
  const bool stops = report->HasErrors();
  return {{"findings", findings},
          {"errorCount", report->Count(livro::CheckSeverity::Error)},
          {"warningCount", report->Count(livro::CheckSeverity::Warning)},
          {"stopsPrint", stops},
          {"summary",
           "Verificação do banco de dados: " + DescribeCounts(*report) + "." +
               (stops ? " A impressão seria recusada até que os erros sejam corrigidos." : "")}};
}
