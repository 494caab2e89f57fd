// `livro-icms print`: its options, help text and examples.
#include <memory>

#include "app/cli_checks.h"
#include "app/command.h"
#include "app/print_command.h"
#include "app/report_parameters.h"

namespace {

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

void AddOptions(CLI::App& print, PrintOptions& o) {
  print
      .add_option("--db", o.database,
                  "banco de dados: arquivo SQLite, ou servidor PostgreSQL por URI "
                  "(postgresql://usuario@servidor/banco) ou texto de conexão (\"host=... "
                  "dbname=...\"); padrão: o banco de exemplo embutido")
      ->type_name("BANCO");
  print
      .add_option("--establishment", o.establishments,
                  "estabelecimento a imprimir, códigos da empresa e do estabelecimento (repetível; "
                  "padrão: todos)")
      ->type_name("EMP:EST");
  print.add_option("--from", o.from, "primeiro dia do intervalo (dd/mm/aaaa ou aaaa-mm-dd)")
      ->type_name("DATA")
      ->required();
  print.add_option("--to", o.to, "último dia do intervalo (dd/mm/aaaa ou aaaa-mm-dd)")
      ->type_name("DATA")
      ->required();
  print.add_option("--layout", o.layout, "graphic ou text (padrão: pela extensão da saída)")
      ->type_name("LAYOUT");
  print.add_option("--state", o.state, "a UF do livro (padrão: RS)")->type_name("UF");
  print.add_flag("--terms", o.terms, "imprime os termos de abertura e de encerramento");
  print.add_flag("--update-numbering", o.updateNumbering,
                 "grava a numeração de livro e folhas alcançada (pede confirmação)");
  print.add_flag("-y,--yes", o.yes, "responde Sim à confirmação");
  print.add_flag("--accountant-signs", o.accountantSigns,
                 "o contador assina os termos (exige --terms e --accountant-code)");
  print.add_option("--accountant-code", o.accountantCode, "código do contador que assina")
      ->type_name("N");
  print.add_flag("--partner-signs", o.partnerSigns, "o sócio responsável assina os termos");
  print
      .add_option("--fiscal-year-end", o.fiscalYearEnd,
                  "fim do exercício social, citado nos termos")
      ->type_name("DATA");
  print
      .add_option("--param", o.params,
                  "qualquer parâmetro do relatório, como texto (repetível; lista abaixo)")
      ->type_name("NOME=VALOR");
  print
      .add_option("-o,--output", o.output,
                  "arquivo de saída: .pdf, .png (um por página) ou .txt (padrão: livro.pdf)")
      ->type_name("ARQUIVO");
  print.add_flag("--split", o.split,
                 "um arquivo por estabelecimento, com seus termos e numeração, ao lado da saída: "
                 "livro-0001-0002.pdf (empresa e estabelecimento)");
  print.add_flag("--attach-data", o.attachData,
                 "o PDF leva os valores do livro num arquivo CSV anexado (PDF/A-3b): uma linha por "
                 "estabelecimento, período, movimento e CFOP, os totais e o resumo");
  print
      .add_option("--encoding", o.encoding,
                  "página de código da saída .txt: utf-8 (padrão), cp850 ou iso-8859-1")
      ->type_name("CODIFICAÇÃO")
      ->check(OneOf({"utf-8", "cp850", "iso-8859-1"}));
  print.add_option("--trace", o.trace, "grava o rastro das seções impressas (JSON, uma por linha)")
      ->type_name("ARQUIVO");
  print
      .add_option("--dump-pages", o.dumpPages,
                  "grava os textos e linhas de cada página como desenhados (JSON, uma página por "
                  "linha)")
      ->type_name("ARQUIVO");
  print
      .add_option("--lock-timeout", o.lockTimeoutSeconds,
                  "segundos de espera por outra execução que grava no banco (padrão: 60)")
      ->type_name("SEGUNDOS")
      ->check(WholeNumberFrom(0, 86400));
  o.jobs = AvailableCores();
  print
      .add_option("-j,--jobs", o.jobs,
                  "processos que imprimem estabelecimentos em paralelo (padrão: os núcleos "
                  "disponíveis; 1: um só processo)")
      ->type_name("N")
      ->check(WholeNumberFrom(1, kMaxJobs));
  print
      .add_option("--module", o.module,
                  "a biblioteca do módulo de relatório (padrão: junto ao programa, ou "
                  "LIVRO_ICMS_MODULE)")
      ->type_name("ARQUIVO");
  print.add_flag("--no-check", o.noCheck,
                 "não verifica o banco de dados antes de imprimir (para repetir a impressão de "
                 "um banco já verificado)");
}

}  // namespace

TkCommand SetupPrintCommand(CLI::App& app, TkUiFlags& flags) {
  auto options = std::make_shared<PrintOptions>();
  CLI::App* cli = app.add_subcommand("print", "imprime o livro");
  AddOptions(*cli, *options);
  AddUiFlags(*cli, flags);
  cli->footer(ParameterHelp() + kExamples);
  return {cli, [options, &flags] { return RunPrint(*options, flags); }};
}
