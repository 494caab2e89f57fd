// Reading the page's choices into print options.
#include "app/web/print_choices.h"

#include <cctype>
#include <utility>

#include "app/job/job_fields.h"

namespace {

using nlohmann::json;

// Option names of the command line and the page's field each belongs to.
constexpr std::pair<const char*, const char*> kOptionFields[] = {
    {"--establishment", "establishments"},
    {"--from", "from"},
    {"--to", "to"},
    {"--layout", "layout"},
    {"--output", "layout"},
    {"--terms", "terms"},
    {"--update-numbering", "updateNumbering"},
    {"--accountant-signs", "accountantCode"},  // its error asks for the accountant
    {"--accountant-code", "accountantCode"},
    {"--partner-signs", "partnerSigns"},
    {"--fiscal-year-end", "fiscalYearEnd"},
};

// Options of the command line and the page's label of the field each belongs to; longer names
// first, so that a name is never taken for the start of another.
constexpr std::pair<const char*, const char*> kOptionLabels[] = {
    {"--accountant-signs", "“O contador assina os termos”"},
    {"--accountant-code", "“Contador”"},
    {"--update-numbering", "“Atualizar a numeração”"},
    {"--fiscal-year-end", "“Fim do exercício social”"},
    {"--partner-signs", "“O sócio responsável assina os termos”"},
    {"--establishment", "“Estabelecimentos”"},
    {"--layout", "“Layout”"},
    {"--output", "“Layout”"},
    {"--terms", "“Imprimir os termos de abertura e de encerramento”"},
    {"--from", "“Período de”"},
    {"--to", "“até”"},
};

// Whole messages the page says in its own way.
constexpr std::pair<const char*, const char*> kPageMessages[] = {
    {"informe com --accountant-code o contador que assina", "escolha o contador que assina"},
};

}  // namespace

PrintOptions OptionsFromChoices(const json& choices, const std::string& database,
                                FieldErrors& errors) {
  if (!choices.is_object()) errors[""] = "a requisição não traz as escolhas do formulário";
  PrintOptions o;
  o.database = database;
  o.layout = "graphic";
  o.output = "livro.pdf";
  livro::ReadJobChoices(choices, o, errors);
  return o;
}

std::string PageWords(std::string text) {
  for (const auto& [cli, page] : kPageMessages) {
    for (auto at = text.find(cli); at != std::string::npos; at = text.find(cli, at)) {
      text.replace(at, std::string(cli).size(), page);
    }
  }
  for (const auto& [option, label] : kOptionLabels) {
    const std::string name = option;
    for (auto at = text.find(name); at != std::string::npos; at = text.find(name, at)) {
      const std::size_t end = at + name.size();
      const bool whole = end == text.size() ||
                         !(std::isalnum(static_cast<unsigned char>(text[end])) || text[end] == '-');
      if (!whole) {
        at = end;
        continue;
      }
      text.replace(at, name.size(), label);
      at += std::string(label).size();
    }
  }
  return text;
}

std::pair<std::string, std::string> FieldOfUsageError(const UsageError& error) {
  for (const auto& [option, field] : kOptionFields) {
    if (error.Option() != option) continue;
    if (error.Value().empty()) return {field, PageWords(error.Detail())};
    return {field, PageWords(error.Value() + ": " + error.Detail())};
  }
  return {"", PageWords(error.what())};  // "--param NAME" and the like never reach the page
}
