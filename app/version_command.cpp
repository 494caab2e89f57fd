// `livro-icms version` (and `--version`): the program's, the host's and the report module's
// versions.
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "app/app_error.h"
#include "app/command.h"
#include "app/module_library.h"
#include "app/version_text.h"
#include "host/base/version.h"

// Builds and prints the version lines, loading the report module to ask for its class name and
// version. SetupVersionCommand's action passes on the --module value; without one,
// FindModuleLibrary chooses the library. The module object must stay in scope while the class
// reference taken from it is in use.
std::string VersionText(const std::optional<std::string>& modulePath) {
  std::string text = std::string("livro-icms ") + HostVersion() + "\n";
  const ModuleLibrary module(modulePath ? *modulePath : FindModuleLibrary());
  const TkrwBaseDllClass& reportClass = module.ClassDll();
  text += "módulo " + reportClass.ClassName() + " " + reportClass.Versao() + "\n";
  return text;
}

livro::Command SetupVersionCommand(CLI::App& app) {
  // Shared with the action, which runs after this function has returned and the parser has stored
  // the option.
  auto modulePath = std::make_shared<std::optional<std::string>>();
  CLI::App* cli =
      app.add_subcommand("version", "mostra as versões do programa e do módulo de relatório");
  cli->add_option("--module", *modulePath, "a biblioteca do módulo de relatório")
      ->type_name("ARQUIVO");
  return {cli, [modulePath] {
            std::fputs(VersionText(*modulePath).c_str(), stdout);
            return static_cast<int>(kExitPrinted);
          }};
}
