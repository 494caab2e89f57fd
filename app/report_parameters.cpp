// Declaring the report parameters and applying the command-line options to them.
#include "app/report_parameters.h"

#include <fmt/format.h>

#include <utility>

#include "app/app_error.h"
#include "host/base/strings.h"

namespace {

// Keeps the table of report parameters and carries the command-line options over to it.
// DeclareReportParameters creates the parameters from the table; ApplyOptions then sets them one
// at a time through FormApplier, which tells the form about each change so that it can react
// before the next one. That makes the order of the calls matter: a parameter whose editor is still
// disabled is skipped with a note. ParameterHelp builds its list from the same table, so a new row
// with a meaning shows up in the help by itself.
struct ParameterDefinition {
  const char* name;
  const char* value;
  // Initial state of the editor. A row with false can be set from the command line only after the
  // form has enabled it in response to an earlier change.
  bool enabled;
  const char* meaning;  // for the help of --param; null: filled by the module while printing
};

// Parameters the print run reads, then those the layouts print (filled by the module).
constexpr ParameterDefinition kParameters[] = {
    {"pDataInicial", "", true, "primeiro dia do intervalo, dd/mm/aaaa (--from)"},
    {"pDataFinal", "", true, "último dia do intervalo, dd/mm/aaaa (--to)"},
    {"ReportFor", "1", true, "layout: 1 gráfico, 2 texto (--layout)"},
    {"pEstado", "RS", true, "a UF do livro (--state)"},
    {"pImprimirTermos", "0", true, "1 imprime os termos de abertura e de encerramento (--terms)"},
    {"pAtualizarControleLivro", "0", true, "1 grava a numeração alcançada (--update-numbering)"},
    {"pAssinCont", "0", false, "1 o contador assina os termos (--accountant-signs)"},
    {"pCodigoCont", "", false, "código do contador que assina (--accountant-code)"},
    {"pAssinSocio", "0", false, "1 o sócio responsável assina os termos (--partner-signs)"},
    {"pDataEncExercSocial", "", false, "fim do exercício social, dd/mm/aaaa (--fiscal-year-end)"},
    {"pNomeEstab", "", true, nullptr},
    {"pInscrFed", "", true, nullptr},
    {"pInscrEstad", "", true, nullptr},
    {"pDataPeriodoIni", "", true, nullptr},
    {"pDataPeriodoFim", "", true, nullptr},
    {"pNumLivro", "", true, nullptr},
    {"pNumFolha", "", true, nullptr},
    {"pTipoMovimento", "", true, nullptr},
    {"pTipoOp", "", true, nullptr},
    {"pTipoImposto", "", true, nullptr},
    {"pContaCtb", "", true, nullptr},
    {"pCodigoCFOP", "", true, nullptr},
    {"pDescrCFOP", "", true, nullptr},
    {"pValorContabil", "", true, nullptr},
    {"pBaseCalculo", "", true, nullptr},
    {"pValorImposto", "", true, nullptr},
    {"pIsentas", "", true, nullptr},
    {"pOutras", "", true, nullptr},
    {"pTipoResumo", "", true, nullptr},
    {"pTexto", "", true, nullptr},
    {"pValor", "", true, nullptr},
    {"pValor1", "", true, nullptr},
    {"pValor2", "", true, nullptr},
};

/// Parameters the run reads as dates: given as dd/mm/yyyy or yyyy-mm-dd, like --from and --to.
bool IsDateParameter(const std::string& name) {
  // These names must match the table. A date given through --param gets the same normalisation as
  // one given through --from, --to or --fiscal-year-end.
  for (const char* date : {"pDataInicial", "pDataFinal", "pDataEncExercSocial"}) {
    if (SameText(name, date)) return true;
  }
  return false;
}

// Applies one option at a time to parameters and form, both held by reference, and gathers notes
// about the ignored ones.
class FormApplier {
 public:
  FormApplier(TkpqPowerParam& params, TkrwBaseDll& form) : params_(params), form_(form) {}

  // An unknown name is an error, a disabled editor just a note: the first is a mistake in the
  // command, the second an option without effect in the current state of the form.
  void Set(const std::string& option, const std::string& name, const std::string& value) {
    TkpqParamItem* item = params_.FindParam(name);
    if (item == nullptr) throw UsageError(option + ": o relatório não tem o parâmetro " + name);
    if (!item->Editor().Enabled()) {
      // Needs() compares names exactly, so it gets the declared name from the item, not the text
      // the user typed.
      notes_.push_back(option + " ignorada: " + Needs(item->Name()));
      return;
    }
    item->SetValue(value);
    // Comes after SetValue so that the form sees the new value; its reaction may enable the
    // editors that later Set() calls depend on.
    form_.DoParamChange(nullptr, *item);
  }

  // Moves the notes out, so it is meant to be called once, after the last Set().
  std::vector<std::string> TakeNotes() { return std::move(notes_); }

 private:
  static std::string Needs(const std::string& name) {
    if (name == "pCodigoCont") return "exige --terms e --accountant-signs";
    return "exige --terms";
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
  // Takes the layout already decided by the caller, not the raw text of --layout.
  applier.Set("--layout", "ReportFor", mode == TkLayoutMode::Graphic ? "1" : "2");
  applier.Set("--state", "pEstado", options.state);
  // Must come before the signatory options, whose editors are disabled until terms are on. For the
  // same reason --accountant-signs goes before --accountant-code.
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
  // Applied last, so they override the dedicated options: `--state RS --param pEstado=SC` ends
  // with SC. Among repeated assignments to one name, the last wins.
  for (const std::string& assignment : options.params) {
    const auto eq = assignment.find('=');
    // Splits at the first '=': `pTexto=a=b` gives the value `a=b`, and `pTexto=` an empty one.
    // `pTexto` and `=a` are refused.
    if (eq == std::string::npos || eq == 0) {
      throw UsageError("--param: '" + assignment + "' não está na forma NOME=VALOR");
    }
    const std::string name = assignment.substr(0, eq);
    const std::string option = "--param " + name;
    std::string value = assignment.substr(eq + 1);
    if (IsDateParameter(name)) value = NormalizeDateOption(option, value);
    applier.Set(option, name, value);
  }
  return applier.TakeNotes();
}

std::vector<std::pair<std::string, std::string>> ParamAssignments(const PrintOptions& options) {
  std::vector<std::pair<std::string, std::string>> assignments;
  for (const std::string& assignment : options.params) {
    const auto eq = assignment.find('=');
    // Skips malformed entries silently, since ApplyOptions is where they raise an error.
    if (eq != std::string::npos && eq != 0)
      assignments.emplace_back(assignment.substr(0, eq), assignment.substr(eq + 1));
  }
  return assignments;
}

std::string ParameterHelp() {
  std::string text = "\nParâmetros do relatório aceitos por --param NOME=VALOR:\n";
  for (const ParameterDefinition& def : kParameters) {
    if (def.meaning == nullptr) continue;
    // The column is 24 wide and the longest listed name, pAtualizarControleLivro, has 23
    // characters; a longer name would run into its meaning.
    text += fmt::format("  {:<24}{}\n", def.name, def.meaning);
  }
  text += "  (os demais parâmetros são preenchidos pelo relatório durante a impressão)\n";
  return text;
}
