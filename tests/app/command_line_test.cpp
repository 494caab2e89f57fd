// The command line itself: usage errors, help, versions and the sample database's overwrite guard.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "cli_runner.h"

namespace fs = std::filesystem;

namespace {

// Runs the executable with wrong and right command lines and compares its exit status and texts. A
// usage error ends with status 2, nothing on standard output and one message on standard error; a
// failure met later, such as a module that cannot be loaded or a table that is not there, ends
// with 1. The usage cases are a table fed to one parametrised test, while help, version, the
// overwrite guard and the SQL trace have tests of their own. The range below ends in a space so
// that options can be appended directly.
constexpr const char* kRange = "print --from 01/01/2020 --to 31/01/2020 ";

// The message leaves out the program's prefix and the final newline, which the test adds before
// comparing. The name becomes the suffix of the test's name, so it has to be unique and made of
// letters and digits.
struct UsageCase {
  const char* name;
  std::string args;
  const char* message;  // the whole Portuguese message after the program's prefix
};

class UsageErrors : public ::testing::TestWithParam<UsageCase> {};

// The whole of standard error is compared, so a second line, or a usage text printed after the
// message, would fail the case.
TEST_P(UsageErrors, ExitTwoWithThePortugueseMessage) {
  const UsageCase& c = GetParam();
  const CliResult run = RunCli(c.args);
  EXPECT_EQ(run.status, 2) << run.err;
  EXPECT_EQ(run.err, std::string("livro-icms: ") + c.message + "\n");
  EXPECT_TRUE(run.out.empty()) << run.out;
}

// Some cases fix which error wins: with both an unknown option and no range, the unknown option is
// reported. In MissingValue, --from comes last so that no other word can be taken as its value.
INSTANTIATE_TEST_SUITE_P(
    CommandLine, UsageErrors,
    ::testing::Values(
        UsageCase{"UnknownCommand", "bogus",
                  "comando desconhecido: 'bogus'; os comandos são: print, check, sample-db, "
                  "init-db, version, numbering, serve, sign, verify, import-efd, user, "
                  "import-xml, cfop-map, assess, due-day, help"},
        UsageCase{"NoCommand", "",
                  "falta o comando; os comandos são: print, check, sample-db, init-db, version, "
                  "numbering, serve, sign, verify, import-efd, user, import-xml, cfop-map, "
                  "assess, due-day, help (veja 'livro-icms --help')"},
        UsageCase{"UnknownOption", std::string(kRange) + "--bogus",
                  "opção desconhecida: --bogus (veja 'livro-icms print --help')"},
        UsageCase{"UnknownOptionBeforeTheRange", "print --bogus",
                  "opção desconhecida: --bogus (veja 'livro-icms print --help')"},
        UsageCase{"MissingRange", "print",
                  "falta --from, que é obrigatório (veja 'livro-icms print --help')"},
        UsageCase{"MissingValue", "print --to 31/01/2020 --from", "--from: falta o valor da opção"},
        UsageCase{"OutputOfTheWrongKind", std::string(kRange) + "-o /tmp/a.docx",
                  "--output: Tipo de arquivo de saída desconhecido: '/tmp/a.docx' (use .pdf, "
                  ".png ou .txt)"},
        UsageCase{"GraphicLayoutToText", std::string(kRange) + "--layout graphic -o /tmp/a.txt",
                  "--output: o layout gráfico imprime em .pdf ou .png, não em .txt"},
        UsageCase{"AccountantCodeNotANumber", std::string(kRange) + "--accountant-code abc",
                  "--accountant-code: 'abc' não é um código de contador (só dígitos)"},
        UsageCase{"AccountantSignsWithoutCode", std::string(kRange) + "--terms --accountant-signs",
                  "--accountant-signs: informe com --accountant-code o contador que assina"},
        UsageCase{"JobsOutOfRange", std::string(kRange) + "-j 0",
                  "--jobs: '0' deve ser um número inteiro de 1 a 256"},
        UsageCase{"LockTimeoutNotANumber", std::string(kRange) + "--lock-timeout 1m",
                  "--lock-timeout: '1m' deve ser um número inteiro de 0 a 86400"},
        UsageCase{"UnknownEncoding", std::string(kRange) + "--encoding latin9",
                  "--encoding: 'latin9' deve ser um destes: utf-8, cp850, iso-8859-1"},
        UsageCase{"NotADate", "print --from 32/01/2020 --to 31/01/2020",
                  "--from: '32/01/2020' não é uma data (dd/mm/aaaa ou aaaa-mm-dd)"},
        UsageCase{"BadEstablishment", std::string(kRange) + "--establishment 1-1",
                  "--establishment: '1-1' não está na forma EMP:EST (códigos da empresa e do "
                  "estabelecimento)"},
        UsageCase{"BadParam", std::string(kRange) + "--param pEstado",
                  "--param: 'pEstado' não está na forma NOME=VALOR"},
        UsageCase{"UnknownParam", std::string(kRange) + "--param pNada=1",
                  "--param pNada: o relatório não tem o parâmetro pNada"},
        UsageCase{"MissingDatabase", std::string(kRange) + "--db /nonexistent/x.db",
                  "--db: o arquivo de banco de dados /nonexistent/x.db não existe"},
        UsageCase{"SampleWithoutFile", "sample-db",
                  "falta ARQUIVO, que é obrigatório (veja 'livro-icms sample-db --help')"},
        UsageCase{"FlagWithAValue", std::string(kRange) + "--terms=talvez",
                  "--terms: valor inválido"}),
    [](const ::testing::TestParamInfo<UsageCase>& p) { return std::string(p.param.name); });

TEST(Help, ListsCommandsOptionsParametersAndExamplesInPortuguese) {
  for (const char* args : {"--help", "help"}) {
    const CliResult r = RunCli(args);
    EXPECT_EQ(r.status, 0) << args;
    EXPECT_NE(r.out.find("Uso: livro-icms [OPÇÕES] [COMANDO]"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("sample-db"), std::string::npos) << r.out;
    // The English heading must be gone altogether, not merely joined by the Portuguese one.
    EXPECT_EQ(r.out.find("Usage"), std::string::npos) << r.out;
  }
  const CliResult print = RunCli("print --help");
  EXPECT_EQ(print.status, 0);
  EXPECT_NE(print.out.find("Uso: livro-icms print [OPÇÕES]"), std::string::npos) << print.out;
  EXPECT_NE(print.out.find("pCodigoCont             código do contador que assina"),
            std::string::npos)
      << print.out;
  EXPECT_NE(print.out.find("Exemplos:"), std::string::npos);
  // An example is recognised by a line break and two spaces before the command, so the usage line,
  // where the command follows "Uso: ", is not counted. Each search starts one past the last hit;
  // from the same place it would find that hit for ever.
  size_t examples = 0;
  for (auto at = print.out.find("\n  livro-icms print"); at != std::string::npos;
       at = print.out.find("\n  livro-icms print", at + 1)) {
    ++examples;
  }
  EXPECT_EQ(examples, 3u) << print.out;
  for (const char* english : {"Options", "REQUIRED", "Print this help"}) {
    EXPECT_EQ(print.out.find(english), std::string::npos) << english;
  }
}

TEST(Version, ShowsTheProgramAndTheModule) {
  for (const char* args : {"--version", "-V", "version"}) {
    const CliResult r = RunCli(args);
    EXPECT_EQ(r.status, 0) << r.err;
    // rfind with position 0 can match only at the start, so this tests a prefix and leaves the
    // rest of the version open.
    EXPECT_EQ(r.out.rfind("livro-icms 1.", 0), 0u) << r.out;
    // The line breaks on both sides make this a match of a whole line.
    EXPECT_NE(r.out.find("\nmódulo TkFisORLivroApuracaoICMSRSSimples [versao: 1.1.31.0]\n"),
              std::string::npos)
        << r.out;
  }
  // The command line itself is valid here, so the failure has status 1 and not the 2 of a usage
  // error.
  const CliResult missing = RunCli("version --module /nonexistent/module.so");
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.err.rfind("livro-icms: não foi possível carregar o módulo de relatório", 0), 0u)
      << missing.err;
}

TEST(SampleDb, RefusesAnExistingFileUnlessForced) {
  // The process number keeps test processes that run at the same time from sharing the file.
  const fs::path file =
      fs::temp_directory_path() / ("livro-sample-" + std::to_string(getpid()) + ".db");
  { std::ofstream(file) << "the company's own database"; }
  const CliResult refused = RunCli("sample-db " + file.string());
  EXPECT_EQ(refused.status, 2);
  EXPECT_EQ(refused.err, "livro-icms: sample-db: o arquivo " + file.string() +
                             " já existe; use --force para substituí-lo pelo banco de exemplo\n");
  // The refusal must come before the file is opened for writing, or these contents would already
  // be lost.
  EXPECT_EQ(ReadFile(file.string()), "the company's own database");

  const CliResult forced = RunCli("sample-db --force " + file.string());
  EXPECT_EQ(forced.status, 0) << forced.err;
  // These are the first bytes of a SQLite database, so the old text has been replaced and not
  // added to.
  EXPECT_EQ(ReadFile(file.string()).rfind("SQLite format 3", 0), 0u);
  fs::remove(file);
}

}  // namespace

namespace {

TEST(Verbose, SqlTextOnlyWithVerbose) {
  // SQLite takes a file of zero bytes as a database without tables, so it opens and the run fails
  // at its queries.
  const fs::path empty =
      fs::temp_directory_path() / ("livro-empty-" + std::to_string(getpid()) + ".db");
  { std::ofstream create(empty); }
  // --no-check: the check of the database would name the missing tables before any SQL runs.
  const std::string args = std::string(kRange) + "--no-check --db " + empty.string() + " -o " +
                           (fs::temp_directory_path() / "livro-empty.pdf").string();
  const CliResult plain = RunCli(args);
  EXPECT_EQ(plain.status, 1);
  // The table at fault is named in both modes; the text of the statement is kept for --verbose.
  EXPECT_NE(plain.err.find("ESTAB"), std::string::npos) << plain.err;
  EXPECT_EQ(plain.err.find("SQL:"), std::string::npos) << plain.err;
  EXPECT_EQ(plain.err.find("select"), std::string::npos) << plain.err;
  // The same arguments are run again, so the added option alone accounts for the SQL in the
  // output.
  const CliResult verbose = RunCli(args + " --verbose");
  EXPECT_EQ(verbose.status, 1);
  EXPECT_NE(verbose.err.find("SQL: select"), std::string::npos) << verbose.err;
  fs::remove(empty);
}

}  // namespace
