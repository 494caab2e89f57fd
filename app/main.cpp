// livro-icms: prints the ICMS assessment book; writes the sample database; shows the versions.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <exception>

#include "app/app_error.h"
#include "app/check_command.h"
#include "app/module_library.h"
#include "app/options.h"
#include "app/print_command.h"
#include "app/sample_database.h"
#include "host/base/version.h"

namespace {

void AddPrintOptions(CLI::App& print, PrintOptions& o) {
  print.add_option("--db", o.database, "SQLite database file (default: the built-in sample)");
  print.add_option("--establishment", o.establishments,
                   "EMP:EST to print (repeatable; default: every establishment)");
  print.add_option("--from", o.from, "first date of the range (dd/mm/yyyy or yyyy-mm-dd)")
      ->required();
  print.add_option("--to", o.to, "last date of the range (dd/mm/yyyy or yyyy-mm-dd)")->required();
  print.add_option("--layout", o.layout, "graphic or text (default: by the output's extension)")
      ->check(CLI::IsMember({"graphic", "text"}));
  print.add_option("--state", o.state, "the book's own state (default RS)");
  print.add_flag("--terms", o.terms, "print opening and closing terms");
  print.add_flag("--update-numbering", o.updateNumbering,
                 "store the book numbering reached (asks for confirmation)");
  print.add_flag("-y,--yes", o.yes, "answer the confirmation with Sim");
  print.add_flag("--accountant-signs", o.accountantSigns, "the accountant signs the terms");
  print.add_option("--accountant-code", o.accountantCode, "code of the accountant who signs");
  print.add_flag("--partner-signs", o.partnerSigns, "the partner signs the terms");
  print.add_option("--fiscal-year-end", o.fiscalYearEnd, "end of the financial year (terms)");
  print.add_option("--param", o.params, "NAME=VALUE: any report parameter, as text (repeatable)");
  print.add_option("-o,--output", o.output, "output file: .pdf, .png (one per page) or .txt");
  print.add_option("--trace", o.trace, "write the trace of printed sections (JSON lines)");
  print.add_option("--module", o.module,
                   "the report module library (default: found beside the "
                   "program, or LIVRO_ICMS_MODULE)");
  print.add_flag("--no-check", o.noCheck,
                 "não verifica o banco de dados antes de imprimir (para repetir a impressão "
                 "de um banco já verificado)");
}

void AddCheckOptions(CLI::App& check, CheckOptions& o) {
  check.add_option("--db", o.database,
                   "banco de dados SQLite (padrão: o banco de exemplo embutido)");
  check.add_option("--establishment", o.establishments,
                   "EMP:EST a verificar (repetível; padrão: todos os estabelecimentos)");
  check.add_option("--from", o.from,
                   "início do intervalo: períodos que começam nele (dd/mm/aaaa ou aaaa-mm-dd)");
  check.add_option("--to", o.to, "fim do intervalo (dd/mm/aaaa ou aaaa-mm-dd)");
  check.add_option("--state", o.state, "o estado do livro (padrão RS)");
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"livro-icms: Livro de Apuração do ICMS (RS, regime simplificado)"};
  app.require_subcommand(1);

  PrintOptions printOptions;
  CLI::App* print = app.add_subcommand("print", "print the book");
  AddPrintOptions(*print, printOptions);

  CheckOptions checkOptions;
  CLI::App* check = app.add_subcommand(
      "check", "verifica o banco de dados para a impressão do livro (sai com 1 se houver erros)");
  AddCheckOptions(*check, checkOptions);

  std::string sampleFile;
  CLI::App* sample = app.add_subcommand("sample-db", "write the sample database to FILE");
  sample->add_option("FILE", sampleFile, "database file to write")->required();

  std::string versionModule;
  CLI::App* version = app.add_subcommand("version", "show the module's and the host's versions");
  version->add_option("--module", versionModule, "the report module library");

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    const int code = app.exit(e);
    return code == 0 ? kExitPrinted : kExitUsage;
  }

  try {
    if (*print) return RunPrint(printOptions);
    if (*check) return RunCheck(checkOptions);
    if (*sample) {
      WriteSampleDatabase(sampleFile);
      return kExitPrinted;
    }
    if (*version) {
      const ModuleLibrary module(versionModule.empty() ? FindModuleLibrary() : versionModule);
      const TkrwBaseDllClass* reportClass = module.ClassDll();
      if (reportClass == nullptr) throw std::runtime_error(module.Path() + " registered no report");
      std::printf("%s %s\n", reportClass->ClassName().c_str(), reportClass->Versao().c_str());
      std::printf("livro-icms host %s\n", HostVersion());
      return kExitPrinted;
    }
  } catch (const UsageError& e) {
    std::fprintf(stderr, "livro-icms: %s\n", e.what());
    return kExitUsage;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "livro-icms: %s\n", e.what());
    return kExitRunFailed;
  }
  return kExitUsage;
}
