// livro-icms: prints the ICMS assessment book; imports EFD files; writes the sample database;
// shows the versions.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "app/app_error.h"
#include "app/cli_text.h"
#include "app/command.h"
#include "app/exit_status.h"
#include "app/import_command.h"
#include "app/import_xml_command.h"
#include "app/print_part.h"
#include "app/version_text.h"
#include "app/web/preview_child.h"
#include "app/web/print_child.h"

namespace {

// Builds one CLI11 application out of the commands' Setup functions, parses the command line and
// hands control to the Run of the command that was given. Each command pairs its CLI node with its
// action, so the code here only picks and calls. Failures of the parsing and of the run itself
// arrive as exceptions at one handler, which turns them into the exit status.
constexpr const char* kDescription =
    "livro-icms: Livro de Apuração do ICMS (RS, regime simplificado)";

// The chosen command, or null; `livro-icms` alone and `help` show the help.
const livro::Command* Chosen(const std::vector<livro::Command>& commands) {
  // The pointer goes into the vector, so it holds only while no further command is added.
  for (const livro::Command& command : commands) {
    if (command.Cli->parsed()) return &command;
  }
  return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{kDescription, "livro-icms"};
  UsePortugueseHelp(app);
  // Zero commands are accepted here so that --version alone parses; a missing command is reported
  // further down.
  app.require_subcommand(0, 1);
  bool showVersion = false;
  app.add_flag("-V,--version", showVersion, "mostra as versões do programa e do módulo e sai");

  // Declared outside the try block because the handler reads Verbose even when parsing fails.
  livro::UiFlags flags;
  std::vector<livro::Command> commands;
  commands.push_back(SetupPrintCommand(app, flags));
  commands.push_back(SetupCheckCommand(app));
  commands.push_back(SetupSampleDbCommand(app));
  commands.push_back(SetupInitDbCommand(app));
  commands.push_back(SetupVersionCommand(app));
  commands.push_back(SetupNumberingCommand(app));
  commands.push_back(SetupServeCommand(app));
  commands.push_back(SetupSignCommand(app));
  commands.push_back(SetupVerifyCommand(app));
  commands.push_back(SetupImportEfdCommand(app, flags));
  commands.push_back(SetupUserCommand(app));
  commands.push_back(SetupImportXmlCommand(app, flags));
  commands.push_back(SetupCfopMapCommand(app));
  commands.push_back(SetupAssessCommand(app));
  commands.push_back(SetupDueDayCommand(app));
  // Kept out of the list, so Chosen gives null for it and its own parsed() tells it from a missing
  // command.
  CLI::App* help = app.add_subcommand("help", "mostra esta ajuda");
  // Runs before the three worker commands join the list, which keeps them out of this group.
  for (const livro::Command& command : commands) {
    command.Cli->group("Comandos");
    command.Cli->get_help_ptr()->group("Opções");
  }
  help->group("Comandos");
  commands.push_back(SetupPrintPartCommand(app));     // hidden: a worker of a parallel print
  commands.push_back(SetupServePrintCommand(app));    // hidden: a print of the web server
  commands.push_back(SetupServePreviewCommand(app));  // hidden: a preview of the web server

  try {
    // CLI11 signals --help by throwing, so that request passes through ReportError too.
    app.parse(argc, argv);
    // --version wins over a command on the same line, which then does not run.
    if (showVersion) {
      std::fputs(VersionText(std::nullopt).c_str(), stdout);
      return kExitPrinted;
    }
    const livro::Command* command = Chosen(commands);
    if (command == nullptr) {
      if (help->parsed()) {
        const std::string text =
            app.get_formatter()->make_help(&app, app.get_name(), CLI::AppFormatMode::Normal);
        std::fputs(text.c_str(), stdout);
        return kExitPrinted;
      }
      throw UsageError("falta o comando; os comandos são: " + CommandList(app) +
                       " (veja 'livro-icms --help')");
    }
    return command->Run();
  } catch (const std::exception& e) {
    return ReportError(e, app, flags.Verbose, stderr);
  }
}
