// Portuguese help labels and error texts for CLI11.
#include "app/cli_text.h"

#include <regex>
#include <vector>

namespace {

// The part of a CLI11 message after "name: ", or the whole message.
std::string AfterColon(const std::string& message) {
  // Only a colon followed by a space counts, and the first one found; the + 2 skips both
  // characters.
  const auto colon = message.find(": ");
  return colon == std::string::npos ? message : message.substr(colon + 2);
}

// Takes the option name that stands in front of a CLI11 message, such as "--db" from "--db: ...".
std::string BeforeColon(const std::string& message) {
  const auto colon = message.find(':');
  return colon == std::string::npos ? message : message.substr(0, colon);
}

// The chosen subcommand of `app`, or `app` itself when none was parsed.
const CLI::App& ParsedCommand(const CLI::App& app) {
  // Without a filter, get_subcommands gives the parsed subcommands; the recursion goes down to the
  // innermost, such as "set" under "cfop-map".
  for (const CLI::App* sub : app.get_subcommands()) {
    if (sub->parsed()) return ParsedCommand(*sub);
  }
  return app;
}

// Walks up the parents to rebuild the full command path, so the hint for a nested command can be
// typed as shown, root name first.
std::string HelpHint(const CLI::App& command) {
  std::string path = command.get_name();
  for (const CLI::App* parent = command.get_parent(); parent != nullptr;
       parent = parent->get_parent()) {
    path = parent->get_name() + " " + path;
  }
  return " (veja '" + path + " --help')";
}

std::string ExtrasText(const std::string& message, const CLI::App& app) {
  const std::string extras = AfterColon(message);
  const CLI::App& command = ParsedCommand(app);
  // Getting the same object back means no subcommand was parsed, so a first word without a dash is
  // taken as a mistyped command.
  if (&command == &app && !extras.empty() && extras[0] != '-') {
    // Only the first word is quoted; the rest was probably meant as arguments of that command.
    const std::string word = extras.substr(0, extras.find(' '));
    return "comando desconhecido: '" + word + "'; os comandos são: " + CommandList(app);
  }
  if (!extras.empty() && extras[0] == '-') {
    return "opção desconhecida: " + extras + HelpHint(command);
  }
  return "argumento não esperado: " + extras + HelpHint(command);
}

}  // namespace

// Call this before adding options or subcommands: CLI11 copies the formatter, option defaults and
// help flag into a subcommand when it is created, so those made earlier would keep the English
// texts.
void UsePortugueseHelp(CLI::App& app) {
  auto formatter = std::make_shared<CLI::Formatter>();
  formatter->label("Usage", "Uso");
  formatter->label("OPTIONS", "OPÇÕES");
  formatter->label("SUBCOMMAND", "COMANDO");
  formatter->label("SUBCOMMANDS", "COMANDOS");
  formatter->label("Positionals", "Argumentos");
  formatter->label("REQUIRED", "(exigida)");
  formatter->label("TEXT", "TEXTO");
  formatter->label("Needs", "Exige");
  formatter->label("Excludes", "Exclui");
  formatter->label("Env", "Variável");
  formatter->column_width(34);
  app.formatter(formatter);
  app.option_defaults()->group("Opções");
  app.set_help_flag("-h,--help", "mostra esta ajuda e sai");
}

std::string ParseErrorText(const CLI::ParseError& error, const CLI::App& app) {
  const std::string message = error.what();
  // The type of the error selects the wording; the English message is used only for the names
  // inside it.
  if (dynamic_cast<const CLI::ExtrasError*>(&error) != nullptr) return ExtrasText(message, app);
  if (dynamic_cast<const CLI::RequiredError*>(&error) != nullptr) {
    // An unknown word explains more than the options it left missing.
    const std::vector<std::string> unknown = ParsedCommand(app).remaining();
    if (!unknown.empty()) {
      std::string words;
      for (const std::string& word : unknown) words += (words.empty() ? "" : " ") + word;
      // The leading ": " gives AfterColon its separator, so the words come through whole even if
      // one of them contains a colon and a space.
      return ExtrasText(": " + words, app);
    }
    static const std::regex kRequired(R"(^(\S+) is required$)");
    std::smatch m;
    // Matches a single name, so "--company is required" becomes "falta --company, que é
    // obrigatório"; a longer phrase such as "A subcommand is required" gets the general sentence.
    if (std::regex_match(message, m, kRequired)) {
      return "falta " + std::string(m[1]) + ", que é obrigatório" + HelpHint(ParsedCommand(app));
    }
    return "faltam opções obrigatórias" + HelpHint(ParsedCommand(app));
  }
  if (dynamic_cast<const CLI::ArgumentMismatch*>(&error) != nullptr)
    return BeforeColon(message) + ": falta o valor da opção";
  // The checks of app/cli_checks.h word their messages in Portuguese: "--jobs: '0' deve ser …".
  if (dynamic_cast<const CLI::ValidationError*>(&error) != nullptr) return message;
  if (dynamic_cast<const CLI::ConversionError*>(&error) != nullptr) {
    static const std::regex kOption(R"((-{1,2}[A-Za-z][\w-]*))");
    std::smatch m;
    // Takes the first thing in the message that looks like an option; a positional has no dashes,
    // so it usually falls to the general text with the help hint.
    if (std::regex_search(message, m, kOption)) return std::string(m[1]) + ": valor inválido";
    return "valor inválido" + HelpHint(ParsedCommand(app));
  }
  return "linha de comando inválida" + HelpHint(ParsedCommand(app));
}

std::string CommandList(const CLI::App& app) {
  std::string list;
  // The empty filter selects the overload that returns all registered subcommands; the call
  // without arguments would list only the parsed ones.
  for (const CLI::App* sub : app.get_subcommands(std::function<bool(const CLI::App*)>{})) {
    if (sub->get_group().empty()) continue;  // hidden
    list += (list.empty() ? "" : ", ") + sub->get_name();
  }
  return list;
}
