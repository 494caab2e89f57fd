// Declaring the report parameters and applying the command-line options to them.
#include "app/report_parameters.h"

#include <utility>

#include "app/app_error.h"
#include "host/base/strings.h"

namespace {

struct ParameterDefinition {
  const char* name;
  const char* value;
  bool enabled;
};

// Parameters the print run reads, then those the layouts print (filled by the module).
constexpr ParameterDefinition kParameters[] = {
    {"pDataInicial", "", true},     {"pDataFinal", "", true},
    {"ReportFor", "1", true},       {"pEstado", "RS", true},
    {"pImprimirTermos", "0", true}, {"pAtualizarControleLivro", "0", true},
    {"pAssinCont", "0", false},     {"pCodigoCont", "", false},
    {"pAssinSocio", "0", false},    {"pDataEncExercSocial", "", false},
    {"pNomeEstab", "", true},       {"pInscrFed", "", true},
    {"pInscrEstad", "", true},      {"pDataPeriodoIni", "", true},
    {"pDataPeriodoFim", "", true},  {"pNumLivro", "", true},
    {"pNumFolha", "", true},        {"pTipoMovimento", "", true},
    {"pTipoOp", "", true},          {"pTipoImposto", "", true},
    {"pContaCtb", "", true},        {"pCodigoCFOP", "", true},
    {"pDescrCFOP", "", true},       {"pValorContabil", "", true},
    {"pBaseCalculo", "", true},     {"pValorImposto", "", true},
    {"pIsentas", "", true},         {"pOutras", "", true},
    {"pTipoResumo", "", true},      {"pTexto", "", true},
    {"pValor", "", true},           {"pValor1", "", true},
    {"pValor2", "", true},
};

/// Parameters the run reads as dates: given as dd/mm/yyyy or yyyy-mm-dd, like --from and --to.
bool IsDateParameter(const std::string& name) {
  for (const char* date : {"pDataInicial", "pDataFinal", "pDataEncExercSocial"}) {
    if (SameText(name, date)) return true;
  }
  return false;
}

class FormApplier {
 public:
  FormApplier(TkpqPowerParam& params, TkrwBaseDll& form) : params_(params), form_(form) {}

  void Set(const std::string& option, const std::string& name, const std::string& value) {
    TkpqParamItem* item = params_.FindParam(name);
    if (item == nullptr) throw UsageError(option + ": there is no report parameter " + name);
    if (!item->Editor().Enabled()) {
      notes_.push_back(option + " ignored: the parameter " + item->Name() +
                       " is disabled in the parameter form (" + Needs(item->Name()) + ")");
      return;
    }
    item->SetValue(value);
    form_.DoParamChange(nullptr, *item);
  }

  std::vector<std::string> TakeNotes() { return std::move(notes_); }

 private:
  static std::string Needs(const std::string& name) {
    if (name == "pCodigoCont") return "it needs --terms and --accountant-signs";
    return "it needs --terms";
  }

  TkpqPowerParam& params_;
  TkrwBaseDll& form_;
  std::vector<std::string> notes_;
};

}  // namespace

void DeclareReportParameters(TkpqPowerParam& params) {
  for (const ParameterDefinition& def : kParameters) {
    TkpqParamItem& item = params.Add(def.name);
    item.SetValue(def.value);
    item.Editor().SetEnabled(def.enabled);
  }
}

std::vector<std::string> ApplyOptions(const PrintOptions& options, TkLayoutMode mode,
                                      TkpqPowerParam& params, TkrwBaseDll& form) {
  FormApplier applier(params, form);
  applier.Set("--from", "pDataInicial", NormalizeDateOption("--from", options.from));
  applier.Set("--to", "pDataFinal", NormalizeDateOption("--to", options.to));
  applier.Set("--layout", "ReportFor", mode == TkLayoutMode::Graphic ? "1" : "2");
  applier.Set("--state", "pEstado", options.state);
  if (options.terms) applier.Set("--terms", "pImprimirTermos", "1");
  if (options.updateNumbering) applier.Set("--update-numbering", "pAtualizarControleLivro", "1");
  if (options.accountantSigns) applier.Set("--accountant-signs", "pAssinCont", "1");
  if (options.accountantCode)
    applier.Set("--accountant-code", "pCodigoCont", *options.accountantCode);
  if (options.partnerSigns) applier.Set("--partner-signs", "pAssinSocio", "1");
  if (options.fiscalYearEnd) {
    applier.Set("--fiscal-year-end", "pDataEncExercSocial",
                NormalizeDateOption("--fiscal-year-end", *options.fiscalYearEnd));
  }
  for (const std::string& assignment : options.params) {
    const auto eq = assignment.find('=');
    if (eq == std::string::npos || eq == 0) {
      throw UsageError("--param: '" + assignment + "' is not NAME=VALUE");
    }
    const std::string name = assignment.substr(0, eq);
    const std::string option = "--param " + name;
    std::string value = assignment.substr(eq + 1);
    if (IsDateParameter(name)) value = NormalizeDateOption(option, value);
    applier.Set(option, name, value);
  }
  return applier.TakeNotes();
}
