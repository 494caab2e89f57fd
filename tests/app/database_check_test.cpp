// The database check: one small database per finding (the sample with one fault), checked on its
// own and before a print.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "cli_runner.h"
#include "host/db/database.h"
#include "support/postgres_database.h"
#include "support/test_folder.h"

namespace fs = std::filesystem;

namespace {

// Builds the sample database with one fault in it and compares what check and print say about it,
// to the letter. One table of cases drives three tests on SQLite, namely check alone, print
// checked beforehand and print checked alongside, and a filtered copy of it drives check on
// PostgreSQL. Each test makes its database first and then starts the program as a separate process
// on it. An error gives status 1 and no book; a warning leaves the status at 0 and the book is
// printed. Wrong usage is told apart by status 2.
constexpr const char* kRange = " --from 01/01/2020 --to 31/12/2020";
// The shared end of the messages on a missing table or column. Both this and the text before it
// are character pointers, which cannot be added, so the cases wrap the first part in std::string.
constexpr const char* kSchemaScript =
    "pelo script schema.sql (share/livro-icms/schema.sql na instalação, host/fiscal/schema.sql "
    "no código-fonte).";

// The cases are written as aggregates, so the order of the fields matters. The last two have
// defaults and may be left off, but a case that gives PgFault must spell out Range before it, as
// those with kRange in full do.
struct CheckCase {
  const char* Name;
  const char* Fault;    // SQL run on the sample database
  const char* Options;  // more options of check and print
  // 1 as soon as one finding is an error, 0 when there are only warnings or nothing at all. The
  // print tests also use it to decide whether a book is expected.
  int Status;           // exit status of check
  // The findings in the order they are printed, without line breaks and without the program's
  // prefix, which print adds and check does not.
  std::vector<std::string> Lines;
  // The summary's counts without the full stop, because check and print go on differently after
  // them.
  const char* Counts;
  // Begins with a space, since it is appended straight after the database's name.
  const char* Range = kRange;
  const char* PgFault = nullptr;  // the fault in PostgreSQL's SQL, where it differs
};

// Each line gets its line break, the last one too, so the summary can follow directly. An empty
// list gives an empty text, and the summary is then the whole expected output.
std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

class DatabaseCheck : public ::testing::Test {
 protected:
  // This only chooses the database's path. The file appears when a test calls MakeDatabase, which
  // therefore has to come before the program is run.
  void SetUp() override {
    dir_ = livro_test::FreshTestFolder("livro-check");
    db_ = (dir_ / "livro.db").string();
  }
  void TearDown() override { fs::remove_all(dir_); }

  // The sample database with `fault` applied.
  void MakeDatabase(const std::string& fault) {
    // The connection is local to this function, so it is gone before the test starts the program
    // on the same file.
    livro::Database db = livro::Database::OpenFile(db_);
    // One transaction holds the schema, the sample and the fault: nothing is committed until all
    // three have run, and the many inserts of the sample do not each pay for a commit of their
    // own.
    db.ExecScript("BEGIN;");
    db.ExecScript(ReadFile(LIVRO_SOURCE_DIR "/host/fiscal/schema.sql"));
    db.ExecScript(ReadFile(LIVRO_SOURCE_DIR "/sample/sample.sql"));
    db.ExecScript(fault);
    db.ExecScript("COMMIT;");
  }
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  // The names come in directory order, which is unspecified. The tests compare them with a list of
  // one name, where order plays no part; a longer list would have to be sorted.
  std::vector<std::string> Files() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_)) {
      names.push_back(entry.path().filename().string());
    }
    return names;
  }

  fs::path dir_;
  std::string db_;
};

// The parameter is added here and not in the base, so that plain tests and parametrised ones can
// share the same fixture.
class DatabaseCheckCase : public DatabaseCheck, public ::testing::WithParamInterface<CheckCase> {};

const std::vector<CheckCase>& Cases() {
  // Built on the first call and kept, so the reference returned stays valid and the three users of
  // the table read the same cases. Names must differ, as they become test names, and PostgresCases
  // picks cases out by them.
  static const std::vector<CheckCase> cases = {
      // Errors.
      {"MissingTable",
       "DROP TABLE CONTROLELIVROOBS;",
       "",
       1,
       {std::string(
            "erro: CONTROLELIVROOBS: a tabela não existe no banco de dados; ela é criada ") +
        kSchemaScript},
       "1 erro, nenhum aviso"},
      {"MissingColumn",
       "ALTER TABLE LCTOFIS DROP COLUMN VALORFCP;",
       "",
       1,
       {std::string("erro: LCTOFIS: a coluna VALORFCP não existe; ela é criada ") + kSchemaScript},
       "1 erro, nenhum aviso"},
      {"StateNotRegistered",
       "",
       "--state XX",
       1,
       {"erro: --state \"XX\": não é a sigla de um estado cadastrado em ESTADO.",
        "erro: --state \"XX\": não existe no banco de dados a tabela de regime OPCAOICMSXX do "
        "estado; o esquema cria só a do RS (OPCAOICMSRS)."},
       "2 erros, nenhum aviso"},
      {"StateNotACode",
       "",
       "--state \"R'S; DROP TABLE ESTAB\"",
       1,
       {"erro: --state \"R'S; DROP TABLE ESTAB\": não é a sigla de um estado cadastrado em "
        "ESTADO."},
       "1 erro, nenhum aviso"},
      {"StateWithoutRegimeTable",
       "",
       "--state SC",
       1,
       {"erro: --state \"SC\": não existe no banco de dados a tabela de regime OPCAOICMSSC do "
        "estado; o esquema cria só a do RS (OPCAOICMSRS)."},
       "1 erro, nenhum aviso"},
      {"DateWrittenDayFirst",
       "UPDATE LCTOFIS SET DATALCTOFIS = '21/01/2020' WHERE CODIGOEMPRESA = 1 AND CODIGOESTAB = 2 "
       "AND ID = 115;",
       "",
       1,
       {"erro: LCTOFIS (empresa 1, estab. 2, ID 115): DATALCTOFIS \"21/01/2020\" não é uma data "
        "aaaa-mm-dd."},
       "1 erro, nenhum aviso"},
      // Without an index on the entries' dates, every entry's date is tested.
      {"DateWrittenDayFirstWithoutTheDateIndex",
       "DROP INDEX LCTOFIS_PERIODO; UPDATE LCTOFIS SET DATALCTOFIS = '21/01/2020' "
       "WHERE CODIGOEMPRESA = 1 AND CODIGOESTAB = 2 AND ID = 115;",
       "",
       1,
       {"erro: LCTOFIS (empresa 1, estab. 2, ID 115): DATALCTOFIS \"21/01/2020\" não é uma data "
        "aaaa-mm-dd."},
       "1 erro, nenhum aviso"},
      {"DateThatDoesNotExist",
       "UPDATE LCTOFIS SET DATALCTOFIS = '2020-02-30' WHERE CODIGOEMPRESA = 1 AND CODIGOESTAB = 2 "
       "AND ID = 115;",
       "",
       1,
       {"erro: LCTOFIS (empresa 1, estab. 2, ID 115): DATALCTOFIS \"2020-02-30\" não é uma data "
        "aaaa-mm-dd."},
       "1 erro, nenhum aviso"},
      {"DateEmpty",
       "UPDATE ICMSRECOLHER SET DATAVENCIMENTO = '' WHERE CODIGOEMPRESA = 2 "
       "AND DATAINICIAL = '2020-01-01';",
       "",
       1,
       {"erro: ICMSRECOLHER (empresa 2, estab. 1, DATAINICIAL 2020-01-01, ORDEM 1): "
        "DATAVENCIMENTO \"\" não é uma data aaaa-mm-dd."},
       "1 erro, nenhum aviso"},
      {"AmountAsText",
       "UPDATE LCTOFIS SET VALORCONTABIL = '1.234,56' WHERE CODIGOEMPRESA = 1 AND CODIGOESTAB = 2 "
       "AND ID = 115;",
       "",
       1,
       {"erro: LCTOFIS (empresa 1, estab. 2, ID 115): VALORCONTABIL \"1.234,56\" não é um número."},
       "1 erro, nenhum aviso"},
      // A column declared TEXT keeps numbers written as text: they are text all the same.
      {"AmountInATextColumn",
       "ALTER TABLE LCTOFIS RENAME COLUMN VALORFCP TO VALORFCP_ANTIGO; "
       "ALTER TABLE LCTOFIS ADD COLUMN VALORFCP TEXT; "
       "UPDATE LCTOFIS SET VALORFCP = '10' WHERE CODIGOEMPRESA = 1 AND CODIGOESTAB = 2 "
       "AND ID = 115;",
       "",
       1,
       {"erro: LCTOFIS (empresa 1, estab. 2, ID 115): VALORFCP \"10\" não é um número."},
       "1 erro, nenhum aviso"},
      // A column declared without a type keeps an integer as it is: the smallest one too.
      {"AmountOfTheSmallestInteger",
       "ALTER TABLE LCTOFIS RENAME COLUMN VALORFCP TO VALORFCP_ANTIGO; "
       "ALTER TABLE LCTOFIS ADD COLUMN VALORFCP; "
       "UPDATE LCTOFIS SET VALORFCP = -9223372036854775808 WHERE CODIGOEMPRESA = 1 "
       "AND CODIGOESTAB = 2 AND ID = 115;",
       "",
       1,
       {"erro: LCTOFIS (empresa 1, estab. 2, ID 115): VALORFCP -9223372036854775808 está fora do "
        "que o livro imprime (até 999.999.999.999,99, com ou sem sinal)."},
       "1 erro, nenhum aviso"},
      {"AmountAsBlob",
       "UPDATE LCTOFIS SET VALORICMS = X'30' WHERE CODIGOEMPRESA = 1 AND CODIGOESTAB = 2 "
       "AND ID = 115;",
       "",
       1,
       {"erro: LCTOFIS (empresa 1, estab. 2, ID 115): VALORICMS (dados binários) não é um "
        "número."},
       "1 erro, nenhum aviso"},
      {"AmountInfinite",
       "UPDATE DEBITOVENCIDO SET VALORPROPRIO = 9e999 WHERE CODIGOEMPRESA = 1 AND CODIGOESTAB = 2;",
       "",
       1,
       {"erro: DEBITOVENCIDO (empresa 1, estab. 2, DATAINICIAL 2020-06-01, DIAVENCIMENTO 12): "
        "VALORPROPRIO Inf está fora do que o livro imprime (até 999.999.999.999,99, com ou sem "
        "sinal)."},
       "1 erro, nenhum aviso",
       kRange,
       "UPDATE DEBITOVENCIDO SET VALORPROPRIO = 'Infinity' WHERE CODIGOEMPRESA = 1 "
       "AND CODIGOESTAB = 2;"},
      {"AmountTooLarge",
       "UPDATE LCTOFIS SET BASEICMSST = -1e15 WHERE CODIGOEMPRESA = 1 AND CODIGOESTAB = 2 "
       "AND ID = 115;",
       "",
       1,
       {"erro: LCTOFIS (empresa 1, estab. 2, ID 115): BASEICMSST -1.0e+15 está fora do que o "
        "livro imprime (até 999.999.999.999,99, com ou sem sinal)."},
       "1 erro, nenhum aviso"},
      {"CodeAsText",
       "UPDATE ICMSRECOLHER SET ORDEM = 'um' WHERE CODIGOEMPRESA = 2 "
       "AND DATAINICIAL = '2020-01-01';",
       "",
       1,
       {"erro: ICMSRECOLHER (empresa 2, estab. 1, DATAINICIAL 2020-01-01, ORDEM um): ORDEM \"um\" "
        "não é um número inteiro."},
       "1 erro, nenhum aviso"},
      {"OriginNeitherEntryNorExit",
       "PRAGMA ignore_check_constraints = ON; UPDATE LCTOFIS SET ORIGEM = 'S' "
       "WHERE CODIGOEMPRESA = 1 AND CODIGOESTAB = 2 AND ID = 115;",
       "",
       1,
       {"erro: LCTOFIS (empresa 1, estab. 2, ID 115): ORIGEM \"S\" não é 'A' (entrada) nem 'B' "
        "(saída)."},
       "1 erro, nenhum aviso"},
      {"CfopOfThreeDigits",
       "UPDATE LCTOFIS SET CODIGOCFOP = '540' WHERE CODIGOEMPRESA = 1 AND CODIGOESTAB = 2 "
       "AND ID = 115;",
       "",
       1,
       {"erro: LCTOFIS (empresa 1, estab. 2, ID 115): CODIGOCFOP \"540\" não tem 4 nem 7 "
        "dígitos."},
       "1 erro, nenhum aviso"},
      {"EntryOfNoEstablishment",
       "INSERT INTO LCTOFIS (CODIGOEMPRESA, CODIGOESTAB, ID, DATALCTOFIS, ORIGEM, CODIGOCFOP) "
       "VALUES (1, 9, 1, '2020-01-05', 'A', '1102');",
       "",
       1,
       {"erro: LCTOFIS (empresa 1, estab. 9, ID 1): o estabelecimento 1:9 não existe em ESTAB."},
       "1 erro, nenhum aviso"},
      {"PeriodEndsBeforeItStarts",
       "UPDATE PERIODOAPURADOFIS SET DATAFINAL = '2020-01-31' WHERE CODIGOEMPRESA = 2 "
       "AND DATAINICIAL = '2020-02-01';",
       "",
       1,
       {"erro: PERIODOAPURADOFIS (empresa 2, estab. 1, TIPOIMPOSTO 1, DATAINICIAL 2020-02-01): "
        "DATAFINAL \"2020-01-31\" é anterior a DATAINICIAL \"2020-02-01\"."},
       "1 erro, nenhum aviso"},
      {"PeriodsOverlap",
       "INSERT INTO PERIODOAPURADOFIS VALUES (2, 1, 2, '2020-01-01', '2020-01-31'), "
       "(2, 1, 2, '2020-01-15', '2020-02-14');",
       "",
       1,
       {"erro: PERIODOAPURADOFIS (empresa 2, estab. 1, TIPOIMPOSTO 2, DATAINICIAL 2020-01-15): o "
        "período sobrepõe o período de 2020-01-01 a 2020-01-31 do mesmo tipo de imposto."},
       "1 erro, nenhum aviso"},
      {"FirstSheetAfterLast",
       "UPDATE CONTROLELIVRO SET FOLHAINICIAL = 600 WHERE CODIGOEMPRESA = 1 AND CODIGOESTAB = 1;",
       "",
       1,
       {"erro: CONTROLELIVRO (empresa 1, estab. 1, TIPOLIVRO 6): FOLHAINICIAL 600 é maior que "
        "FOLHAFINAL 500."},
       "1 erro, nenhum aviso"},
      {"LastSheetBelowOne",
       "UPDATE CONTROLELIVRO SET FOLHAFINAL = 0 WHERE CODIGOEMPRESA = 1 AND CODIGOESTAB = 2;",
       "",
       1,
       {"erro: CONTROLELIVRO (empresa 1, estab. 2, TIPOLIVRO 6): FOLHAINICIAL 1 é maior que "
        "FOLHAFINAL 0.",
        "erro: CONTROLELIVRO (empresa 1, estab. 2, TIPOLIVRO 6): FOLHAFINAL 0 é menor que 1."},
       "2 erros, nenhum aviso"},
      {"EmptySheetCaption",
       "UPDATE CONTROLELIVRO SET TEXTOFOLHA = ' ' WHERE CODIGOEMPRESA = 2;",
       "",
       1,
       {"erro: CONTROLELIVRO (empresa 2, estab. 1, TIPOLIVRO 6): TEXTOFOLHA, o texto antes do "
        "número da folha, está vazio."},
       "1 erro, nenhum aviso"},
      {"StoredNumberingOverlaps",
       "INSERT INTO CONTROLELIVROPERIODO VALUES "
       "(1, 1, 6, '2019-11-01', '2019-11-30', 2, NULL, 1, 5, '0'), "
       "(1, 1, 6, '2019-12-01', '2019-12-31', 3, 2, 4, 2, '0');",
       "",
       1,
       {"erro: CONTROLELIVROPERIODO (empresa 1, estab. 1, TIPOLIVRO 6, DATAINICIAL 2019-12-01): a "
        "numeração guardada (livro 2, folha 4, a livro 3, folha 2) usa folhas do período de "
        "2019-11-01 (livro 2, folhas 1 a 5)."},
       "1 erro, nenhum aviso"},
      // Warnings.
      {"CfopWithoutDescription",
       "DELETE FROM CFOP WHERE CODIGOCFOP = '1556';",
       "",
       0,
       {"aviso: CFOP (CODIGOCFOP 1556): não há descrição para o código, usado em 9 lançamentos; "
        "suas linhas sairão sem descrição."},
       "nenhum erro, 1 aviso"},
      {"StateWithoutName",
       "DELETE FROM ESTADO WHERE SIGLAESTADO = 'MG';",
       "",
       0,
       {"aviso: ESTADO (SIGLAESTADO MG): não há o nome do estado, usado em 20 lançamentos de "
        "LCTOFIS; seu título sairá sem nome."},
       "nenhum erro, 1 aviso"},
      {"EstablishmentWithoutRegime",
       "DELETE FROM OPCAOICMSRS WHERE CODIGOEMPRESA = 1 AND CODIGOESTAB = 3;",
       "",
       0,
       {"aviso: ESTAB (empresa 1, estab. 3): não há linha de regime de apuração em OPCAOICMSRS "
        "que conte (APURAICMS '1'); seus períodos não serão impressos."},
       "nenhum erro, 1 aviso"},
      {"EstablishmentWithoutPeriod",
       "DELETE FROM PERIODOAPURADOFIS WHERE CODIGOEMPRESA = 1 AND CODIGOESTAB = 3;",
       "",
       0,
       {"aviso: ESTAB (empresa 1, estab. 3): não há período de apuração do ICMS em "
        "PERIODOAPURADOFIS de 2020-01-01 a 2020-12-31."},
       "nenhum erro, 1 aviso"},
      {"PeriodWithoutSummary",
       "DELETE FROM APURACAOICMS WHERE CODIGOEMPRESA = 2 AND DATAINICIAL = '2020-06-01';",
       "",
       0,
       {"aviso: PERIODOAPURADOFIS (empresa 2, estab. 1, DATAINICIAL 2020-06-01): o período (até "
        "2020-06-30) não tem linhas em APURACAOICMS; o resumo de valores sairá vazio."},
       "nenhum erro, 1 aviso"},
      {"ExitsDebitDiffers",
       "UPDATE APURACAOICMS SET VALOR = VALOR + 100 WHERE CODIGOEMPRESA = 1 AND CODIGOESTAB = 2 "
       "AND DATAINICIAL = '2020-03-01' AND CODIGO = 1101;",
       "",
       0,
       {"aviso: APURACAOICMS (empresa 1, estab. 2, DATAINICIAL 2020-03-01, CODIGO 1101): a linha "
        "1101 (saídas com débito do imposto) tem 8.020,66, mas o ICMS das saídas do período soma "
        "7.920,66."},
       "nenhum erro, 1 aviso"},
      {"EntriesCreditDiffers",
       "UPDATE APURACAOICMS SET VALOR = 0 WHERE CODIGOEMPRESA = 1 AND CODIGOESTAB = 2 "
       "AND DATAINICIAL = '2020-03-01' AND CODIGO = 1201;",
       "",
       0,
       {"aviso: APURACAOICMS (empresa 1, estab. 2, DATAINICIAL 2020-03-01, CODIGO 1201): a linha "
        "1201 (entradas com crédito do imposto) tem 0,00, mas o ICMS das entradas do período "
        "soma 4.900,50."},
       "nenhum erro, 1 aviso"},
      {"OwnIcmsToCollectDiffers",
       "UPDATE ICMSRECOLHER SET VALORPROPRIO = VALORPROPRIO + 10 WHERE CODIGOEMPRESA = 2 "
       "AND DATAINICIAL = '2020-01-01';",
       "",
       0,
       {"aviso: ICMSRECOLHER (empresa 2, estab. 1, DATAINICIAL 2020-01-01): o ICMS próprio a "
        "recolher soma 4.301,20, mas a linha 1303 de APURACAOICMS (imposto a recolher) tem "
        "4.291,20."},
       "nenhum erro, 1 aviso"},
      {"ActivityEndedBeforePeriods",
       "UPDATE ESTAB SET DATAENCERATIV = '2020-10-20' WHERE CODIGOEMPRESA = 1 AND CODIGOESTAB = 3;",
       "",
       0,
       {"aviso: ESTAB (empresa 1, estab. 3): DATAENCERATIV \"2020-10-20\" é anterior a 2 períodos "
        "do intervalo, o primeiro começando em 2020-11-01."},
       "nenhum erro, 1 aviso"},
      {"ExitCfopStoredAsEntry",
       "UPDATE LCTOFIS SET CODIGOCFOP = 5102 WHERE CODIGOEMPRESA = 2 AND ID = 101;",
       "",
       0,
       {"aviso: LCTOFIS (empresa 2, estab. 1, ID 101): CODIGOCFOP \"5102\" é um CFOP de saída, mas "
        "ORIGEM 'A' o lança como entrada."},
       "nenhum erro, 1 aviso"},
      {"EntryCfopStoredAsExit",
       "UPDATE LCTOFIS SET CODIGOCFOP = 1102 WHERE CODIGOEMPRESA = 2 AND ID = 103;",
       "",
       0,
       {"aviso: LCTOFIS (empresa 2, estab. 1, ID 103): CODIGOCFOP \"1102\" é um CFOP de entrada, "
        "mas "
        "ORIGEM 'B' o lança como saída."},
       "nenhum erro, 1 aviso"},
      {"BlankEstablishmentName",
       "UPDATE ESTAB SET NOMEESTAB = '  ' WHERE CODIGOEMPRESA = 2 AND CODIGOESTAB = 1;",
       "",
       0,
       {"aviso: ESTAB (empresa 2, estab. 1): NOMEESTAB está vazio; o livro e os termos sairão "
        "sem esse nome."},
       "nenhum erro, 1 aviso"},
      {"NullCompanyName",
       // A table of another program, without the schema's NOT NULL.
       "CREATE TABLE EMPRESA2 (CODIGOEMPRESA INTEGER NOT NULL PRIMARY KEY, NOMEEMPRESA TEXT, "
       "NOMERESPONSAVEL TEXT); INSERT INTO EMPRESA2 SELECT * FROM EMPRESA; DROP TABLE EMPRESA; "
       "ALTER TABLE EMPRESA2 RENAME TO EMPRESA; "
       "UPDATE EMPRESA SET NOMEEMPRESA = NULL WHERE CODIGOEMPRESA = 2;",
       "",
       0,
       {"aviso: EMPRESA (empresa 2): NOMEEMPRESA está vazio; o livro e os termos sairão sem esse "
        "nome."},
       "nenhum erro, 1 aviso",
       kRange,
       "ALTER TABLE EMPRESA ALTER COLUMN NOMEEMPRESA DROP NOT NULL; "
       "UPDATE EMPRESA SET NOMEEMPRESA = NULL WHERE CODIGOEMPRESA = 2;"},
      {"PeriodsOverlapPastTheRange",
       "INSERT INTO PERIODOAPURADOFIS VALUES (2, 1, 2, '2020-01-01', '2020-03-31'), "
       "(2, 1, 2, '2020-03-01', '2020-03-31');",
       "",
       1,
       {"erro: PERIODOAPURADOFIS (empresa 2, estab. 1, TIPOIMPOSTO 2, DATAINICIAL 2020-03-01): o "
        "período sobrepõe o período de 2020-01-01 a 2020-03-31 do mesmo tipo de imposto.",
        "aviso: ESTAB (empresa 1, estab. 3): não há período de apuração do ICMS em "
        "PERIODOAPURADOFIS de 2020-01-01 a 2020-02-29."},
       "1 erro, 1 aviso",
       " --from 01/01/2020 --to 29/02/2020"},
      {"BidiOverrideInAName",
       "UPDATE ESTAB SET NOMEESTAB = 'COMERCIAL ' || char(8238) || 'LIAM' "
       "WHERE CODIGOEMPRESA = 2 AND CODIGOESTAB = 1;",
       "",
       0,
       {"aviso: ESTAB (empresa 2, estab. 1): NOMEESTAB \"COMERCIAL <U+202E>LIAM\" tem caracteres "
        "invisíveis ou de controle (como um que inverte o sentido do texto); o livro os imprime "
        "à vista, na forma <U+202E>."},
       "nenhum erro, 1 aviso",
       kRange,
       "UPDATE ESTAB SET NOMEESTAB = 'COMERCIAL ' || chr(8238) || 'LIAM' "
       "WHERE CODIGOEMPRESA = 2 AND CODIGOESTAB = 1;"},
      // The scope: faults outside it are not the print's business.
      {"FaultOfAnotherEstablishment",
       "UPDATE LCTOFIS SET VALORCONTABIL = 'x' WHERE CODIGOEMPRESA = 1 AND CODIGOESTAB = 2;",
       "--establishment 2:1",
       0,
       {},
       "nenhum erro, nenhum aviso"},
      {"FaultOfAPeriodOutsideTheRange",
       "UPDATE LCTOFIS SET VALORCONTABIL = 'x' WHERE CODIGOEMPRESA = 1 AND CODIGOESTAB = 2 "
       "AND DATALCTOFIS >= '2020-06-01';",
       "",
       0,
       {},
       "nenhum erro, nenhum aviso",
       " --from 01/01/2020 --to 31/05/2020"},
  };
  return cases;
}

TEST_P(DatabaseCheckCase, CheckNamesTheFindingAndExits) {
  const CheckCase& c = GetParam();
  MakeDatabase(c.Fault);
  const CliResult r = RunCli("check --db " + db_ + c.Range + " " + c.Options);
  EXPECT_EQ(r.status, c.Status) << r.err;
  // The report is the command's result, so it goes to standard output even when it lists errors.
  // The comparison is exact: a further finding, another order or another count fails the case.
  EXPECT_EQ(r.out, Joined(c.Lines) + "Verificação do banco de dados: " + c.Counts + ".\n");
  // Standard error stays empty even with status 1, because findings are not a failure of the
  // command itself.
  EXPECT_EQ(r.err, "");
}

// An error stops the print before anything is written or stored; a warning is told and the
// book prints.
TEST_P(DatabaseCheckCase, PrintChecksFirst) {
  const CheckCase& c = GetParam();
  MakeDatabase(c.Fault);
  // The bytes are taken after the fault is in and before the run, so any later difference comes
  // from the program.
  const std::string before = ReadFile(db_);
  // --update-numbering makes this a run that stores something, the kind that has to be checked
  // before it starts. It also gives an error something to prevent, both in the folder and in the
  // database.
  const CliResult r = RunCli("print --db " + db_ + c.Range + " " + c.Options +
                             " --terms --update-numbering --yes -o " + Path("livro.txt"));
  // The same findings as check gives, but print sends them to standard error with the program's
  // name before each.
  std::string told;
  for (const std::string& line : c.Lines) told += "livro-icms: " + line + "\n";
  if (c.Status != 0) {
    // Compares the beginning only, since the closing message follows. If the output is shorter
    // than expected, substr returns what there is and the comparison fails without throwing.
    EXPECT_EQ(r.err.substr(0, told.size()), told);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("livro-icms: a verificação do banco de dados encontrou " +
                         std::string(c.Counts) + "; nada foi impresso"),
              std::string::npos)
        << r.err;
    // The database alone is left, so the run has made no book and has left no working file beside
    // it.
    EXPECT_EQ(Files(), std::vector<std::string>{"livro.db"});
    // Compared inside EXPECT_TRUE so that a failure does not print two whole binary databases.
    EXPECT_TRUE(ReadFile(db_) == before) << "the database changed";
  } else {
    // Warnings come before anything else on standard error. The cases outside the scope have no
    // lines, so here they compare two empty texts, and the status and the file carry the test.
    EXPECT_EQ(r.err.substr(0, told.size()), told);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(fs::exists(Path("livro.txt")));
  }
}

// A run that stores nothing is checked beside the print, in one process or in workers: it tells
// what the check before the print tells, and an error still leaves nothing written.
TEST_P(DatabaseCheckCase, PrintCheckedBesideTheRunEndsAsOneCheckedFirst) {
  const CheckCase& c = GetParam();
  MakeDatabase(c.Fault);
  // Taken before the reference run as well, so the comparison at the end covers all three runs of
  // a refused case.
  const std::string before = ReadFile(db_);
  const std::string print = "print --db " + db_ + c.Range + " " + c.Options + " --terms ";
  // This run stores the numbering and is therefore checked beforehand; its standard error is the
  // reference for the two runs below.
  const CliResult first = RunCli(print + "--update-numbering --yes -o " + Path("primeiro.txt"));
  // The folder has to be back to the database alone before the loop looks at it. Where the run was
  // refused there is no such file, and remove then does nothing.
  fs::remove(Path("primeiro.txt"));
  std::string told;
  for (const std::string& line : c.Lines) told += "livro-icms: " + line + "\n";
  // The first value keeps the print in one process and the second divides it among workers; both
  // have to end alike.
  for (const char* jobs : {"1", "2"}) {
    SCOPED_TRACE(std::string("--jobs ") + jobs);
    const CliResult r = RunCli(print + "--jobs " + jobs + " -o " + Path("livro.txt"));
    EXPECT_EQ(r.status, c.Status == 0 ? 0 : 1) << r.err;
    EXPECT_EQ(r.err.substr(0, told.size()), told);
    if (c.Status != 0) {
      // The whole text has to agree, closing message included. The two runs write to different
      // names, so this also requires that a refusal does not mention the output file.
      EXPECT_EQ(r.err, first.err);
      EXPECT_EQ(Files(), std::vector<std::string>{"livro.db"});
    } else {
      EXPECT_TRUE(fs::exists(Path("livro.txt")));
      // Without this, the book left by the first round would satisfy the existence check of the
      // second.
      fs::remove(Path("livro.txt"));
    }
  }
  // Left to the refused cases, because with warnings the reference run goes through and may store
  // its numbering in the database.
  if (c.Status != 0) {
    EXPECT_TRUE(ReadFile(db_) == before) << "the database changed";
  }
}

// A stored text's invisible controls reach the book written visibly, never as themselves.
TEST_F(DatabaseCheck, TheBookShowsABidiOverrideVisibly) {
  // 8238 is the decimal form of 202E, so the name holds the character that the book is expected to
  // show as <U+202E>.
  MakeDatabase(
      "UPDATE ESTAB SET NOMEESTAB = 'COMERCIAL ' || char(8238) || 'LIAM' "
      "WHERE CODIGOEMPRESA = 2 AND CODIGOESTAB = 1;");
  // Only the renamed establishment is printed, so the name looked for comes from the changed row.
  const CliResult r =
      RunCli("print --db " + db_ + kRange + " --establishment 2:1 -o " + Path("livro.txt"));
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string book = ReadFile(Path("livro.txt"));
  EXPECT_NE(book.find("Contribuinte: COMERCIAL <U+202E>LIAM"), std::string::npos) << book;
  // The visible form alone would not be enough: a book with both the code and the character itself
  // would still have its text turned round.
  EXPECT_EQ(book.find("\u202E"), std::string::npos);
}

// The name of each case becomes the test's suffix, so a failure names the finding at once and a
// single one can be run by filter.
INSTANTIATE_TEST_SUITE_P(EachFinding, DatabaseCheckCase, ::testing::ValuesIn(Cases()),
                         [](const auto& test) { return std::string(test.param.Name); });

// The ground the other cases stand on: the sample has no finding of its own, so whatever a case
// reports comes from its fault.
TEST_F(DatabaseCheck, TheSampleChecksClean) {
  MakeDatabase("");
  // The empty text leaves out the range altogether, which check accepts although print demands
  // one.
  for (const std::string range : {"", " --from 01/01/2020 --to 31/12/2020"}) {
    const CliResult r = RunCli("check --db " + db_ + range);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Verificação do banco de dados: nenhum erro, nenhum aviso.\n") << range;
  }
  // Without --db the command still has a database to check, and its summary has to be the same.
  const CliResult builtIn = RunCli("check");
  EXPECT_EQ(builtIn.status, 0) << builtIn.err;
  EXPECT_EQ(builtIn.out, "Verificação do banco de dados: nenhum erro, nenhum aviso.\n");
}

// The fault hits 32 entries. Twenty are listed, one line stands for the other 12, and the summary
// makes 22 lines; the summary still counts all 32.
TEST_F(DatabaseCheck, ListsTwentyOfAKindThenCountsTheRest) {
  MakeDatabase(
      "UPDATE LCTOFIS SET VALORCONTABIL = '-' WHERE CODIGOEMPRESA = 1 AND CODIGOESTAB = 2 "
      "AND ID < 400;");
  const CliResult r = RunCli("check --db " + db_ + kRange);
  EXPECT_EQ(r.status, 1);
  std::vector<std::string> lines;
  // Cuts the output at each line break. Text after the last break would be dropped, which is why
  // the number of lines is asserted before any is read by its index.
  for (std::size_t start = 0, end; (end = r.out.find('\n', start)) != std::string::npos;
       start = end + 1) {
    lines.push_back(r.out.substr(start, end - start));
  }
  ASSERT_EQ(lines.size(), 22u) << r.out;
  EXPECT_EQ(lines[0],
            "erro: LCTOFIS (empresa 1, estab. 2, ID 101): VALORCONTABIL \"-\" não é um número.");
  // Follows the twenty findings at 0 to 19 and keeps their "erro" prefix; 32 less 20 gives the 12.
  EXPECT_EQ(lines[20], "erro: … e mais 12.");
  EXPECT_EQ(lines[21], "Verificação do banco de dados: 32 erros, nenhum aviso.");
}

// The print checks the range and the state it prints: --param pDataFinal and pEstado count as
// --to and --state do.
TEST_F(DatabaseCheck, PrintChecksTheScopeOfItsParameters) {
  // The fault starts on 1 June, one day after the --to that all the runs below give, so it can be
  // seen only if something widens the range.
  MakeDatabase(
      "UPDATE LCTOFIS SET VALORCONTABIL = 'x' WHERE CODIGOEMPRESA = 1 AND CODIGOESTAB = 2 "
      "AND DATALCTOFIS >= '2020-06-01';");
  struct Run {
    std::string Options;
    int Status;
    std::string Told;
  };
  // With no parameter the fault is out of range and the book prints. pDataFinal moves the end to
  // December and brings in entry 601. The last run writes pestado in small letters, so the
  // parameter has to be recognised whatever its case, and it fails on the missing regime table and
  // not on the amount.
  const std::vector<Run> runs = {
      {"", 0, ""},
      {" --param pDataFinal=31/12/2020", 1,
       "livro-icms: erro: LCTOFIS (empresa 1, estab. 2, ID 601): VALORCONTABIL \"x\" não é um "
       "número."},
      {" --param pestado=SC", 1, "OPCAOICMSSC do estado"},
  };
  for (const Run& run : runs) {
    const CliResult r = RunCli("print --db " + db_ + " --from 01/01/2020 --to 31/05/2020" +
                               run.Options + " -o " + Path("livro.txt"));
    EXPECT_EQ(r.status, run.Status) << run.Options << "\n" << r.err;
    // An empty text is found in any string, so for the first run this asserts nothing and the
    // status and the file decide.
    EXPECT_NE(r.err.find(run.Told), std::string::npos) << r.err;
    EXPECT_EQ(fs::exists(Path("livro.txt")), run.Status == 0) << run.Options;
    // Each run has to start without a book, or a refused one would seem to have printed.
    fs::remove(Path("livro.txt"));
  }
}

// --no-check prints a database the check would refuse.
TEST_F(DatabaseCheck, NoCheckSkipsTheCheck) {
  // The caption is blank, which counts as an error and not as a warning, so a checked print would
  // stop here.
  MakeDatabase("UPDATE CONTROLELIVRO SET TEXTOFOLHA = '' WHERE CODIGOEMPRESA = 2;");
  const CliResult r = RunCli("print --db " + db_ + kRange + " --no-check -o " + Path("livro.txt"));
  EXPECT_EQ(r.status, 0) << r.err;
  // The findings must be absent altogether: the option skips the check and does not merely ignore
  // its result.
  EXPECT_EQ(r.err.find("erro:"), std::string::npos) << r.err;
  EXPECT_TRUE(fs::exists(Path("livro.txt")));
}

// These runs fail before any finding is made, so the status is 2 and not 1, and standard output
// lacks even the summary.
TEST_F(DatabaseCheck, BadUsageExitsTwo) {
  MakeDatabase("");
  struct Usage {
    std::string Options;
    std::string Message;
  };
  // The first two differ in kind: 7:7 is well formed but names no establishment, while 7 does not
  // have the form at all.
  const std::vector<Usage> cases = {
      {"--db " + db_ + " --establishment 7:7", "7:7"},
      {"--db " + db_ + " --establishment 7", "--establishment: '7'"},
      {"--db " + db_ + " --from 31/12/2020 --to 01/01/2020",
       "--from: a data inicial é posterior à data final (--to)"},
      {"--db " + db_ + " --from 32/01/2020", "--from: '32/01/2020'"},
      {"--db " + Path("nenhum.db"), "nenhum.db não existe"},
  };
  for (const Usage& c : cases) {
    const CliResult r = RunCli("check " + c.Options);
    EXPECT_EQ(r.status, 2) << c.Options;
    EXPECT_EQ(r.out, "") << c.Options;
    EXPECT_NE(r.err.find(c.Message), std::string::npos) << r.err;
  }
  // SQLite creates a missing file when it is opened with its default flags, so a mistyped name
  // could otherwise leave an empty database behind.
  EXPECT_FALSE(fs::exists(Path("nenhum.db")));
}

// The same findings from PostgreSQL: the sample written there by sample-db, with the same fault.
// A date, amount or code column there holds only what its type allows, and the origin's
// constraint always holds: the faults against them cannot be written.
class PostgresCheck : public ::testing::Test {
 protected:
  // The check for a server comes before anything is made. The database is held in an optional for
  // that reason: as a plain member it would be made with the fixture, ahead of this check.
  void SetUp() override {
    LIVRO_NEED_POSTGRES();
    pg_.emplace();
    dir_ = livro_test::FreshTestFolder("livro-check-pg");
  }
  void TearDown() override {
    // The test framework calls TearDown even when SetUp has ended early, and the folder's path is
    // then still empty.
    if (!dir_.empty()) fs::remove_all(dir_);
    // Gives up the test's database here, at a fixed point, and does nothing if none was made.
    pg_.reset();
  }
  // Quoted for the shell, because a connection string can hold spaces and has to arrive as one
  // argument.
  std::string Server() const { return "'" + pg_->Conninfo() + "'"; }
  // The sample is written by the program's own sample-db command, not by running the SQLite
  // scripts. The function returns void because ASSERT_EQ needs that; when it fails, it leaves this
  // function and not the calling test.
  void MakeDatabase(const std::string& fault) {
    const CliResult r = RunCli("sample-db " + Server());
    ASSERT_EQ(r.status, 0) << r.err;
    // The connection is a temporary that ends with this statement, so it is closed before the
    // program is started on the database.
    if (!fault.empty()) livro::Database::OpenPostgres(pg_->Conninfo()).ExecScript(fault);
  }

  std::optional<PostgresTestDatabase> pg_;
  fs::path dir_;
};

class PostgresCheckCase : public PostgresCheck, public ::testing::WithParamInterface<CheckCase> {};

// Drops the faults that PostgreSQL's column types or constraints would refuse. The two scope cases
// go as well, since both write 'x' into an amount column. Names are compared as text, so a case
// renamed in the table above has to be renamed here too, or it comes back and its fault fails to
// run.
std::vector<CheckCase> PostgresCases() {
  static const std::set<std::string> typedAway = {"DateWrittenDayFirst",
                                                  "DateWrittenDayFirstWithoutTheDateIndex",
                                                  "DateThatDoesNotExist",
                                                  "DateEmpty",
                                                  "AmountAsText",
                                                  "AmountInATextColumn",
                                                  "AmountAsBlob",
                                                  "AmountOfTheSmallestInteger",
                                                  "CodeAsText",
                                                  "OriginNeitherEntryNorExit",
                                                  "FaultOfAnotherEstablishment",
                                                  "FaultOfAPeriodOutsideTheRange"};
  std::vector<CheckCase> cases;
  for (const CheckCase& c : Cases()) {
    // Copies keep the order of the table, and a new case is taken in unless its name is listed
    // above.
    if (typedAway.count(c.Name) == 0) cases.push_back(c);
  }
  return cases;
}

TEST_P(PostgresCheckCase, SameFindingsAsFromSqlite) {
  const CheckCase& c = GetParam();
  // Most faults are SQL that both databases accept. The variant serves where they part: chr in
  // place of char, 'Infinity' in place of 9e999, and dropping NOT NULL directly in place of
  // rebuilding the table.
  MakeDatabase(c.PgFault != nullptr ? c.PgFault : c.Fault);
  const CliResult r = RunCli("check --db " + Server() + c.Range + " " + c.Options);
  EXPECT_EQ(r.status, c.Status) << r.err;
  // The expected text is the one used for SQLite, so dates, amounts and keys have to be written
  // alike whichever database they come from.
  EXPECT_EQ(r.out, Joined(c.Lines) + "Verificação do banco de dados: " + c.Counts + ".\n");
  EXPECT_EQ(r.err, "");
}

INSTANTIATE_TEST_SUITE_P(EachFinding, PostgresCheckCase, ::testing::ValuesIn(PostgresCases()),
                         [](const auto& test) { return std::string(test.param.Name); });

TEST_F(PostgresCheck, TheSampleChecksCleanAndAFaultStopsThePrint) {
  MakeDatabase("");
  for (const std::string range : {"", " --from 01/01/2020 --to 31/12/2020"}) {
    const CliResult r = RunCli("check --db " + Server() + range);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Verificação do banco de dados: nenhum erro, nenhum aviso.\n") << range;
  }
  // The fault goes into the very database that has just been found without one, so the refusal
  // below is due to this change.
  livro::Database::OpenPostgres(pg_->Conninfo())
      .ExecScript("UPDATE CONTROLELIVRO SET TEXTOFOLHA = ' ' WHERE CODIGOEMPRESA = 2;");
  const std::string output = (dir_ / "livro.txt").string();
  const CliResult r =
      RunCli("print --db " + Server() + kRange + " --terms --update-numbering --yes -o " + output);
  EXPECT_EQ(r.status, 1) << r.err;
  // The 22 characters end within the table's name, enough to show that the finding is the first
  // thing told and concerns the changed table.
  EXPECT_EQ(r.err.substr(0, 22), "livro-icms: erro: CONT") << r.err;
  EXPECT_NE(r.err.find("nada foi impresso"), std::string::npos) << r.err;
  // The refusal has to come before the output file is created, as it does with SQLite.
  EXPECT_FALSE(fs::exists(output));
}

}  // namespace
