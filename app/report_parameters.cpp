// Declaring the report parameters and applying the command-line options to them.
#include "app/report_parameters.h"

#include <fmt/format.h>

#include <utility>

#include "app/app_error.h"
#include "host/base/date_time.h"
#include "host/base/strings.h"

namespace {

struct ParameterDefinition {
  const char* name;
  const char* value;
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

class FormApplier {
 public:
  FormApplier(TkpqPowerParam& params, TkrwBaseDll& form) : params_(params), form_(form) {}

  void Set(const std::string& option, const std::string& name, const std::string& value) {
    TkpqParamItem* item = params_.FindParam(name);
    if (item == nullptr) throw UsageError(option + ": o relatório não tem o parâmetro " + name);
    if (!item->Editor().Enabled()) {
      notes_.push_back(option + " ignorada: " + Needs(item->Name()));
      return;
    }
    item->SetValue(value);
    form_.DoParamChange(nullptr, *item);
  }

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

std::vector<std::string> ApplyOptions(const livro::PrintJob& job, TkpqPowerParam& params,
                                      TkrwBaseDll& form) {
  FormApplier applier(params, form);
  applier.Set("--from", "pDataInicial", DateToStr(job.From));
  applier.Set("--to", "pDataFinal", DateToStr(job.To));
  applier.Set("--layout", "ReportFor", job.Layout == TkLayoutMode::Graphic ? "1" : "2");
  applier.Set("--state", "pEstado", job.State);
  if (job.Terms) applier.Set("--terms", "pImprimirTermos", "1");
  if (job.UpdateNumbering) applier.Set("--update-numbering", "pAtualizarControleLivro", "1");
  if (job.AccountantSigns) applier.Set("--accountant-signs", "pAssinCont", "1");
  if (job.AccountantCode) applier.Set("--accountant-code", "pCodigoCont", *job.AccountantCode);
  if (job.PartnerSigns) applier.Set("--partner-signs", "pAssinSocio", "1");
  if (job.FiscalYearEnd) {
    applier.Set("--fiscal-year-end", "pDataEncExercSocial", DateToStr(*job.FiscalYearEnd));
  }
  for (const livro::ParamAssignment& p : job.Params) {
    applier.Set("--param " + p.Name, p.Name, p.Value);
  }
  return applier.TakeNotes();
}

std::vector<std::pair<std::string, std::string>> ParamAssignments(const PrintOptions& options) {
  std::vector<std::pair<std::string, std::string>> assignments;
  for (const std::string& assignment : options.params) {
    const auto eq = assignment.find('=');
    if (eq != std::string::npos && eq != 0)
      assignments.emplace_back(assignment.substr(0, eq), assignment.substr(eq + 1));
  }
  return assignments;
}

std::string ParameterHelp() {
  std::string text = "\nParâmetros do relatório aceitos por --param NOME=VALOR:\n";
  for (const ParameterDefinition& def : kParameters) {
    if (def.meaning == nullptr) continue;
    text += fmt::format("  {:<24}{}\n", def.name, def.meaning);
  }
  text += "  (os demais parâmetros são preenchidos pelo relatório durante a impressão)\n";
  return text;
}
