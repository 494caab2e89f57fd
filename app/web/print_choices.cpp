// Reading the page's choices into print options.
#include "app/web/print_choices.h"

#include <cctype>
#include <utility>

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

class ChoiceReader {
 public:
  ChoiceReader(const json& choices, FieldErrors& errors) : choices_(choices), errors_(errors) {}

  void Flag(const char* field, bool& to) {
    const json* v = Find(field);
    if (v == nullptr) return;
    if (v->is_boolean()) {
      to = v->get<bool>();
    } else {
      errors_[field] = "valor inválido (sim ou não)";
    }
  }

  void Text(const char* field, std::string& to) {
    const json* v = Find(field);
    if (v == nullptr) return;
    if (v->is_string()) {
      to = v->get<std::string>();
    } else {
      errors_[field] = "valor inválido (texto)";
    }
  }

  /// An optional text: absent, null or blank is none.
  void OptionalText(const char* field, std::optional<std::string>& to) {
    std::string text;
    Text(field, text);
    if (text.find_first_not_of(" \t") != std::string::npos) to = text;
  }

  void TextList(const char* field, std::vector<std::string>& to) {
    const json* v = Find(field);
    if (v == nullptr) return;
    if (!v->is_array()) {
      errors_[field] = "valor inválido (lista)";
      return;
    }
    for (const json& item : *v) {
      if (!item.is_string()) {
        errors_[field] = "valor inválido (lista de textos)";
        return;
      }
      to.push_back(item.get<std::string>());
    }
  }

 private:
  const json* Find(const char* field) const {
    if (!choices_.is_object()) return nullptr;
    const auto it = choices_.find(field);
    if (it == choices_.end() || it->is_null()) return nullptr;
    return &*it;
  }

  const json& choices_;
  FieldErrors& errors_;
};

}  // namespace

PrintOptions OptionsFromChoices(const json& choices, const std::string& database,
                                FieldErrors& errors) {
  if (!choices.is_object()) errors[""] = "a requisição não traz as escolhas do formulário";
  PrintOptions o;
  o.database = database;
  ChoiceReader r(choices, errors);
  r.TextList("establishments", o.establishments);
  r.Text("from", o.from);
  r.Text("to", o.to);
  std::string layout = "graphic";
  r.Text("layout", layout);
  o.layout = layout;
  r.Flag("terms", o.terms);
  r.Flag("updateNumbering", o.updateNumbering);
  r.Flag("accountantSigns", o.accountantSigns);
  r.OptionalText("accountantCode", o.accountantCode);
  r.Flag("partnerSigns", o.partnerSigns);
  r.OptionalText("fiscalYearEnd", o.fiscalYearEnd);
  o.output = layout == "text" ? "livro.txt" : "livro.pdf";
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

std::pair<std::string, std::string> FieldOfUsageError(const std::string& message) {
  for (const auto& [option, field] : kOptionFields) {
    const std::string prefix = std::string(option) + ": ";
    if (message.rfind(prefix, 0) == 0) return {field, PageWords(message.substr(prefix.size()))};
    // "--param NAME: ..." and the like never reach the page.
  }
  return {"", PageWords(message)};
}
