// Declaring the report parameters and applying the command-line options to them.
#include "app/report_parameters.h"

#include <fmt/format.h>

#include <utility>

#include "app/app_error.h"
#include "host/base/date_time.h"
#include "host/base/strings.h"

namespace {

// What a parameter accepts when an option or --param sets it.
enum class Accepts {
  Date,    // dd/mm/yyyy or yyyy-mm-dd, stored as dd/mm/yyyy
  Layout,  // 1 graphic, 2 text: the layout the output prints with
  State,   // a state registered in ESTADO: the check and the run refuse another
  Flag,    // 0 or 1
  Code,    // a code of digits
  Filled,  // filled by the module while printing: no option sets it
};

struct ParameterDefinition {
  const char* name;
  const char* value;
  bool enabled;
  Accepts accepts;
  const char* meaning;  // for the help of --param; null: filled by the module while printing
};

// Parameters the print run reads, then those the layouts print (filled by the module).
constexpr ParameterDefinition kParameters[] = {
    {"pDataInicial", "", true, Accepts::Date, "primeiro dia do intervalo, dd/mm/aaaa (--from)"},
    {"pDataFinal", "", true, Accepts::Date, "último dia do intervalo, dd/mm/aaaa (--to)"},
    {"ReportFor", "1", true, Accepts::Layout, "layout: 1 gráfico, 2 texto (--layout)"},
    {"pEstado", "RS", true, Accepts::State, "a UF do livro (--state)"},
    {"pImprimirTermos", "0", true, Accepts::Flag,
     "1 imprime os termos de abertura e de encerramento (--terms)"},
    {"pAtualizarControleLivro", "0", true, Accepts::Flag,
     "1 grava a numeração alcançada (--update-numbering)"},
    {"pAssinCont", "0", false, Accepts::Flag, "1 o contador assina os termos (--accountant-signs)"},
    {"pCodigoCont", "", false, Accepts::Code, "código do contador que assina (--accountant-code)"},
    {"pAssinSocio", "0", false, Accepts::Flag,
     "1 o sócio responsável assina os termos (--partner-signs)"},
    {"pDataEncExercSocial", "", false, Accepts::Date,
     "fim do exercício social, dd/mm/aaaa (--fiscal-year-end)"},
    {"pNomeEstab", "", true, Accepts::Filled, nullptr},
    {"pInscrFed", "", true, Accepts::Filled, nullptr},
    {"pInscrEstad", "", true, Accepts::Filled, nullptr},
    {"pDataPeriodoIni", "", true, Accepts::Filled, nullptr},
    {"pDataPeriodoFim", "", true, Accepts::Filled, nullptr},
    {"pNumLivro", "", true, Accepts::Filled, nullptr},
    {"pNumFolha", "", true, Accepts::Filled, nullptr},
    {"pTipoMovimento", "", true, Accepts::Filled, nullptr},
    {"pTipoOp", "", true, Accepts::Filled, nullptr},
    {"pTipoImposto", "", true, Accepts::Filled, nullptr},
    {"pContaCtb", "", true, Accepts::Filled, nullptr},
    {"pCodigoCFOP", "", true, Accepts::Filled, nullptr},
    {"pDescrCFOP", "", true, Accepts::Filled, nullptr},
    {"pValorContabil", "", true, Accepts::Filled, nullptr},
    {"pBaseCalculo", "", true, Accepts::Filled, nullptr},
    {"pValorImposto", "", true, Accepts::Filled, nullptr},
    {"pIsentas", "", true, Accepts::Filled, nullptr},
    {"pOutras", "", true, Accepts::Filled, nullptr},
    {"pTipoResumo", "", true, Accepts::Filled, nullptr},
    {"pTexto", "", true, Accepts::Filled, nullptr},
    {"pValor", "", true, Accepts::Filled, nullptr},
    {"pValor1", "", true, Accepts::Filled, nullptr},
    {"pValor2", "", true, Accepts::Filled, nullptr},
};

// Scans the table from the top and compares through SameText rather than ==. The pointer refers to
// the constant table, so it stays valid; nullptr means the report has no such parameter.
const ParameterDefinition* FindDefinition(const std::string& name) {
  for (const ParameterDefinition& def : kParameters) {
    if (SameText(name, def.name)) return &def;
  }
  return nullptr;
}

// True for 1 to `most` characters, all from '0' to '9'. With `most` at 9, "000000123" passes,
// while an empty text, "12a", "-1" and ten digits fail.
bool AllDigits(const std::string& text, std::size_t most) {
  if (text.empty() || text.size() > most) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// Sets parameters one at a time and lets the form react after each, because a change can enable or
// disable the editors of other parameters. The result therefore depends on the order of the Set
// calls. Refused options pile up as notes, which TakeNotes moves out, so it is called once, at the
// end.
class FormApplier {
 public:
  FormApplier(TkpqPowerParam& params, TkrwBaseDll& form) : params_(params), form_(form) {}

  void Set(const std::string& option, const std::string& name, const std::string& value) {
    TkpqParamItem* item = params_.FindParam(name);
    if (item == nullptr) throw UsageError(option, "o relatório não tem o parâmetro " + name);
    // A disabled editor is no error: the parameter keeps its earlier value, the form is not told
    // of a change, and the user gets a note instead.
    if (!item->Editor().Enabled()) {
      notes_.push_back(option + " ignorada: " + Needs(item->Name()));
      return;
    }
    item->SetValue(value);
    // Comes after SetValue so that the form reacts to the new value, and before the next Set,
    // which tests the enabled state again.
    form_.DoParamChange(nullptr, *item);
  }

  std::vector<std::string> TakeNotes() { return std::move(notes_); }

 private:
  static std::string Needs(const std::string& name) {
    // The accountant's code depends on two switches, so its note names both. The other parameters
    // that start disabled depend on the terms alone.
    if (name == "pCodigoCont") return "exige --terms e --accountant-signs";
    return "exige --terms";
  }

  TkpqPowerParam& params_;
  TkrwBaseDll& form_;
  std::vector<std::string> notes_;
};

}  // namespace

// Picks the test from the parameter's table entry and either returns the value to store or raises
// UsageError. Dates can come back rewritten, as 2020-01-31 becoming 31/01/2020; the other kinds
// come back as typed.
std::string CheckedParamValue(const std::string& name, const std::string& value,
                              livro::LayoutMode mode) {
  const std::string option = "--param " + name;
  const ParameterDefinition* def = FindDefinition(name);
  if (def == nullptr) throw UsageError(option, "o relatório não tem o parâmetro " + name);
  // The largest code of nine digits, 999999999, still fits a 32-bit int; one of ten digits may
  // not.
  constexpr std::size_t kCodeDigits = 9;
  switch (def->accepts) {
    case Accepts::Date:
      return NormalizeDateOption(option, value);
    case Accepts::Layout: {
      if (value != "1" && value != "2") {
        throw UsageError(option, "'" + value + "' não é 1 (gráfico) nem 2 (texto)");
      }
      const bool graphic = mode == livro::LayoutMode::Graphic;
      // The two sides must agree: "2" with a text output compares false with false and passes,
      // while "2" with a graphic output compares false with true and is refused.
      if ((value == "1") != graphic) {
        throw UsageError(option, "'" + value + "' não combina com o layout " +
                                     (graphic ? "gráfico" : "texto") + " da saída (use --layout)");
      }
      return value;
    }
    case Accepts::State:
      return value;  // looked up in ESTADO by the check and by the run
    case Accepts::Flag:
      if (value != "0" && value != "1") {
        throw UsageError(option, "'" + value + "' não é 0 nem 1");
      }
      return value;
    case Accepts::Code:
      if (!AllDigits(value, kCodeDigits)) {
        throw UsageError(option, "'" + value + "' não é um código de contador (só dígitos)");
      }
      return value;
    // Leaves the switch for the throw below; the other cases return or throw on their own.
    case Accepts::Filled:
      break;
  }
  throw UsageError(option, "o parâmetro é preenchido pelo relatório durante a impressão");
}

// Must run before ApplyOptions, which looks the parameters up and raises UsageError for one not
// declared. The signatory parameters and the fiscal year end start disabled, so they take a value
// only once the form enables them.
void DeclareReportParameters(TkpqPowerParam& params) {
  for (const ParameterDefinition& def : kParameters) {
    TkpqParamItem& item = params.Add(def.name);
    item.SetValue(def.value);
    item.Editor().SetEnabled(def.enabled);
  }
}

std::vector<std::string> ApplyOptions(const livro::PrintJob& job, TkpqPowerParam& params,
                                      TkrwBaseDll& form) {
  FormApplier applier(params, form);
  applier.Set("--from", "pDataInicial", DateToStr(job.From));
  applier.Set("--to", "pDataFinal", DateToStr(job.To));
  applier.Set("--layout", "ReportFor", job.Layout == livro::LayoutMode::Graphic ? "1" : "2");
  applier.Set("--state", "pEstado", job.State);
  // Terms come before the signatory options because the form keeps those disabled until terms are
  // on. For the same reason --accountant-signs precedes --accountant-code, whose editor needs
  // both.
  if (job.Terms) applier.Set("--terms", "pImprimirTermos", "1");
  if (job.UpdateNumbering) applier.Set("--update-numbering", "pAtualizarControleLivro", "1");
  if (job.AccountantSigns) applier.Set("--accountant-signs", "pAssinCont", "1");
  if (job.AccountantCode) applier.Set("--accountant-code", "pCodigoCont", *job.AccountantCode);
  if (job.PartnerSigns) applier.Set("--partner-signs", "pAssinSocio", "1");
  if (job.FiscalYearEnd) {
    applier.Set("--fiscal-year-end", "pDataEncExercSocial", DateToStr(*job.FiscalYearEnd));
  }
  // Applied last, so a --param wins over the named option for the same parameter: --state RS with
  // --param pEstado=SC leaves SC.
  for (const livro::ParamAssignment& p : job.Params) {
    applier.Set("--param " + p.Name, p.Name, p.Value);
  }
  return applier.TakeNotes();
}

std::vector<std::pair<std::string, std::string>> ParamAssignments(const PrintOptions& options) {
  std::vector<std::pair<std::string, std::string>> assignments;
  for (const std::string& assignment : options.params) {
    const auto eq = assignment.find('=');
    // Splits at the first '=', so NAME=a=b gives the value "a=b" and NAME= gives an empty one.
    // Text without '=' or with nothing before it is left out.
    if (eq != std::string::npos && eq != 0)
      assignments.emplace_back(assignment.substr(0, eq), assignment.substr(eq + 1));
  }
  return assignments;
}

std::string ParameterHelp() {
  std::string text = "\nParâmetros do relatório aceitos por --param NOME=VALOR:\n";
  for (const ParameterDefinition& def : kParameters) {
    if (def.meaning == nullptr) continue;
    // The names are padded to 24 characters; the longest one listed, pAtualizarControleLivro, has
    // 23, which leaves one space before its meaning.
    text += fmt::format("  {:<24}{}\n", def.name, def.meaning);
  }
  text += "  (os demais parâmetros são preenchidos pelo relatório durante a impressão)\n";
  return text;
}
