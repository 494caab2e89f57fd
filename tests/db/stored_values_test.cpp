// Stored values refused before they become numbers or dates: one value, and the rows a sum reads.
#include "host/db/stored_values.h"

#include <gtest/gtest.h>

#include <fstream>
#include <limits>
#include <optional>
#include <sstream>

#include "host/base/exception.h"
#include "host/db/database.h"
#include "support/postgres_database.h"
#include "support/test_database.h"

namespace {

// One value checked as if read from a column of the given type. The name becomes part of the
// test's name, so it must be unique and hold only letters and digits.
struct ValueCase {
  const char* name;
  TVariant value;
  TFieldType type;
  const char* refusal;  // nullptr: accepted
};

class StoredValue : public ::testing::TestWithParam<ValueCase> {};

TEST_P(StoredValue, IsAcceptedOrRefusedWithItsReason) {
  const ValueCase& c = GetParam();
  if (c.refusal == nullptr) {
    EXPECT_NO_THROW(CheckStoredValue(c.value, c.type, "LCTOFIS", "VALORCONTABIL"));
    return;
  }
  // A refusal must give its reason and also the table and column, so that the user can find the
  // stored value.
  try {
    CheckStoredValue(c.value, c.type, "LCTOFIS", "VALORCONTABIL");
    FAIL() << "accepted";
  } catch (const Exception& e) {
    EXPECT_NE(e.Message().find(c.refusal), std::string::npos) << e.Message();
    EXPECT_NE(e.Message().find("tabela LCTOFIS, coluna VALORCONTABIL"), std::string::npos);
  }
}

// The amount limit applies to both signs: 999999999999.99 is still accepted and 1000000000000.0 is
// not. An infinity counts as out of range, not as text. For dates, 2020-02-29 exists because 2020
// is a leap year, while 2021-02-29 does not.
INSTANTIATE_TEST_SUITE_P(
    Values, StoredValue,
    ::testing::Values(
        ValueCase{"Amount", TVariant(1234.56), TFieldType::ftFloat, nullptr},
        ValueCase{"LargestAmount", TVariant(-999999999999.99), TFieldType::ftFloat, nullptr},
        ValueCase{"Null", TVariant(), TFieldType::ftFloat, nullptr},
        ValueCase{"BrazilianText", TVariant(std::string("1.234,56")), TFieldType::ftFloat,
                  "não é um número"},
        ValueCase{"TextInAnInteger", TVariant(std::string("12a")), TFieldType::ftInteger,
                  "não é um número"},
        ValueCase{"Huge", TVariant(1e300), TFieldType::ftFloat, "fora do limite"},
        ValueCase{"JustAboveTheLimit", TVariant(1000000000000.0), TFieldType::ftFloat,
                  "fora do limite"},
        ValueCase{"Infinite", TVariant(std::numeric_limits<double>::infinity()),
                  TFieldType::ftFloat, "fora do limite"},
        ValueCase{"Date", TVariant(std::string("2020-02-29")), TFieldType::ftDate, nullptr},
        ValueCase{"DayThirtyTwo", TVariant(std::string("2020-01-32")), TFieldType::ftDate,
                  "não é uma data válida"},
        ValueCase{"FebruaryThirtieth", TVariant(std::string("2021-02-29")), TFieldType::ftDate,
                  "não é uma data válida"},
        ValueCase{"BrazilianDate", TVariant(std::string("31/01/2020")), TFieldType::ftDate,
                  "não é uma data válida"}),
    [](const ::testing::TestParamInfo<ValueCase>& p) { return std::string(p.param.name); });

// What is kept about one database's columns never serves another opened later in its place.
TEST(StoredValues, ADatabaseOpenedWhereAnotherWasIsCheckedByItsOwnColumns) {
  const std::string where = "L.CODIGOEMPRESA = :E and L.CODIGOESTAB = :S";
  // The optional gives both databases the same storage: the second emplace builds its object at
  // the address of the first. Anything remembered by address alone would be taken for the new
  // database.
  std::optional<livro_test::TestDatabase> db;
  db.emplace();
  // Here VALORCONTABIL is declared as text, so '1.234,56' is a proper value and the check must
  // pass.
  db->Exec(
      "drop table LCTOFIS; create table LCTOFIS (CODIGOEMPRESA integer, CODIGOESTAB integer, "
      "VALORCONTABIL text); insert into LCTOFIS values (1, 1, '1.234,56')");
  EXPECT_NO_THROW(CheckStoredValues("LCTOFIS", "L", where, {1, 1}, "texto"));
  db.reset();
  db.emplace();
  // The new database brings the usual LCTOFIS, whose VALORCONTABIL is numeric, so the same text
  // must now be refused.
  db->Exec(
      "insert into LCTOFIS (CODIGOEMPRESA, CODIGOESTAB, ID, DATALCTOFIS, ORIGEM, CODIGOCFOP, "
      "VALORCONTABIL) values (1, 1, 1, '2020-01-10', 'A', '1102', '1.234,56')");
  EXPECT_THROW(CheckStoredValues("LCTOFIS", "L", where, {1, 1}, "número"), Exception);
}

TEST(StoredValues, TheRowsOfASumAreCheckedInsideTheirRangeOnly) {
  livro_test::TestDatabase db;
  // One good row in January, a text amount in February, and an impossible date in establishment 2.
  db.Exec(
      "insert into LCTOFIS (CODIGOEMPRESA, CODIGOESTAB, ID, DATALCTOFIS, ORIGEM, CODIGOCFOP, "
      "VALORCONTABIL) values (1, 1, 1, '2020-01-10', 'A', '1102', 10), "
      "(1, 1, 2, '2020-02-10', 'A', '1102', '1.234,56'), (1, 2, 3, '2020-01-32', 'A', '1102', 5)");
  const std::string where = "L.CODIGOEMPRESA = :E and L.CODIGOESTAB = :S";
  // The condition leaves the February row out, so its bad amount must not stop a sum over January.
  EXPECT_NO_THROW(CheckStoredValues("LCTOFIS", "L", where + " and L.DATALCTOFIS < '2020-02-01'",
                                    {1, 1}, "janeiro"));
  try {
    CheckStoredValues("LCTOFIS", "L", where, {1, 1}, "empresa 1, estabelecimento 1");
    FAIL() << "accepted";
  } catch (const Exception& e) {
    // The last argument of the call says whose rows were read and lands in the brackets after the
    // column. The whole message is compared because it is what the user sees.
    EXPECT_EQ(e.Message(),
              "Valor inválido no banco de dados (tabela LCTOFIS, coluna VALORCONTABIL, empresa 1, "
              "estabelecimento 1): '1.234,56' não é um número. Corrija o valor gravado e imprima "
              "de novo.");
  }
  // Only the row with day 32 belongs to establishment 2.
  EXPECT_THROW(CheckStoredValues("LCTOFIS", "L", where, {1, 2}, "estabelecimento 2"), Exception);
}

struct SqliteRowsCase {
  const char* name;
  const char* set;      // assignment that makes the row bad ("" leaves it good)
  const char* refusal;  // nullptr: accepted; else the refusal's column, value and reason
};

// Each kind of bad value a row of a sum may hold on SQLite, and the good values next to them: the
// row is refused naming the column, the value and the reason, or accepted.
TEST(StoredValues, EachBadValueOfASumsRowIsFoundAndNamed) {
  // The P in the expected texts is the description passed as the last argument. SQLite keeps a
  // value that does not fit the column's type as it is, so a text, a blob or a fraction can sit in
  // a numeric column; -1e999 overflows and is stored as minus infinity.
  const SqliteRowsCase cases[] = {
      {"Good", "", nullptr},
      {"AmountsAtTheLimit", "VALORCONTABIL = 999999999999.99, VALORFCP = -999999999999.99",
       nullptr},
      {"TextAmount", "BASEICMS = '1.234,56'", "coluna BASEICMS, P): '1.234,56' não é um número"},
      {"BlankAmount", "VALORDIFAL = ''", "coluna VALORDIFAL, P): '' não é um número"},
      {"BlobAmount", "OUTRASICMS = x'01'", "coluna OUTRASICMS, P): X'01' não é um número"},
      {"InfiniteAmount", "VALORICMSST = -1e999",
       "coluna VALORICMSST, P): -Inf está fora do limite"},
      {"AmountAboveTheLimit", "VALORFCP = 1000000000000.0",
       "coluna VALORFCP, P): 1000000000000.0 está fora do limite"},
      {"FractionalId", "ID = 1.5", "coluna ID, P): 1.5 não é um número inteiro"},
      {"TextId", "ID = '7a'", "coluna ID, P): '7a' não é um número inteiro"},
      {"ImpossibleDay", "DATALCTOFIS = '2020-01-32'",
       "coluna DATALCTOFIS, P): '2020-01-32' não é uma data válida"},
  };
  for (const SqliteRowsCase& c : cases) {
    SCOPED_TRACE(c.name);
    livro_test::TestDatabase db;
    db.Exec(
        "insert into LCTOFIS (CODIGOEMPRESA, CODIGOESTAB, ID, DATALCTOFIS, ORIGEM, CODIGOCFOP, "
        "VALORCONTABIL) values (1, 1, 1, '2020-01-10', 'A', '1102', 10), "
        "(1, 1, 2, '2020-01-11', 'B', '5102', 20)");
    // Only row 2 is changed. Row 1 stays good beside it, so a refusal must come from the changed
    // column.
    if (*c.set != 0) db.Exec(std::string("update LCTOFIS set ") + c.set + " where ID = 2");
    const std::string where = "L.CODIGOEMPRESA = :E and L.CODIGOESTAB = :S";
    if (c.refusal == nullptr) {
      EXPECT_NO_THROW(CheckStoredValues("LCTOFIS", "L", where, {1, 1}, "P"));
      continue;
    }
    try {
      CheckStoredValues("LCTOFIS", "L", where, {1, 1}, "P");
      ADD_FAILURE() << "accepted";
    } catch (const Exception& e) {
      EXPECT_NE(e.Message().find(c.refusal), std::string::npos) << e.Message();
    }
  }
}

// A reader that tests the values as it reads them (MayBeRefused over GuardedColumns) sees every
// value the guard's query refuses, next to it the ordinary values it passes without asking.
TEST(StoredValues, AReaderSeesEveryValueTheGuardRefuses) {
  // The cases fall into three groups: ordinary values the reader passes at once, values it asks
  // about that the guard then accepts, and values the guard refuses.
  struct Case {
    const char* set;  // makes row 2 bad, or holds an ordinary value
    bool ordinary;    // the reader passes it without asking the guard
  };
  const Case cases[] = {
      {"VALORCONTABIL = 10", true},
      {"CONTACTBLIVRO = NULL, SIGLAESTADO = 'x'", true},
      {"VALORCONTABIL = -123456789012.34", true},
      {"VALORCONTABIL = 999999999999.99", false},
      {"VALORCONTABIL = -999999999999.99", false},
      {"VALORCONTABIL = 1000000000000.0", false},
      {"VALORCONTABIL = -1000000000000.0", false},
      {"VALORCONTABIL = 999999999999.995", false},
      {"VALORCONTABIL = 1e999", false},
      {"VALORCONTABIL = -1e999", false},
      {"VALORCONTABIL = cast(1000000000000 as integer)", false},
      {"VALORCONTABIL = cast(-1000000000000 as integer)", false},
      {"VALORCONTABIL = 9223372036854775807", false},
      {"VALORCONTABIL = cast(999999999999 as integer)", false},
      {"VALORCONTABIL = '1.234,56'", false},
      {"VALORCONTABIL = ''", false},
      {"VALORCONTABIL = x'01'", false},
      {"VALORCONTABIL = 'abc'", false},
      {"ID = 1.5", false},
      {"ID = '7a'", false},
      {"ID = x'07'", false},
      {"CODIGOEMPRESA = 1", true},
      {"DATALCTOFIS = '2020-02-29'", true},
      {"DATALCTOFIS = '2020-01-32'", false},
      {"DATALCTOFIS = '2021-02-29'", false},
      {"DATALCTOFIS = '2020-1-10'", false},
      {"DATALCTOFIS = '2020-01-10 '", false},
      {"DATALCTOFIS = '2020-01-10T00:00'", false},
      {"DATALCTOFIS = '0000-01-10'", false},
      {"DATALCTOFIS = 20200110", false},
      {"DATALCTOFIS = 2458858.5", false},
      {"DATALCTOFIS = x'32'", false},
      {"DATALCTOFIS = '10/01/2020'", false},
  };
  int refusals = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.set);
    livro_test::TestDatabase db;
    db.Exec(
        "insert into LCTOFIS (CODIGOEMPRESA, CODIGOESTAB, ID, DATALCTOFIS, ORIGEM, CODIGOCFOP, "
        "VALORCONTABIL) values (1, 1, 1, '2020-01-10', 'A', '1102', 10), "
        "(1, 1, 2, '2020-01-11', 'B', '5102', 20)");
    db.Exec(std::string("update LCTOFIS set ") + c.set + " where ID = 2");
    // The same list of columns builds the query and interprets its results, so field i of a row is
    // always columns[i].
    const std::vector<livro::GuardedColumn>& columns = GuardedColumns(db.Db(), "LCTOFIS");
    // With an empty list no statement would be built and nothing would be tested, so the test
    // stops here if the list is too short.
    ASSERT_GE(columns.size(), 10U);
    std::string sql;
    // The first column opens the statement and the others follow a comma, as in select L."A",
    // L."B".
    for (const livro::GuardedColumn& column : columns)
      sql += (sql.empty() ? "select L." : ", L.") + QuoteIdentifier(column.Name);
    bool seen = false;
    // Both rows of establishment 1 are visited, and seen stays true once any value in them is
    // doubtful. Row 1 holds ordinary values, so the doubt comes from row 2.
    VisitStoredRows(db.Db(), sql + " from LCTOFIS L where L.CODIGOESTAB = :S", {1},
                    [&](const livro::RowView& row) {
                      for (std::size_t i = 0; i < columns.size(); ++i)
                        seen =
                            seen || MayBeRefused(columns[i].Kind, row.Value(static_cast<int>(i)));
                      return true;
                    });
    bool refused = false;
    try {
      CheckStoredValues("LCTOFIS", "L", "L.CODIGOESTAB = :S", {1}, "P");
    } catch (const Exception&) {
      refused = true;
    }
    // The rule runs one way: whatever the guard refuses, the reader must have noticed. The reader
    // may ask about a value that is then accepted, such as 999999999999.99, but a missed refusal
    // would let a bad value into a sum.
    if (refused) {
      ++refusals;
      EXPECT_TRUE(seen);
    }
    // Ordinary values must raise no doubt, or the reader would go to the guard for nothing.
    if (c.ordinary) {
      EXPECT_FALSE(seen);
    }
  }
  // All but the ordinary values, those at the limit, and the dates SQLite's date() gives back
  // unchanged though the reader asks: year 0 and 29 February 2021.
  EXPECT_EQ(refusals, 23);
}

// Rows the database check has just tested pass while the scope lasts, on that database and
// table only; nested scopes lift only their own.
TEST(StoredValues, RowsTheCheckTestedPassWhileItsScopeLasts) {
  livro_test::TestDatabase db;
  // Both tables hold a bad amount, so a check that passes can only do so because of a scope.
  db.Exec(
      "insert into LCTOFIS (CODIGOEMPRESA, CODIGOESTAB, ID, DATALCTOFIS, ORIGEM, CODIGOCFOP, "
      "VALORCONTABIL) values (1, 1, 1, '2020-01-10', 'A', '1102', '1.234,56'); "
      "create table RESUMO (CODIGOEMPRESA integer, CODIGOESTAB integer, VALOR double precision); "
      "insert into RESUMO values (1, 1, 'x')");
  const std::string entries = "L.CODIGOEMPRESA = :E and L.CODIGOESTAB = :S";
  const std::string summary = "R.CODIGOEMPRESA = :E and R.CODIGOESTAB = :S";
  // Shows first that the row is refused while no scope is open.
  EXPECT_THROW(CheckStoredValues("LCTOFIS", "L", entries, {1, 1}, "P"), Exception);
  {
    const livro::StoredValuesChecked checked(kDMSQLDataSet().Database(), "LCTOFIS");
    EXPECT_NO_THROW(CheckStoredValues("LCTOFIS", "L", entries, {1, 1}, "P"));
    // The scope names LCTOFIS only; RESUMO is still checked and refused.
    EXPECT_THROW(CheckStoredValues("RESUMO", "R", summary, {1, 1}, "P"), Exception);
    { const livro::StoredValuesChecked again(kDMSQLDataSet().Database(), "LCTOFIS"); }
    // The inner scope for the same table has just ended. The outer one must still hold, so the end
    // of a scope may not simply erase the mark for its table.
    EXPECT_NO_THROW(CheckStoredValues("LCTOFIS", "L", entries, {1, 1}, "P"));
  }
  // With the outer scope gone, the same rows are refused again.
  EXPECT_THROW(CheckStoredValues("LCTOFIS", "L", entries, {1, 1}, "P"), Exception);
  // Another database opened later is not taken for the one checked.
  std::optional<livro::StoredValuesChecked> stale;
  // This scope stays open on the first database while a second one takes over as the default, so
  // the last check must refuse the second one's row.
  stale.emplace(kDMSQLDataSet().Database(), "LCTOFIS");
  livro_test::TestDatabase other;
  other.Exec(
      "insert into LCTOFIS (CODIGOEMPRESA, CODIGOESTAB, ID, DATALCTOFIS, ORIGEM, CODIGOCFOP, "
      "VALORCONTABIL) values (1, 1, 1, '2020-01-10', 'A', '1102', '1.234,56')");
  EXPECT_THROW(CheckStoredValues("LCTOFIS", "L", entries, {1, 1}, "P"), Exception);
}

// value is pasted into the insert as it stands and so brings its own quotes where it needs them;
// date gets its quotes from the insert.
struct ServerRowsCase {
  const char* name;
  const char* value;   // VALORCONTABIL of the bad row
  const char* date;    // its DATALCTOFIS
  const char* column;  // the column named in the refusal
  const char* shown;   // the value shown
  const char* reason;
};

// On PostgreSQL a column holds only values of its type, yet a double precision amount may be NaN,
// infinite or beyond the book's limit, and a date infinite: the sum's rows are refused for them.
TEST(StoredValues, TheRowsOfASumOnAServerAreCheckedForWhatItsTypesAllow) {
  LIVRO_NEED_POSTGRES();
  const ServerRowsCase cases[] = {
      {"NaN", "'NaN'", "2020-01-10", "VALORCONTABIL", "NaN", "está fora do limite"},
      {"Infinite", "'-Infinity'", "2020-01-10", "VALORCONTABIL", "-Infinity",
       "está fora do limite"},
      {"Huge", "1e13", "2020-01-10", "VALORCONTABIL", "10000000000000", "está fora do limite"},
      {"InfiniteDate", "5", "infinity", "DATALCTOFIS", "infinity", "não é uma data válida"},
      {"YearTenThousand", "5", "10000-01-01", "DATALCTOFIS", "10000-01-01",
       "não é uma data válida"},
  };
  // The schema is read once and then run in the new database of each case.
  std::ifstream in(std::string(LIVRO_SOURCE_DIR) + "/host/fiscal/schema.sql");
  std::stringstream schema;
  schema << in.rdbuf();
  for (const ServerRowsCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Declared before db, so it is destroyed after it and the connection closes before the test
    // database goes away.
    PostgresTestDatabase pg;
    livro::Database db = livro::Database::OpenPostgres(pg.Conninfo());
    db.ExecScript(schema.str());
    // Establishment 1 gets two good rows, one of them exactly at the limit, and establishment 2
    // gets the bad one.
    db.ExecScript(std::string("insert into LCTOFIS (CODIGOEMPRESA, CODIGOESTAB, ID, DATALCTOFIS, "
                              "ORIGEM, CODIGOCFOP, VALORCONTABIL) values "
                              "(1, 1, 1, '2020-01-10', 'A', '1102', 999999999999.99), "
                              "(1, 1, 2, '2020-02-10', 'A', '1102', 10), (1, 2, 3, '") +
                  c.date + "', 'A', '1102', " + c.value + ")");
    kDMSQLDataSet().SetDatabase(&db);
    const std::string where = "L.CODIGOEMPRESA = :E and L.CODIGOESTAB = :S";
    // The bad row shares the table but not the establishment, so this check must pass.
    EXPECT_NO_THROW(CheckStoredValues("LCTOFIS", "L", where, {1, 1}, "estabelecimento 1"));
    try {
      CheckStoredValues("LCTOFIS", "L", where, {1, 2}, "estabelecimento 2");
      ADD_FAILURE() << "accepted";
    } catch (const Exception& e) {
      // For the first case this looks for "(tabela LCTOFIS, coluna VALORCONTABIL, estabelecimento
      // 2): NaN está fora do limite". The Huge case is written as 1e13 and shown as
      // 10000000000000.
      EXPECT_NE(e.Message().find(std::string("(tabela LCTOFIS, coluna ") + c.column +
                                 ", estabelecimento 2): " + c.shown + " " + c.reason),
                std::string::npos)
          << e.Message();
    }
    // db ends with this turn of the loop, so the default connection must let go of its address
    // first.
    kDMSQLDataSet().SetDatabase(nullptr);
  }
}

}  // namespace
