// Importing the fixture files into a database: what each record brings, refusals, re-imports.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "host/db/transaction.h"
#include "host/efd/efd_importer.h"
#include "support/database_dump.h"

namespace fs = std::filesystem;

namespace {

// Imports fixture files into a scratch database and compares what was stored, and the messages
// given, with expected text. SetUp builds an empty database from the schema; Import runs one or
// more files in a single transaction and returns their messages; Rows, Entries and Dump then read
// the result back. A test that needs a fresh start halfway calls SetUp again, which replaces the
// database file and the connection. Expected messages go through Fixture too, because the
// importer's messages open with the path it was given.
std::string Fixture(const std::string& name) {
  return std::string(LIVRO_SOURCE_DIR) + "/tests/efd/fixtures/" + name;
}

// Binary mode keeps the bytes as they are on disk. A file that cannot be opened gives an empty
// string, not an error.
std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class EfdImport : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name make the path unique, so tests running in parallel
    // processes do not share a database.
    path_ = (fs::temp_directory_path() /
             ("livro-efd-" + std::to_string(getpid()) + "-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".db"))
                .string();
    // Clears what an earlier run left; a missing file is no error. When a test calls SetUp again
    // while db_ is still open, POSIX keeps the removed file alive for the old connection, and the
    // next line creates a new file under the same name.
    fs::remove(path_);
    db_ = std::make_unique<livro::Database>(livro::Database::OpenFile(path_));
    db_->ExecScript(ReadText(LIVRO_SOURCE_DIR "/host/fiscal/schema.sql"));
  }
  void TearDown() override {
    // The connection is closed before its file is removed.
    db_.reset();
    fs::remove(path_);
  }

  /// Imports the files in one transaction, committed when there is no error.
  livro::EfdMessages Import(const std::vector<std::string>& names,
                            livro::ReductionColumn reduction = livro::ReductionColumn::Isentas) {
    livro::EfdMessages messages;
    livro::EfdImportSettings settings;
    settings.Reducao = reduction;
    // This is the regime the tests later find in OPCAOICMSRS.
    settings.Regime = 1;
    // Without a Commit the transaction just ends with this scope, which is how a refused run
    // leaves the database as it was.
    livro::DatabaseTransaction transaction(*db_);
    livro::EfdImporter importer(*db_, tables_, settings, messages);
    // An error in one file does not end the loop: the later names are still imported, and their
    // messages gathered, before the commit is decided.
    for (const std::string& name : names) importer.ImportFile(Fixture(name));
    if (messages.ErrorCount() == 0) transaction.Commit();
    return messages;
  }

  /// The rows of a query, one line each, fields joined by "|".
  std::vector<std::string> Rows(const std::string& sql) {
    // The query runs on the current db_, so it also works after Dump or SetUp has replaced the
    // connection.
    auto ds = ExecutarSQL(sql, {}, true, false, -1, {}, db_.get(), true);
    std::vector<std::string> rows;
    for (ds->First(); !ds->Eof(); ds->Next()) {
      std::string row;
      // A null is written as the word NULL, so it cannot be mistaken for an empty field. Amounts
      // come out with a decimal comma and no trailing zeros, as in "76,5".
      for (int i = 0; i < ds->FieldCount(); ++i)
        row += (i > 0 ? "|" : "") + (ds->Fields(i).IsNull() ? "NULL" : ds->Fields(i).AsString());
      rows.push_back(row);
    }
    return rows;
  }

  // Rows come in ID order, not by date, so the expected lists can go back in time, as from 15/01
  // to 11/01 in the coupon test.
  std::vector<std::string> Entries() {
    return Rows(
        "select DATALCTOFIS, ORIGEM, CODIGOCFOP, VALORCONTABIL, BASEICMS, VALORICMS, "
        "ISENTASICMS, OUTRASICMS, SIGLAESTADO, BASEICMSST, VALORICMSST, VALORDIFAL, VALORFCP "
        "from LCTOFIS order by ID");
  }
  // Closes the connection before the file is read from outside, then opens the same file again
  // without running the schema. The data stays, but anything still holding the old connection
  // would be left with a dead one.
  std::string Dump() {
    db_.reset();
    std::string dump = DumpDatabaseFile(path_);
    db_ = std::make_unique<livro::Database>(livro::Database::OpenFile(path_));
    return dump;
  }

  // Loaded when the fixture object is built, once per test; calling SetUp again does not reload
  // it.
  livro::EfdReferenceTables tables_ = livro::EfdReferenceTables::Load(LIVRO_SOURCE_DIR "/data");
  std::string path_;
  std::unique_ptr<livro::Database> db_;
};

// Follows one ordinary month through the tables it fills, from the company down to the tax due,
// and ends by requiring that no warning was raised.
TEST_F(EfdImport, PlainMonthFillsEstablishmentEntriesSummaryAndObservations) {
  const livro::EfdMessages m = Import({"plain_month.txt"});
  ASSERT_EQ(m.ErrorCount(), 0u) << ::testing::PrintToString(m.ErrorLines());
  EXPECT_EQ(Rows("select CODIGOEMPRESA, NOMEEMPRESA from EMPRESA"),
            std::vector<std::string>{"1|COMERCIAL EXEMPLO DO SUL LTDA"});
  EXPECT_EQ(Rows("select CODIGOESTAB, TIPOINSCR, INSCRFEDERAL, INSCRESTAD, SIGLAESTADO, "
                 "ENDERECO, MUNICIPIO from ESTAB"),
            std::vector<std::string>{"1|1|11222333000181|0960001234|RS|RUA DOS ANDRADAS, 1234 "
                                     "SALA 2 - CENTRO HISTÓRICO|PORTO ALEGRE"});
  EXPECT_EQ(Rows("select NOMECONT, CRC, CPF from CONTADOR join CONTADORCPF using (CODIGOCONT)"),
            std::vector<std::string>{"ANA PAULA CONTADORA|RS-012345/O-2|12345678909"});
  EXPECT_EQ(Rows("select TIPOIMPOSTO, DATAINICIAL, DATAFINAL from PERIODOAPURADOFIS"),
            std::vector<std::string>{"1|01/01/2024|31/01/2024"});
  // The date is the first day of the file's period, and the 1 is the regime set by Import.
  EXPECT_EQ(Rows("select DATAICMSRS, REGIMEAPURACAO from OPCAOICMSRS"),
            std::vector<std::string>{"01/01/2024|1"});
  // The cancelled note brings nothing; the NFC-e without participant is of the own state.
  EXPECT_EQ(Entries(), (std::vector<std::string>{
                           "05/01/2024|A|1102|1000|1000|170|0|0|RS|0|0|0|0",
                           "10/01/2024|B|6102|2000|2000|240|0|0|SC|0|0|0|0",
                           "12/01/2024|B|5102|500|500|85|0|0|RS|0|0|0|0",
                       }));
  EXPECT_EQ(Rows("select SEQ, TEXTO from CONTROLELIVROOBS where TIPOLIVRO = 6"),
            std::vector<std::string>{"1|Mercadoria recebida em bonificação."});
  EXPECT_EQ(Rows("select ORDEM, DATAVENCIMENTO, VALORPROPRIO, VALORST from ICMSRECOLHER"),
            std::vector<std::string>{"1|12/02/2024|155|0"});
  // The figures follow from the entries above: 1101 is the tax of the two B rows, 240 + 85 = 325;
  // 1201 is the A row's 170; 1303 is the difference, 155, the same amount as in ICMSRECOLHER; 1401
  // equals the B rows' 2000 + 500.
  EXPECT_EQ(Rows("select CODIGO, VALOR from APURACAOICMS where CODIGO in (1101, 1201, 1303, 1401) "
                 "order by CODIGO"),
            (std::vector<std::string>{"1101|325", "1201|170", "1303|155", "1401|2500"}));
  // Only the states that occur in the rows are expected here.
  EXPECT_EQ(Rows("select SIGLAESTADO, NOMEESTADO from ESTADO order by 1"),
            (std::vector<std::string>{"RS|RIO GRANDE DO SUL", "SC|SANTA CATARINA"}));
  EXPECT_EQ(m.WarningCount(), 0u) << ::testing::PrintToString(m.WarningLines());
}

// In each expected row base, Isentas and Outras add up to VALORCONTABIL: 600 + 400 + 0 = 1000 for
// CFOP 2102. The substitution amounts, 1300 and 50 in the last row, stay outside that sum. The two
// 6403 rows share date and state and are still kept apart.
TEST_F(EfdImport, ColumnsByCstOnEntriesAndExitsInAndOutOfTheState) {
  ASSERT_EQ(Import({"cst_columns.txt"}).ErrorCount(), 0u);
  EXPECT_EQ(Entries(), (std::vector<std::string>{
                           "02/01/2024|A|1101|1100|1000|170|0|100|RS|0|0|0|0",
                           "04/01/2024|A|2102|1000|600|72|400|0|SC|0|0|0|0",
                           "05/01/2024|B|5102|800|0|0|800|0|RS|0|0|0|0",
                           "06/01/2024|B|6403|1500|0|0|0|1500|SP|0|0|0|0",
                           "06/01/2024|B|6403|250|0|0|0|250|SP|0|0|0|0",
                           "07/01/2024|B|7101|700|500|60|0|200|EX|0|0|0|0",
                           "08/01/2024|B|5401|1200|1000|170|0|200|RS|1300|50|0|0",
                       }));
  // The same month is imported again with the other setting. It replaces the first import, so one
  // 2102 row is found, with its reduced part of 400 moved from Isentas to Outras.
  Import({"cst_columns.txt"}, livro::ReductionColumn::Outras);
  EXPECT_EQ(Rows("select ISENTASICMS, OUTRASICMS from LCTOFIS where CODIGOCFOP = '2102'"),
            std::vector<std::string>{"0|400"});
}

// Coupons, bills and freight end up in the same table as ordinary notes. The tax can be checked
// against the base: 450 at 17% is 76,5 and 300 at 12% is 36.
TEST_F(EfdImport, FiscalPrinterCouponsUtilityBillsAndFreight) {
  ASSERT_EQ(Import({"ecf_utilities.txt"}).ErrorCount(), 0u);
  EXPECT_EQ(Entries(), (std::vector<std::string>{
                           "15/01/2024|B|5102|600|600|102|0|0|RS|0|0|0|0",
                           "15/01/2024|B|5405|250|0|0|0|250|RS|0|0|0|0",
                           "11/01/2024|A|1253|450|450|76,5|0|0|RS|0|0|0|0",
                           "18/01/2024|B|5102|120|120|20,4|0|0|RS|0|0|0|0",
                           "22/01/2024|A|2352|300|300|36|0|0|SC|0|0|0|0",
                       }));
}

TEST_F(EfdImport, EveryAnalyticRecordOfTheLayoutBringsItsRow) {
  // Perfil B consumer invoices, energy and utilities consolidated, passenger transport,
  // communication and NFCom: each analytic record with its parent's date and state.
  const livro::EfdMessages m = Import({"other_records.txt"});
  ASSERT_EQ(m.ErrorCount(), 0u) << ::testing::PrintToString(m.ErrorLines());
  // The rows follow the order of the record codes, not of the dates. Their VALORICMS adds up to
  // 1004,50, so a changed amount in the fixture also needs a new total in its E110, or the warning
  // check below fails.
  EXPECT_EQ(Entries(), (std::vector<std::string>{
                           "05/01/2024|B|5102|300|0|0|300|0|RS|0|0|0|0",        // C320
                           "22/01/2024|B|5102|150|150|25,5|0|0|RS|0|0|0|0",     // C390
                           "20/01/2024|B|6253|1000|1000|170|0|0|SC|0|0|0|0",    // C690
                           "31/01/2024|B|5258|2000|1500|255|500|0|RS|0|0|0|0",  // C790
                           "10/01/2024|B|5357|800|800|96|0|0|RS|0|0|0|0",       // D300
                           "20/01/2024|B|5357|300|300|36|0|0|RS|0|0|0|0",       // D390
                           "15/01/2024|B|5357|600|600|72|0|0|RS|0|0|0|0",       // D410
                           "25/01/2024|B|5307|500|500|125|0|0|RS|0|0|0|0",      // D690
                           "31/01/2024|B|5303|400|400|100|0|0|RS|0|0|0|0",      // D696
                           "10/01/2024|B|5303|200|200|50|0|0|RS|0|0|0|0",       // D730
                           "31/01/2024|B|5307|300|300|75|0|0|RS|0|0|0|0",       // D760
                       }));
  // E110's total debits is the sum of them all: no warning.
  EXPECT_EQ(m.WarningCount(), 0u) << ::testing::PrintToString(m.WarningLines());
}

// The note has two rows of 750 and 250, so its amounts are split three to one: a DIFAL of 60
// becomes 45 and 15, an FCP of 20 becomes 15 and 5.
TEST_F(EfdImport, DifalAndFcpAreSharedOverTheNotesRowsByValue) {
  ASSERT_EQ(Import({"difal.txt"}).ErrorCount(), 0u);
  EXPECT_EQ(
      Rows("select VALORCONTABIL, VALORDIFAL, VALORFCP, SIGLAESTADO from LCTOFIS order by ID"),
      (std::vector<std::string>{"750|45|15|SP", "250|15|5|SP"}));
}

TEST_F(EfdImport, AdjustmentsInstalmentsAndSubstitution) {
  const livro::EfdMessages m = Import({"adjustments.txt"});
  ASSERT_EQ(m.ErrorCount(), 0u) << ::testing::PrintToString(m.ErrorLines());
  // A detail line's CODIGO is the code of its group followed by four digits that keep counting
  // across groups: 11020001, then 11030002, up to 13050005. The condition above 10000 selects
  // these lines. SEQ nests them under the group, 2.1 under 2, and here each group has one detail
  // carrying its whole value.
  EXPECT_EQ(Rows("select CLASSIF, CODIGO, SEQ, DESCRICAO, VALOR from APURACAOICMS "
                 "where CODIGO in (1102, 1103, 1202, 1302, 1305) or CODIGO > 10000 "
                 "order by CLASSIF, CODIGO"),
            (std::vector<std::string>{
                "1|1102|2|(+) Outros débitos|25",
                "1|1103|3|(+) Estornos de créditos|10",
                "1|11020001|2.1|RS000001 - OUTRO DÉBITO DO PERÍODO|25",
                "1|11030002|3.1|RS010002 - ESTORNO DE CRÉDITO DE ENTRADA|10",
                "2|1202|6|(+) Outros créditos|15",
                "2|12020003|6.1|RS020003 - CRÉDITO PRESUMIDO|15",
                "3|1302|12|(-) Deduções|5",
                "3|1305|13.1|(+) Débitos especiais|17",
                "3|13020004|12.1|RS040004 - DEDUÇÃO PROGRAMA|5",
                "3|13050005|13.1.1|RS050005 - DÉBITO EXTEMPORÂNEO|17",
            }));
  // ORDEM is not the order of due dates: the third row falls due before the second. Its 17 is the
  // special debit of code 1305, kept apart from the 100 and 85 of the normal tax.
  EXPECT_EQ(
      Rows("select ORDEM, DATAVENCIMENTO, VALORPROPRIO, VALORST from ICMSRECOLHER "
           "order by ORDEM"),
      (std::vector<std::string>{"1|12/02/2024|100|34", "2|12/03/2024|85|0", "3|12/02/2024|17|0"}));
  // The late note is outside E110's total debits: the check finds no difference.
  EXPECT_EQ(m.WarningCount(), 0u) << ::testing::PrintToString(m.WarningLines());
}

// Compares whole dumps, so two files count as equal only if everything they store is equal. Each
// import starts from an empty database; otherwise rows of the previous file could hide a
// difference.
TEST_F(EfdImport, EncodingsLineEndsSignatureAndOldLayout) {
  ASSERT_EQ(Import({"latin1_crlf.txt"}).ErrorCount(), 0u);
  const std::string latin1 = Dump();
  SetUp();
  ASSERT_EQ(Import({"utf8_lf.txt"}).ErrorCount(), 0u);
  EXPECT_EQ(Dump(), latin1);
  // Equal dumps alone would also pass if both files were decoded wrongly in the same way, so one
  // accented sentence is looked up as UTF-8.
  EXPECT_NE(latin1.find("Operação com redução de base de cálculo."), std::string::npos);
  SetUp();
  ASSERT_EQ(Import({"plain_month.txt"}).ErrorCount(), 0u);
  const std::string plain = Dump();
  SetUp();
  const livro::EfdMessages signedFile = Import({"signed.txt"});
  ASSERT_EQ(signedFile.ErrorCount(), 0u) << ::testing::PrintToString(signedFile.ErrorLines());
  // Whatever signed.txt has beyond the plain month must leave no trace in the database.
  EXPECT_EQ(Dump(), plain);
  SetUp();
  const livro::EfdMessages old = Import({"old_layout.txt"});
  ASSERT_EQ(old.ErrorCount(), 0u) << ::testing::PrintToString(old.ErrorLines());
  EXPECT_EQ(Entries(), std::vector<std::string>{"15/01/2010|B|6102|400|400|48|0|0|SC|0|0|0|0"});
}

// Importing a period that is already stored replaces it. The second import of the same file must
// give the same dump, with nothing doubled.
TEST_F(EfdImport, ReimportAndSubstituteReplaceTheMonth) {
  ASSERT_EQ(Import({"plain_month.txt"}).ErrorCount(), 0u);
  const std::string once = Dump();
  ASSERT_EQ(Import({"plain_month.txt"}).ErrorCount(), 0u);
  EXPECT_EQ(Dump(), once);
  ASSERT_EQ(Import({"substitute.txt"}).ErrorCount(), 0u);
  EXPECT_EQ(Rows("select CODIGOCFOP, VALORCONTABIL from LCTOFIS order by ID"),
            (std::vector<std::string>{"1102|1000", "6102|2000", "5102|300"}));
  // The substitute's 5102 note is 300 instead of 500, so its tax at 17% is 51, and 240 + 51 = 291
  // takes the place of the earlier 325.
  EXPECT_EQ(Rows("select VALOR from APURACAOICMS where CODIGO = 1101"),
            std::vector<std::string>{"291"});
  // Three imports of one establishment leave a single row.
  EXPECT_EQ(Rows("select count(*) from ESTAB"), std::vector<std::string>{"1"});
}

// The message is the full expected line without the fixture directory, which the loop puts in
// front of it.
struct RefusalCase {
  const char* file;
  const char* message;
};

TEST_F(EfdImport, RefusedFilesNameTheErrorAndLeaveTheDatabaseAsItWas) {
  ASSERT_EQ(Import({"plain_month.txt"}).ErrorCount(), 0u);
  const std::string before = Dump();
  // A message is as precise as the error allows: the file alone when it is another kind of
  // bookkeeping, the line when the end is missing, the record and the numbered field when one
  // value is wrong.
  const RefusalCase cases[] = {
      {"truncated.txt",
       "truncated.txt, linha 14: o arquivo termina sem o registro 9999 "
       "(arquivo truncado ou assinatura colada sem o encerramento)"},
      {"wrong_9999.txt",
       "wrong_9999.txt, linha 47, registro 9999, campo QTD_LIN (2): o arquivo "
       "informa 99 linhas e tem 47 (arquivo truncado ou alterado)"},
      {"bad_date.txt",
       "bad_date.txt, linha 14, registro C100, campo DT_E_S (11): data "
       "\"32012024\" inválida (esperado ddmmaaaa)"},
      {"unknown_layout.txt",
       "unknown_layout.txt, linha 15, registro C190: leiaute "
       "desconhecido: 5 campos, o registro tem ao menos 11"},
      // The document date is validated even when the entry date dates the rows.
      {"impossible_date.txt",
       "impossible_date.txt, linha 12, registro C100, campo DT_DOC (10): data \"31022020\" "
       "inválida (esperado ddmmaaaa)"},
      // Half a month over the whole month imported before it.
      {"partial_month.txt",
       "partial_month.txt, linha 1, registro 0000, campo DT_INI (4): o período do arquivo "
       "(15/01/2024 a 31/01/2024) se sobrepõe ao período 01/01/2024 a 31/01/2024 já importado "
       "do estabelecimento sem ser o mesmo; nada foi importado (importe um arquivo do período "
       "inteiro)"},
      {"signature_without_closing.txt",
       "signature_without_closing.txt, linha 43: o arquivo termina sem o registro 9999 (arquivo "
       "truncado ou assinatura colada sem o encerramento)"},
      {"contribuicoes.txt",
       "contribuicoes.txt: o arquivo é uma EFD Contribuições (PIS/Cofins), não uma EFD ICMS/IPI; "
       "nada foi importado"},
      {"ecf.txt",
       "ecf.txt: o arquivo é uma ECF (Escrituração Contábil Fiscal), não uma EFD ICMS/IPI; nada "
       "foi importado"},
      {"ecd.txt",
       "ecd.txt: o arquivo é uma ECD (Escrituração Contábil Digital), não uma EFD ICMS/IPI; nada "
       "foi importado"},
  };
  for (const RefusalCase& c : cases) {
    SCOPED_TRACE(c.file);
    // A good file before the refused one in the same run is not written either.
    const livro::EfdMessages m = Import({"substitute.txt", c.file});
    // A refused file may give further errors, so only the first one is compared.
    ASSERT_GE(m.ErrorCount(), 1u);
    const std::vector<std::string> errors = m.ErrorLines();
    EXPECT_EQ(errors.front(), Fixture(c.message)) << ::testing::PrintToString(errors);
    // substitute.txt would change the stored month if it were committed, so an unchanged dump
    // shows that the good file was held back with the bad one. Dump also reopens the database for
    // the next case.
    EXPECT_EQ(Dump(), before);
  }
}

TEST_F(EfdImport, AWrongCountIsFoundBeforeAnyRowIsWritten) {
  // The counts are checked in a first pass: the refused file writes nothing, not even the
  // establishment, which the second pass would write first.
  const livro::EfdMessages m = Import({"wrong_9999.txt"});
  ASSERT_EQ(m.ErrorCount(), 1u) << ::testing::PrintToString(m.ErrorLines());
  EXPECT_EQ(Rows("select count(*) from ESTAB"), std::vector<std::string>{"0"});
}

// The texts leave out the fixture directory, as in RefusalCase.
struct WarningCase {
  const char* file;
  std::vector<const char*> warnings;  // each one among the file's warnings
};

TEST_F(EfdImport, FilesThatImportWithAWarningNameWhatTheyLeaveOutOrReplace) {
  // control_chars.txt has to stay last: the checks after the loop read the database its import
  // leaves behind.
  const WarningCase cases[] = {
      {"newer_record.txt",
       {"newer_record.txt: registro D780 não lido (2 linhas, valor das operações 150,00): esses "
        "valores ficam fora do livro"}},
      {"e110_edited.txt",
       {"e110_edited.txt: E110 de 01/2024: o campo 13 VL_ICMS_RECOLHER informa 145,00 e os "
        "campos 11 − 12 dão 155,00"}},
      {"control_chars.txt",
       {"control_chars.txt, linha 1, registro 0000, campo NOME (6): caracteres de controle "
        "trocados por espaços: \"COMERCIAL \\x1b[31mEXEMPLO\\x07 DO SUL LTDA\"",
        "control_chars.txt, linha 9, registro 0460, campo TXT (3): caracteres de controle "
        "trocados por espaços: \"\\u202eMercadoria recebida em bonificação.\"",
        "control_chars.txt, linha 17, registro C190, campo VL_OPR (5): a base e o que a regra do "
        "CST põe em Isentas passam do valor da operação: a coluna Outras fica negativa (-50,00)"}},
  };
  for (const WarningCase& c : cases) {
    SCOPED_TRACE(c.file);
    // Each case needs an empty database, as a month stored by the case before could change what is
    // reported.
    SetUp();
    const livro::EfdMessages m = Import({c.file});
    ASSERT_EQ(m.ErrorCount(), 0u) << ::testing::PrintToString(m.ErrorLines());
    const std::vector<std::string> warnings = m.WarningLines();
    // The count together with the searches below means that nothing unexpected was reported, while
    // the order of the warnings is left free.
    EXPECT_EQ(warnings.size(), c.warnings.size()) << ::testing::PrintToString(warnings);
    for (const char* w : c.warnings)
      EXPECT_NE(std::find(warnings.begin(), warnings.end(), Fixture(w)), warnings.end())
          << w << "\n"
          << ::testing::PrintToString(warnings);
  }
  // What is stored has the control characters replaced.
  EXPECT_EQ(Rows("select NOMEESTAB from ESTAB"),
            std::vector<std::string>{"COMERCIAL  [31mEXEMPLO  DO SUL LTDA"});
  // Each control character becomes one space and the rest stays: the escape before "[31m" goes but
  // those characters remain, and the direction mark, three bytes in UTF-8, leaves a single leading
  // space. The warnings spell the same characters out as visible codes.
  EXPECT_EQ(Rows("select TEXTO from CONTROLELIVROOBS"),
            std::vector<std::string>{" Mercadoria recebida em bonificação."});
}

TEST_F(EfdImport, AByteOrderMarkIsSkipped) {
  ASSERT_EQ(Import({"plain_month.txt"}).ErrorCount(), 0u);
  const std::string plain = Dump();
  // Starts over, so the second dump can only hold what bom.txt brought.
  SetUp();
  const livro::EfdMessages m = Import({"bom.txt"});
  ASSERT_EQ(m.ErrorCount(), 0u) << ::testing::PrintToString(m.ErrorLines());
  EXPECT_EQ(Dump(), plain);
}

// The late row's tax of 90 stays out of 1101 and 1303, which hold only the 120 of the note in
// time. Moving its date to 01/03/2024 keeps it inside the file's month, and EXTEMPORANEO is null
// on the ordinary row.
TEST_F(EfdImport, LateExitsAreMarkedAndTheirTaxIsInTheSpecialDebits) {
  const livro::EfdMessages m = Import({"mg_late_special.txt"});
  ASSERT_EQ(m.ErrorCount(), 0u) << ::testing::PrintToString(m.ErrorLines());
  // The late note of February is recorded on the first day of the file, marked.
  EXPECT_EQ(Rows("select DATALCTOFIS, CODIGOCFOP, VALORICMS, EXTEMPORANEO from LCTOFIS order by "
                 "ID"),
            (std::vector<std::string>{"05/03/2024|6102|120|NULL", "01/03/2024|5102|90|1"}));
  EXPECT_EQ(Rows("select CODIGO, VALOR from APURACAOICMS where CODIGO in (1101, 1303, 1305) "
                 "order by CODIGO"),
            (std::vector<std::string>{"1101|120", "1303|120", "1305|118,03"}));
  // Another state's establishment: its warnings only (E110 and E116 agree with the rows).
  const std::vector<std::string> warnings = m.WarningLines();
  // Three warnings are expected but one is spelled out; the other two are held only by this count.
  EXPECT_EQ(warnings.size(), 3u) << ::testing::PrintToString(warnings);
  EXPECT_NE(std::find(warnings.begin(), warnings.end(),
                      Fixture("mg_late_special.txt: regime 1 gravado desde 01/03/2024 em "
                              "OPCAOICMSRS, a tabela de regimes do livro do RS: o "
                              "estabelecimento de MG sai no livro do RS")),
            warnings.end())
      << ::testing::PrintToString(warnings);
}

TEST_F(EfdImport, ManyErrorsAreShownUpToTwentyThenCounted) {
  livro::EfdMessages m;
  // The location lists file, line, record, field name and field number, in the order in which the
  // message prints them.
  for (int i = 0; i < 25; ++i) m.Error({"f.txt", i + 1, "C190", "VL_OPR", 5}, "ruim");
  const auto lines = m.ErrorLines();
  // Twenty errors are written out and one closing line counts the rest: 25 - 20 = 5.
  ASSERT_EQ(lines.size(), 21u);
  EXPECT_EQ(lines.front(), "f.txt, linha 1, registro C190, campo VL_OPR (5): ruim");
  EXPECT_EQ(lines.back(), "... e mais 5 erros");
}

}  // namespace
