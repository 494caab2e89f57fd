// Running the module's parameter form on the page's choices.
#include "app/web/form_state.h"

#include <memory>
#include <optional>
#include <set>
#include <utility>

#include "app/app_error.h"
#include "app/job/print_job.h"
#include "app/options.h"
#include "app/print_command.h"
#include "app/report_parameters.h"
#include "app/web/database_lists.h"
#include "app/web/print_choices.h"
#include "host/engine/report.h"

namespace {

using nlohmann::json;

// Turns the page's choices into print options, applies them to a fresh report and its form, and
// reports which editors the form leaves enabled. A field that fails is noted in the errors and
// replaced by a harmless value, then the whole pass runs again, so one answer can hold several
// errors. kEditors ties the page's field names to the report parameters, and SetAside uses the
// same field names, so these must agree.
struct Editor {
  const char* field;
  const char* param;
};

// The page's editors and the report parameter each one edits.
constexpr Editor kEditors[] = {
    {"from", "pDataInicial"},
    {"to", "pDataFinal"},
    {"layout", "ReportFor"},
    {"terms", "pImprimirTermos"},
    {"updateNumbering", "pAtualizarControleLivro"},
    {"accountantSigns", "pAssinCont"},
    {"accountantCode", "pCodigoCont"},
    {"partnerSigns", "pAssinSocio"},
    {"fiscalYearEnd", "pDataEncExercSocial"},
};

// Bounds the passes of FormState: attempts 0 to 16 may run, and a usage error on attempt 16 is
// raised to the caller.
constexpr int kMaxRetries = 16;
// Stands in for a blank or wrong date, so that validation can go on to the other fields.
constexpr const char* kSomeDate = "01/01/2000";

// Why an editor the form disabled is disabled, in the words of the page.
std::string Reason(const std::string& param, TkpqPowerParam& params) {
  const TkpqParamItem* terms = params.FindParam("pImprimirTermos");
  // With the terms printed ("1"), the accountant's code can only be waiting for the accountant's
  // signature. Otherwise the terms themselves are the reason given.
  if (param == "pCodigoCont" && terms != nullptr && terms->Value() == "1") {
    return "Disponível quando o contador assina os termos.";
  }
  return "Disponível quando os termos de abertura e de encerramento são impressos.";
}

// Takes a wrong field out of the way so that the others can still be applied.
void SetAside(const std::string& field, PrintOptions& o) {
  if (field == "from") o.from = kSomeDate;
  if (field == "to") o.to = kSomeDate;
  if (field == "fiscalYearEnd") o.fiscalYearEnd.reset();
  if (field == "accountantCode") o.accountantCode = "0";
  if (field == "layout") {
    // Layout and output are replaced together, so that the output name fits the substitute layout.
    o.layout = "graphic";
    o.output = "livro.pdf";
  }
  if (field == "establishments") o.establishments.clear();
}

// The chosen establishments that are not in the database.
std::string UnknownEstablishments(const std::vector<std::string>& chosen,
                                  const std::string& database) {
  // With nothing chosen, the database is not read at all.
  if (chosen.empty()) return "";
  std::set<std::string> known;
  for (const json& e : ListEstablishments(database)) known.insert(e["code"].get<std::string>());
  std::string unknown;
  for (const std::string& code : chosen) {
    if (known.count(code) == 0) unknown += (unknown.empty() ? "" : ", ") + code;
  }
  return unknown.empty() ? "" : "não estão no banco de dados: " + unknown;
}

bool IsBlank(const std::string& text) {
  return text.find_first_not_of(" \t") == std::string::npos;
}

}  // namespace

// `forRun` decides about blank dates: for a run they are errors, otherwise they are quietly
// replaced and the state is still worked out.
json FormState(const json& choices, const std::string& database,
               const TkrwBaseDllClass& reportClass, bool forRun) {
  FieldErrors errors;
  PrintOptions options = OptionsFromChoices(choices, database, errors);
  std::vector<std::string> blank;
  // A date that already has an error is skipped here, so its message is not overwritten by the one
  // for a blank date.
  if (errors.count("from") == 0 && IsBlank(options.from)) blank.push_back("from");
  if (errors.count("to") == 0 && IsBlank(options.to)) blank.push_back("to");
  for (const std::string& field : blank) {
    if (forRun) errors[field] = field == "from" ? "informe a data inicial" : "informe a data final";
    SetAside(field, options);
  }
  if (errors.count("establishments") == 0) {
    const std::string unknown = UnknownEstablishments(options.establishments, database);
    if (!unknown.empty()) errors["establishments"] = unknown;
  }
  // Fields already known to be wrong are neutralised before the first attempt, which would
  // otherwise fail on them again.
  for (const auto& entry : errors) SetAside(entry.first, options);

  for (int attempt = 0;; ++attempt) {
    try {
      const livro::PrintJob job = livro::ValidatePrintJob(options);
      // Report and form are built anew on each attempt, so nothing half applied by a failed one
      // carries over.
      TkrwReport report(livro::pqLayout::LoadFile(LayoutFile(job.Layout)));
      DeclareReportParameters(report.GetParams());
      std::unique_ptr<TkrwBaseDll> form = reportClass.Create(report);
      std::vector<std::string> notes = ApplyOptions(job, report.GetParams(), *form);
      for (std::string& note : notes) note = PageWords(note);

      json state = {{"editors", json::object()}, {"errors", errors}, {"notes", notes}};
      for (const Editor& e : kEditors) {
        const TkpqParamItem* item = report.GetParams().FindParam(e.param);
        // A parameter the report does not have is shown as disabled, like one the form switched
        // off.
        const bool enabled = item != nullptr && item->Editor().Enabled();
        json editor = {{"param", e.param}, {"enabled", enabled}};
        if (!enabled) editor["reason"] = Reason(e.param, report.GetParams());
        state["editors"][e.field] = std::move(editor);
      }
      return state;
    } catch (const UsageError& e) {
      auto [field, message] = FieldOfUsageError(e);
      // Gives up when the error names no field or names one that already has an error: setting
      // that field aside again would change nothing. A new field is noted, set aside and the loop
      // repeats.
      if (attempt >= kMaxRetries || field.empty() || errors.count(field) != 0) throw;
      errors[field] = message;
      SetAside(field, options);
    }
  }
}
