// `livro-icms print`: its options, help text and examples.
#include <memory>

#include "app/command.h"
#include "app/job/job_fields.h"
#include "app/print_command.h"
#include "app/report_parameters.h"

namespace {

// Registers the print subcommand: one PrintOptions object is filled by the parser and then handed
// to RunPrint, and the help ends with the parameter list followed by these examples.
constexpr const char* kExamples = R"(
Exemplos:
  # o livro de 2020 de todos os estabelecimentos, com termos, um arquivo por estabelecimento
  livro-icms print --db empresa.db --from 01/01/2020 --to 31/12/2020 --terms --split -o livro.pdf
  # dois estabelecimentos no layout texto
  livro-icms print --db empresa.db --establishment 1:1 --establishment 1:2 \
    --from 2020-01-01 --to 2020-12-31 -o livro.txt
  # termos assinados pelo contador 1, gravando a numeração sem perguntar
  livro-icms print --db empresa.db --from 01/01/2020 --to 31/12/2020 --terms \
    --accountant-signs --accountant-code 1 --update-numbering --yes -o livro.pdf)";

}  // namespace

livro::Command SetupPrintCommand(CLI::App& app, livro::UiFlags& flags) {
  auto options = std::make_shared<PrintOptions>();
  CLI::App* cli = app.add_subcommand("print", "imprime o livro");
  options->jobs = AvailableCores();
  livro::AddJobOptions(*cli, *options);
  AddUiFlags(*cli, flags);
  cli->footer(ParameterHelp() + kExamples);
  // The lambda shares ownership of the options but holds `flags` by reference, so the caller's
  // flags must outlive the returned Command.
  return {cli, [options, &flags] { return RunPrint(*options, flags); }};
}
