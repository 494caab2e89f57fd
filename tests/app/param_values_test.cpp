// Values of --param: each report parameter refuses what it does not accept, before anything is
// opened, with the Portuguese message and exit 2.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "cli_runner.h"

namespace {

// Drives the print command through RunCli with --param assignments and checks its exit status and
// error output. BadValues pairs each refused assignment with the exact message expected, and the
// first test runs them all against a database path that does not exist. The second test prints
// with accepted values and names no database of its own. Both append their options straight to
// this prefix, so it must end in a space.
constexpr const char* kRange = "print --from 01/01/2020 --to 31/01/2020 ";

struct BadValue {
  std::string assignment;  // NAME=VALUE
  std::string message;     // after "livro-icms: "
  std::string extra;       // other options of the run
};

std::vector<BadValue> BadValues() {
  std::vector<BadValue> cases;
  for (const char* name : {"pDataInicial", "pDataFinal", "pDataEncExercSocial"}) {
    // The first two have a valid date shape but name no real day (month 13, 31 February), so a
    // check of the shape alone would not refuse them.
    for (const char* bad : {"2020-13-01", "31/02/2020", "ontem", ""}) {
      cases.push_back({std::string(name) + "=" + bad,
                       std::string("--param ") + name + ": '" + bad +
                           "' não é uma data (dd/mm/aaaa ou aaaa-mm-dd)",
                       ""});
    }
  }
  for (const char* bad : {"3", "0", "gráfico", "01", ""}) {
    cases.push_back(
        {std::string("ReportFor=") + bad,
         std::string("--param ReportFor: '") + bad + "' não é 1 (gráfico) nem 2 (texto)", ""});
  }
  // The value 2 is accepted in itself; the clash is with the output, which is graphic when no -o
  // is given.
  cases.push_back(
      {"ReportFor=2",
       "--param ReportFor: '2' não combina com o layout gráfico da saída (use --layout)", ""});
  // The .txt name makes the layout text, so here it is 1 that clashes.
  cases.push_back({"ReportFor=1",
                   "--param ReportFor: '1' não combina com o layout texto da saída (use --layout)",
                   "-o /tmp/livro-param-values.txt"});
  for (const char* name :
       {"pImprimirTermos", "pAtualizarControleLivro", "pAssinCont", "pAssinSocio"}) {
    // " 1" must be refused too: the value is not trimmed first.
    for (const char* bad : {"2", "sim", "-1", " 1", ""}) {
      cases.push_back({std::string(name) + "=" + bad,
                       std::string("--param ") + name + ": '" + bad + "' não é 0 nem 1", ""});
    }
  }
  // 1234567890 is all digits and still refused, so ten digits are too many.
  for (const char* bad : {"abc", "-3", "1.5", "1234567890", ""}) {
    cases.push_back(
        {std::string("pCodigoCont=") + bad,
         std::string("--param pCodigoCont: '") + bad + "' não é um código de contador (só dígitos)",
         ""});
  }
  for (const char* name :
       {"pNomeEstab",    "pInscrFed",   "pInscrEstad",    "pDataPeriodoIni", "pDataPeriodoFim",
        "pNumLivro",     "pNumFolha",   "pTipoMovimento", "pTipoOp",         "pTipoImposto",
        "pContaCtb",     "pCodigoCFOP", "pDescrCFOP",     "pValorContabil",  "pBaseCalculo",
        "pValorImposto", "pIsentas",    "pOutras",        "pTipoResumo",     "pTexto",
        "pValor",        "pValor1",     "pValor2"}) {
    cases.push_back({std::string(name) + "=x",
                     std::string("--param ") + name +
                         ": o parâmetro é preenchido pelo relatório durante a impressão",
                     ""});
  }
  return cases;
}

TEST(ParamValues, EveryParameterRefusesWhatItDoesNotAccept) {
  // Refused before the database is opened: a missing one would say so first.
  const std::string db = "--db /nonexistent/livro-param-values.db ";
  for (const BadValue& c : BadValues()) {
    SCOPED_TRACE(c.assignment);
    // The single quotes keep an assignment with a space, such as "pAssinCont= 1", one shell
    // argument; a value holding a single quote would break the command.
    const CliResult run =
        RunCli(std::string(kRange) + db + c.extra + " --param '" + c.assignment + "'");
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_EQ(run.err, "livro-icms: " + c.message + "\n");
  }
}

TEST(ParamValues, AcceptedValuesPrint) {
  // The process id keeps test processes running at once from writing the same files.
  const std::string out = "/tmp/livro-param-values-" + std::to_string(::getpid());
  // The last set shows that names match in any letter case.
  for (const std::string& params :
       {std::string("--param pImprimirTermos=1 --param pAtualizarControleLivro=0"),
        std::string("--param ReportFor=1 --param pDataFinal=2020-01-31"),
        std::string("--param pestado=RS --param PIMPRIMIRTERMOS=0")}) {
    SCOPED_TRACE(params);
    const CliResult run = RunCli(std::string(kRange) + params + " -o " + out + ".pdf");
    EXPECT_EQ(run.status, 0) << run.err;
  }
  const CliResult text = RunCli(std::string(kRange) + "--param ReportFor=2 -o " + out + ".txt");
  EXPECT_EQ(text.status, 0) << text.err;
  std::remove((out + ".pdf").c_str());
  std::remove((out + ".txt").c_str());
}

}  // namespace
