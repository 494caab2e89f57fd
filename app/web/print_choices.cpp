// Reading the page's choices into print options.
#include "app/web/print_choices.h"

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

std::pair<std::string, std::string> FieldOfUsageError(const std::string& message) {
  for (const auto& [option, field] : kOptionFields) {
    const std::string prefix = std::string(option) + ": ";
    if (message.rfind(prefix, 0) == 0) return {field, message.substr(prefix.size())};
    // "--param NAME: ..." and the like never reach the page.
  }
  return {"", message};
}
