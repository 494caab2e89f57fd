// The database check on one connection and on several: the same report, the same error, and a
// database no other connection reaches checked on its own.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "host/base/date_time.h"
#include "host/db/database.h"
#include "host/db/db_activity.h"
#include "host/db/transaction.h"
#include "host/fiscal/check/database_check.h"
#include "provider_database.h"
#include "support/test_folder.h"

namespace fs = std::filesystem;

namespace {

// Connections of the parallel runs: a pool smaller than the queries, and one of each.
constexpr int kFewConnections = 3;
constexpr int kManyConnections = 32;

// Every field of the report, one finding a line.
std::string Text(const livro::CheckReport& report) {
  std::string text;
  for (const livro::CheckGroup& group : report.Groups) {
    text += "kind " + std::to_string(static_cast<int>(group.Kind)) + ", " +
            std::to_string(group.Total) + " in all\n";
    for (const livro::CheckFinding& f : group.Listed) {
      text += "  " + f.Table;
      for (const livro::CheckKeyPart& part : f.Key) text += " " + part.Column + "=" + part.Value;
      text += " " + f.Column + "=" + f.Value.value_or("(null)") + " [" + f.StorageType + "]";
      for (const auto& detail : f.Details) text += " " + detail.value_or("(null)");
      text += "\n";
    }
  }
  return text;
}

livro::CheckScope Year2020() {
  livro::CheckScope scope;
  scope.From = EncodeDate(2020, 1, 1);
  scope.To = EncodeDate(2020, 12, 31);
  return scope;
}

std::string SampleWith(const std::string& fault) {
  return ReadSourceFile("host/fiscal/schema.sql") + ReadSourceFile("sample/sample.sql") + fault;
}

class CheckConnections : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = livro_test::FreshTestFolder("livro-check-conn"); }
  void TearDown() override { fs::remove_all(dir_); }

  // A database file of the sample with `fault` applied.
  livro::Database File(const std::string& fault) {
    livro::Database db = livro::Database::OpenFile((dir_ / "livro.db").string());
    db.ExecScript("BEGIN;" + SampleWith(fault) + "COMMIT;");
    return db;
  }

  fs::path dir_;
};

struct ManyFindings {
  const char* Name;
  const char* Fault;
};

// Databases with findings of several kinds from several queries, some kinds from more than one
// query and beyond the listed twenty.
const std::vector<ManyFindings> kManyFindings = {
    {"ErrorsOfEveryTable",
     "PRAGMA ignore_check_constraints = ON;"
     "UPDATE LCTOFIS SET VALORCONTABIL = '-' WHERE CODIGOEMPRESA = 1 AND ID < 400;"
     "UPDATE LCTOFIS SET ORIGEM = 'X' WHERE CODIGOEMPRESA = 2 AND ID >= 1000;"
     "UPDATE LCTOFIS SET DATALCTOFIS = '31/01/2020' WHERE CODIGOEMPRESA = 2 AND ID < 115;"
     "UPDATE APURACAOICMS SET DATAINICIAL = '01/02/2020' WHERE DATAINICIAL = '2020-02-01';"
     "UPDATE ICMSRECOLHER SET DATAVENCIMENTO = '', VALORST = 1e300 WHERE CODIGOEMPRESA = 1;"
     "UPDATE CONTROLELIVRO SET TEXTOFOLHA = ' ', FOLHAINICIAL = FOLHAFINAL + 1;"
     "UPDATE ESTAB SET TIPOINSCR = 'x' WHERE CODIGOEMPRESA = 1;"},
    {"WarningsOfEveryKind",
     "UPDATE CFOP SET DESCRCFOP = '' WHERE CODIGOCFOP IN (SELECT SUBSTR(CODIGOCFOP, 1, 4) "
     "FROM LCTOFIS);"
     "DELETE FROM ESTADO WHERE SIGLAESTADO <> 'RS';"
     "UPDATE APURACAOICMS SET VALOR = VALOR + 1 WHERE CODIGO IN (1101, 1201, 1303);"
     "DELETE FROM OPCAOICMSRS WHERE CODIGOEMPRESA = 2;"
     "UPDATE ESTAB SET DATAENCERATIV = '2020-03-31' WHERE CODIGOEMPRESA = 1;"},
    {"ErrorsAndWarnings",
     "UPDATE LCTOFIS SET CODIGOCFOP = '510' WHERE ID < 130;"
     "UPDATE PERIODOAPURADOFIS SET DATAFINAL = '2019-01-01' WHERE DATAINICIAL = '2020-05-01';"
     "DELETE FROM APURACAOICMS WHERE DATAINICIAL = '2020-07-01';"
     "UPDATE CONTROLELIVRO SET FOLHAFINAL = 0 WHERE CODIGOEMPRESA = 2;"},
};

class CheckConnectionsOfFindings : public CheckConnections,
                                   public ::testing::WithParamInterface<ManyFindings> {};

TEST_P(CheckConnectionsOfFindings, SameReportOnOneConnectionOrMany) {
  livro::Database db = File(GetParam().Fault);
  const std::string alone = Text(RunDatabaseCheck(db, Year2020(), 1));
  EXPECT_NE(alone, "") << "the fault finds nothing";
  EXPECT_EQ(Text(RunDatabaseCheck(db, Year2020(), kFewConnections)), alone);
  EXPECT_EQ(Text(RunDatabaseCheck(db, Year2020(), kManyConnections)), alone);
  EXPECT_EQ(Text(RunDatabaseCheck(db, Year2020())), alone);
  EXPECT_EQ(Text(RunDatabaseCheck(db, livro::CheckScope{}, kFewConnections)),
            Text(RunDatabaseCheck(db, livro::CheckScope{}, 1)));
}

INSTANTIATE_TEST_SUITE_P(Each, CheckConnectionsOfFindings, ::testing::ValuesIn(kManyFindings),
                         [](const auto& test) { return std::string(test.param.Name); });

// Another connection to ":memory:" would open an empty database of its own.
TEST_F(CheckConnections, AMemoryDatabaseIsCheckedOnItsOwnConnection) {
  const char* fault = kManyFindings[0].Fault;
  livro::Database file = File(fault);
  livro::Database memory = livro::Database::OpenMemory();
  memory.ExecScript(SampleWith(fault));
  EXPECT_FALSE(memory.AnotherConnection());
  EXPECT_EQ(Text(RunDatabaseCheck(memory, Year2020(), kFewConnections)),
            Text(RunDatabaseCheck(file, Year2020(), 1)));
}

// Other connections would not see what the open transaction wrote.
TEST_F(CheckConnections, InsideATransactionTheCheckSeesWhatItWrote) {
  livro::Database db = File("");
  ASSERT_EQ(Text(RunDatabaseCheck(db, Year2020(), kFewConnections)), "");
  livro::DatabaseTransaction transaction(db, livro::TransactionKind::Write);
  db.ExecScript(
      "UPDATE LCTOFIS SET VALORCONTABIL = '-' WHERE CODIGOEMPRESA = 1 AND CODIGOESTAB = 2 "
      "AND ID = 115;");
  const livro::CheckReport report = RunDatabaseCheck(db, Year2020(), kFewConnections);
  ASSERT_EQ(report.Groups.size(), 1u) << Text(report);
  EXPECT_EQ(report.Groups[0].Kind, livro::CheckKind::AmountNotNumber);
}

// A table replaced by a view that fails when `column` is read.
std::string FailingView(const std::string& table, const std::vector<std::string>& columns,
                        const std::string& column, const std::string& failure) {
  std::string select;
  for (const std::string& c : columns) {
    select += (select.empty() ? "" : ", ") + (c == column ? failure + " AS " + c : c);
  }
  return "ALTER TABLE " + table + " RENAME TO " + table + "_T; CREATE VIEW " + table +
         " AS SELECT " + select + " FROM " + table + "_T;";
}

// The overdue debits' query comes before the states' query, which starts first (it reads the
// entries): its error is the one raised, as on one connection, naming what the caller does.
TEST_F(CheckConnections, TheFirstQueryToFailInOrderRaisesItsError) {
  livro::Database db = File(FailingView("DEBITOVENCIDO",
                                        {"CODIGOEMPRESA", "CODIGOESTAB", "DATAINICIAL", "DATAFINAL",
                                         "DIAVENCIMENTO", "VALORPROPRIO"},
                                        "VALORPROPRIO", "abs(-9223372036854775808)") +
                            FailingView("ESTADO", {"SIGLAESTADO", "NOMEESTADO", "ESTADOBRASIL"},
                                        "NOMEESTADO", "json('x')"));
  const livro::DbActivity activity("verificar o banco de dados");
  std::vector<std::string> errors;
  for (const int connections : {1, kFewConnections, kManyConnections}) {
    try {
      RunDatabaseCheck(db, Year2020(), connections);
      ADD_FAILURE() << "no error on " << connections << " connections";
    } catch (const EDatabaseError& e) {
      errors.push_back(e.what());
    }
  }
  ASSERT_EQ(errors.size(), 3u);
  EXPECT_NE(errors[0].find("Erro no banco de dados ao verificar o banco de dados: "),
            std::string::npos)
      << errors[0];
  EXPECT_NE(errors[0].find("integer overflow"), std::string::npos) << errors[0];
  EXPECT_EQ(errors[1], errors[0]);
  EXPECT_EQ(errors[2], errors[0]);
}

}  // namespace
