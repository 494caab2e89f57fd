// ExecutarSQL, RefreshSQL and DestruirSQL over an in-memory SQLite database.
#include <gtest/gtest.h>

#include "host/base/exception.h"
#include "host/data/map_periodo.h"
#include "host/db/database.h"

namespace {

// The fixture owns the database and lends its address to the default connection, which the
// ExecutarSQL calls without a database use.
class QueryTest : public ::testing::Test {
 protected:
  // Company 1 gets five rows. Establishment 1 has three for tax 1, starting on 2019-12-31,
  // 2020-01-01 and 2020-02-01, and one for tax 2; establishment 2 has one whose VALOR and NOTA are
  // NULL. The February row goes in before the January one, so a test that expects date order has
  // to ask for it.
  void SetUp() override {
    db.ExecScript(R"sql(
      CREATE TABLE PERIODOAPURADOFIS (CODIGOEMPRESA INTEGER, CODIGOESTAB INTEGER,
        TIPOIMPOSTO INTEGER, DATAINICIAL DATE, DATAFINAL DATE, VALOR REAL, NOTA TEXT);
      INSERT INTO PERIODOAPURADOFIS VALUES (1, 1, 1, '2020-02-01', '2020-02-29', 1.5, 'b');
      INSERT INTO PERIODOAPURADOFIS VALUES (1, 1, 1, '2020-01-01', '2020-01-31', 2.5, 'a');
      INSERT INTO PERIODOAPURADOFIS VALUES (1, 1, 2, '2020-01-01', '2020-01-31', 0, 'other tax');
      INSERT INTO PERIODOAPURADOFIS VALUES (1, 2, 1, '2020-03-01', '2020-03-31', NULL, NULL);
      INSERT INTO PERIODOAPURADOFIS VALUES (1, 1, 1, '2019-12-31', '2020-01-30', 3, 'before');
    )sql");
    kDMSQLDataSet().SetDatabase(&db);
  }
  // The default connection holds a plain pointer to db, which dies with the fixture, so it is
  // cleared first.
  void TearDown() override { kDMSQLDataSet().SetDatabase(nullptr); }

  // The order must follow the markers of kPeriodos: company, establishment, tax, first and last
  // date. The tax is fixed at 1.
  static std::vector<TVariant> Values(int empresa, int estab, TDateTime from, TDateTime to) {
    return {empresa, estab, 1, TVariant::Date(from), TVariant::Date(to)};
  }
  livro::Database db = livro::Database::OpenMemory();
};

const char* const kPeriodos =
    "select DATAINICIAL, DATAFINAL from PERIODOAPURADOFIS where CODIGOEMPRESA = :CodigoEmpresa "
    "and CODIGOESTAB = :CodigoEstab and TIPOIMPOSTO = :ICMS and DATAINICIAL between :DataInicial "
    "and :DataFinal ";

TEST_F(QueryTest, NamedParametersBindInOrderOfAppearance) {
  // Both ends of "between" count, so the period starting on 2020-02-01 is in, while the one
  // starting on 2019-12-31 is out.
  auto ds = ExecutarSQL(kPeriodos, Values(1, 1, EncodeDate(2020, 1, 1), EncodeDate(2020, 2, 1)));
  ASSERT_NE(ds, nullptr);
  // The statement has no order by; the dataset's own index puts January before February.
  ds->SetIndexFieldNames("DATAINICIAL");
  std::vector<std::string> starts;
  for (ds->First(); !ds->Eof(); ds->Next()) starts.push_back(ds->Fields(0).AsString());
  EXPECT_EQ(starts, (std::vector<std::string>{"01/01/2020", "01/02/2020"}));
}

TEST_F(QueryTest, ColumnsAreTyped) {
  auto ds = ExecutarSQL(
      "select CODIGOEMPRESA, DATAINICIAL, VALOR, NOTA, 1 + 1 AS SOMA, 0.5 * 3 AS META, "
      "'x' AS LIT, NULL AS NADA from PERIODOAPURADOFIS order by DATAINICIAL",
      {});
  // Table columns follow their declared types. The expressions have none and follow their values:
  // 1 + 1 is an integer, 0.5 * 3 a float, and a column holding only NULL falls back to string.
  const std::vector<TFieldType> expected = {
      TFieldType::ftInteger, TFieldType::ftDate,  TFieldType::ftFloat,  TFieldType::ftString,
      TFieldType::ftInteger, TFieldType::ftFloat, TFieldType::ftString, TFieldType::ftString};
  // A fatal check, because the loop below indexes expected by field number.
  ASSERT_EQ(ds->FieldCount(), static_cast<int>(expected.size()));
  for (int i = 0; i < ds->FieldCount(); ++i) {
    EXPECT_EQ(ds->Fields(i).DataType(), expected[static_cast<std::size_t>(i)]) << i;
  }
  ds->First();
  // Ordered by date, the first record is the 2019-12-31 one, whose VALOR is 3. The lookup by
  // "valor" also shows that field names ignore case.
  EXPECT_EQ(ds->FieldByName("DATAINICIAL").AsDateTime(), EncodeDate(2019, 12, 31));
  EXPECT_EQ(ds->FieldByName("valor").AsFloat(), 3.0);
  EXPECT_EQ(ds->FieldByName("SOMA").AsInteger(), 2);
  EXPECT_EQ(ds->RecordCount(), 5);
}

TEST_F(QueryTest, RefreshKeepsTheDatasetFieldsIndexesFilterAndMap) {
  auto ds = ExecutarSQL(kPeriodos, Values(1, 1, EncodeDate(2020, 1, 1), EncodeDate(2020, 12, 31)),
                        true, true, -1, {}, nullptr, true);
  // The addresses of the dataset, its field and its map are kept to prove that a refresh refills
  // the same objects. Callers may then go on using the references they took before it.
  TkClientDataSet* const first = ds.get();
  TField* const field = &ds->FieldByName("DATAINICIAL");
  TMapPeriodo& map = GetMapPeriodo(*ds);
  ds->AddIndex("ixIndice", "DATAINICIAL", ixDescending, "DATAINICIAL");
  ds->SetIndexName("ixIndice");
  EXPECT_EQ(ds->RecordCount(), 2);

  // Establishment 2 has a single period in 2020, and the map taken earlier must read it with no
  // new GetMapPeriodo.
  RefreshSQL(*ds, Values(1, 2, EncodeDate(2020, 1, 1), EncodeDate(2020, 12, 31)), true);
  EXPECT_EQ(ds.get(), first);
  EXPECT_EQ(&ds->FieldByName("DATAINICIAL"), field);
  EXPECT_EQ(&GetMapPeriodo(*ds), &map);
  EXPECT_EQ(ds->RecordCount(), 1);
  ds->First();
  EXPECT_EQ(map.DataInicial->AsString(), "01/03/2020");

  // From 2019 on, establishment 1 has three periods, and the descending index still in force puts
  // 2020-02-01 first.
  RefreshSQL(*ds, Values(1, 1, EncodeDate(2019, 1, 1), EncodeDate(2020, 12, 31)), true);
  EXPECT_EQ(ds->IndexName(), "ixIndice");
  ds->First();
  EXPECT_EQ(map.DataInicial->AsString(), "01/02/2020");  // newest first
  // The filter leaves out 2020-02-01 and keeps 2020-01-01 and 2019-12-31. It must survive the
  // refresh below, which reads all three rows again and still shows two.
  ds->SetFilter("DATAINICIAL <= " +
                ValorParaFiltro(TVariant::Date(EncodeDate(2020, 1, 15)), TFieldType::ftDate));
  ds->SetFiltered(true);
  RefreshSQL(*ds, Values(1, 1, EncodeDate(2019, 1, 1), EncodeDate(2020, 12, 31)), true);
  EXPECT_EQ(ds->RecordCount(), 2);
  ds->First();
  EXPECT_EQ(map.DataInicial->AsString(), "01/01/2020");

  // No row belongs to company 9. An empty result must already stand at Eof, without a call to
  // First.
  RefreshSQL(*ds, Values(9, 9, EncodeDate(2019, 1, 1), EncodeDate(2020, 12, 31)), true);
  EXPECT_TRUE(ds->IsEmpty());
  EXPECT_TRUE(ds->Eof());
}

TEST_F(QueryTest, ParameterHoldingSqlTextStaysAValue) {
  db.ExecScript(
      "CREATE TABLE ESTADO (SIGLAESTADO TEXT, NOMEESTADO TEXT);"
      "INSERT INTO ESTADO VALUES ('RS', 'RIO GRANDE DO SUL');");
  // The value holds a quote that would end a literal if it were pasted into the statement. Bound,
  // it is compared whole with SIGLAESTADO and matches nothing, both as a named parameter and
  // through ValorParaSQL.
  const std::string attack = "RS' or 1=1; DROP TABLE ESTADO; --";
  auto ds = ExecutarSQL("select NOMEESTADO from ESTADO where SIGLAESTADO = :Sigla", {attack});
  EXPECT_TRUE(ds->IsEmpty());
  auto cond = ValorParaSQL(TVariant(attack), TFieldType::ftString);
  auto ds2 = ExecutarSQL(TSqlExpr("select NOMEESTADO from ESTADO where SIGLAESTADO = ") + cond, {},
                         true, false);
  EXPECT_TRUE(ds2->IsEmpty());
  // Finding the row again proves that the table is still there and that neither query ran the
  // text.
  auto all = ExecutarSQL("select NOMEESTADO from ESTADO where SIGLAESTADO = :S", {"RS"});
  EXPECT_EQ(all->RecordCount(), 1);
  EXPECT_EQ(all->Fields(0).AsString(), "RIO GRANDE DO SUL");
}

// Four markers alternate: :E, the tax's ?, :Estab and the date's ?. The caller's list feeds only
// the named ones, since each ? brings its value inside the expression. The marks in the quoted
// ':Nao' and in the trailing comment take no value.
TEST_F(QueryTest, NamedAndPositionalParametersInterleave) {
  const TSqlExpr sql =
      TSqlExpr("select NOTA from PERIODOAPURADOFIS where CODIGOEMPRESA = :E and TIPOIMPOSTO = ") +
      ValorParaSQL(1, TFieldType::ftInteger) +
      TSqlExpr(" and NOTA <> ':Nao' and CODIGOESTAB = :Estab and DATAINICIAL >= ") +
      ValorParaSQL(TVariant::Date(EncodeDate(2020, 1, 1)), TFieldType::ftDate) +
      TSqlExpr(" order by NOTA -- :comment ?\n");
  auto ds = ExecutarSQL(sql, {1, 1});
  std::vector<std::string> notes;
  for (ds->First(); !ds->Eof(); ds->Next()) notes.push_back(ds->Fields(0).AsString());
  // Tax 1 of establishment 1 has the notes a, b and before; the last starts on 2019-12-31 and
  // fails the date condition.
  EXPECT_EQ(notes, (std::vector<std::string>{"a", "b"}));
  // Establishment 2 does have a tax 1 row in range, but its NOTA is NULL, and NULL <> ':Nao' is
  // not true in SQL, so no row comes back.
  RefreshSQL(*ds, {1, 2});
  EXPECT_EQ(ds->RecordCount(), 0);  // the ? values stay, the named ones change
}

TEST_F(QueryTest, MarkersInsideQuotesAndCommentsAreText) {
  // Marks stand inside a literal, a double-quoted name, a bracketed name and a block comment. Only
  // :Um is a parameter, so exactly one value is given.
  auto ds = ExecutarSQL(
      "select '?:x' AS \"A?:B\", [C:D] from (select 1 AS [C:D]) /* :y ? */ where :Um = 1", {1});
  ASSERT_EQ(ds->FieldCount(), 2);
  EXPECT_EQ(ds->Fields(0).FieldName(), "A?:B");
  EXPECT_EQ(ds->Fields(0).AsString(), "?:x");
  EXPECT_EQ(ds->Fields(1).AsInteger(), 1);
  // The doubled quote is one quote within the literal, so the ? after it is still text.
  auto quoteInText = ExecutarSQL("select 'it''s ?' AS T where :P = 'x'", {"x"});
  EXPECT_EQ(quoteInText->Fields(0).AsString(), "it's ?");
}

TEST_F(QueryTest, WrongNumberOfValuesRaises) {
  // kPeriodos has five markers, so two values are too few.
  EXPECT_THROW(ExecutarSQL(kPeriodos, {1, 1}), Exception);
  EXPECT_THROW(ExecutarSQL(TSqlExpr("select 1 where 1 = ?"), {}), Exception);
  // The zero dates don't matter; the dataset is only needed for its kept statement, which must
  // refuse one value where five are due.
  auto ds = ExecutarSQL(kPeriodos, Values(1, 1, 0, 0));
  EXPECT_THROW(RefreshSQL(*ds, {1}), Exception);
}

TEST_F(QueryTest, FailingStatementRaisesWithMessageAndStatement) {
  try {
    ExecutarSQL("select NADA from PERIODOAPURADOFIS", {});
    FAIL();
  } catch (const EDatabaseError& e) {
    EXPECT_NE(e.Message().find("no such column: NADA"), std::string::npos) << e.Message();
    EXPECT_NE(e.Message().find("select NADA from PERIODOAPURADOFIS"), std::string::npos);
    EXPECT_NE(e.Code(), 0);
  }
  try {
    // The first statement of the script is valid, so the error has to name the second one.
    db.ExecScript("CREATE TABLE T1 (A INTEGER); INSERT INTO NOTABLE VALUES (1);");
    FAIL();
  } catch (const Exception& e) {
    EXPECT_NE(e.Message().find("no such table: NOTABLE"), std::string::npos) << e.Message();
    EXPECT_NE(e.Message().find("INSERT INTO NOTABLE"), std::string::npos) << e.Message();
  }
}

// The refusals cover a second statement after a query, a lone statement that is no query, and the
// marker forms @p and ?1, which SQLite itself would accept.
TEST_F(QueryTest, OnlyOneQueryStatementRuns) {
  EXPECT_THROW(ExecutarSQL("select 1 AS A; DROP TABLE PERIODOAPURADOFIS", {}), Exception);
  EXPECT_THROW(ExecutarSQL("DELETE FROM PERIODOAPURADOFIS", {}), Exception);
  // A closing semicolon followed by a comment does not count as a second statement.
  auto count = ExecutarSQL("select count(*) AS N from PERIODOAPURADOFIS; -- done\n", {});
  EXPECT_EQ(count->Fields(0).AsInteger(), 5);  // nothing was dropped or deleted
  EXPECT_THROW(ExecutarSQL("select 1 AS A where 1 = @p", {}), Exception);
  EXPECT_THROW(ExecutarSQL("select 1 AS A where 1 = ?1", {}), Exception);
}

TEST_F(QueryTest, QuotedColumnsKeepTheirNameAndType) {
  // The quotes must not end up in the field name, nor hide the declared DATE type of the column.
  // The value 2 picks the only tax 2 row.
  auto ds = ExecutarSQL(TSqlExpr("select " + QuoteIdentifier("DATAINICIAL") + " from " +
                                 QuoteIdentifier("PERIODOAPURADOFIS") + " where " +
                                 QuoteIdentifier("TIPOIMPOSTO") + " = :T order by 1 desc"),
                        {2});
  ASSERT_EQ(ds->FieldCount(), 1);
  EXPECT_EQ(ds->Fields(0).FieldName(), "DATAINICIAL");
  EXPECT_EQ(ds->Fields(0).DataType(), TFieldType::ftDate);
  EXPECT_EQ(ds->FieldByName("DATAINICIAL").AsDateTime(), EncodeDate(2020, 1, 1));
}

TEST_F(QueryTest, DuplicateColumnNamesAndUntypedResults) {
  // The arguments after the values ask here for no kept statement, at most one row and untyped
  // results.
  auto ds = ExecutarSQL("select CODIGOESTAB, CODIGOESTAB, DATAINICIAL from PERIODOAPURADOFIS", {},
                        true, false, 1, {}, nullptr, false);
  ASSERT_EQ(ds->FieldCount(), 3);
  // The second column of the same name gets a suffix, so each field can still be found by its own
  // name.
  EXPECT_EQ(ds->Fields(1).FieldName(), "CODIGOESTAB_1");
  EXPECT_EQ(ds->Fields(0).DataType(), TFieldType::ftString);
  // Untyped, the date stays as stored text, where a typed field would give 01/02/2020.
  EXPECT_EQ(ds->Fields(2).AsString(), "2020-02-01");
}

TEST_F(QueryTest, RefreshNeedsAKeptStatement) {
  // The false is what makes the refresh fail: the dataset is filled but keeps no statement to run
  // again. The plain dataset below never came from a query at all.
  auto ds = ExecutarSQL(kPeriodos, Values(1, 1, 0, 0), true, false);
  EXPECT_THROW(RefreshSQL(*ds, Values(1, 1, 0, 0)), Exception);
  TkClientDataSet plain;
  EXPECT_THROW(RefreshSQL(plain, {}), Exception);
}

// One-shot queries keep their prepared statement for the next run of the same text.
TEST_F(QueryTest, QueryRunAgainTakesItsNewValuesTypesAndSchema) {
  // Collects the first column of every record, in the order the dataset gives them.
  const auto notes = [](TkClientDataSet& ds) {
    std::vector<std::string> out;
    for (ds.First(); !ds.Eof(); ds.Next()) out.push_back(ds.Fields(0).AsString());
    return out;
  };
  // The tax is bound and not written, so byTax(1) and byTax(2) have the same text and differ in
  // their values only.
  const auto byTax = [](int tax) {
    return TSqlExpr(
               "select NOTA from PERIODOAPURADOFIS where CODIGOESTAB = :E and TIPOIMPOSTO = ") +
           ValorParaSQL(tax, TFieldType::ftInteger) + TSqlExpr(" order by NOTA");
  };
  // The second round runs a text that has run before. Results of tax 1 showing up under tax 2
  // would mean that old values stayed bound.
  for (int round = 0; round < 2; ++round) {
    auto one = ExecutarSQL(byTax(1), {1}, true, false);
    EXPECT_EQ(notes(*one), (std::vector<std::string>{"a", "b", "before"}));
    auto two = ExecutarSQL(byTax(2), {1}, true, false);
    EXPECT_EQ(notes(*two), (std::vector<std::string>{"other tax"}));
  }
  // Without its bound part the text stops at the equals sign. It must fail, not be taken for the
  // longer statement that ran before.
  EXPECT_THROW(ExecutarSQL(TSqlExpr("select NOTA from PERIODOAPURADOFIS where CODIGOESTAB = :E "
                                    "and TIPOIMPOSTO = "),
                           {1}, true, false),
               Exception);

  // An expression column is typed by each run's own values.
  const char* const maxValue =
      "select max(VALOR) AS M from PERIODOAPURADOFIS where CODIGOESTAB = :E";
  // Establishment 2 has only a NULL VALOR, so max is NULL and the column a string. With
  // establishment 1 the same text gives 3, the largest of 1.5, 2.5, 0 and 3, and the column must
  // turn into a float.
  EXPECT_EQ(ExecutarSQL(maxValue, {2}, true, false)->Fields(0).DataType(), TFieldType::ftString);
  auto max = ExecutarSQL(maxValue, {1}, true, false);
  EXPECT_EQ(max->Fields(0).DataType(), TFieldType::ftFloat);
  EXPECT_DOUBLE_EQ(max->Fields(0).AsFloat(), 3.0);

  // A kept dataset and one-shot runs of its text do not share a statement.
  auto kept = ExecutarSQL(maxValue, {1});
  EXPECT_DOUBLE_EQ(ExecutarSQL(maxValue, {1}, true, false)->Fields(0).AsFloat(), 3.0);
  // The one-shot run came between opening and refreshing kept. The refresh must still work with
  // its own new value, and gives the NULL of establishment 2.
  RefreshSQL(*kept, {2});
  EXPECT_TRUE(kept->Fields(0).IsNull());

  // More texts than the connection keeps, then a schema change.
  for (int i = 0; i < 100; ++i) {
    // The number is written into the text, so each turn is a different statement; i + 1 shows that
    // each one got its own result.
    auto ds = ExecutarSQL("select " + std::to_string(i) + " + :X AS N", {1}, true, false);
    EXPECT_EQ(ds->Fields(0).AsInteger(), i + 1);
  }
  // This text ran once in the loop with 1. Whether its statement was kept or prepared anew, the
  // value 2 must give 9.
  EXPECT_EQ(ExecutarSQL("select 7 + :X AS N", {2}, true, false)->Fields(0).AsInteger(), 9);
  kept.reset();
  db.ExecScript("ALTER TABLE PERIODOAPURADOFIS RENAME COLUMN VALOR TO VALORANTIGO;");
  // The text ran well before, but VALOR no longer exists, so a statement prepared under the old
  // schema must not answer.
  EXPECT_THROW(ExecutarSQL(maxValue, {1}, true, false), EDatabaseError);
}

TEST_F(QueryTest, MaxRowsAndExplicitConnection) {
  // Table X exists in this database only, so the result shows which connection was used.
  livro::Database other = livro::Database::OpenMemory();
  other.ExecScript("CREATE TABLE X (A INTEGER); INSERT INTO X VALUES (1), (2), (3);");
  auto ds = ExecutarSQL("select A from X order by A", {}, true, true, 2, {}, &other);
  EXPECT_EQ(ds->RecordCount(), 2);
  EXPECT_THROW(ExecutarSQL("select A from X", {}), EDatabaseError);  // not on the default one
  // A connection name that is not known raises; it does not fall back to the default, which is set
  // here.
  EXPECT_THROW(ExecutarSQL("select 1", {}, true, true, -1, "OUTRA"), Exception);
}

TEST(QueryNoDatabaseTest, NoDefaultConnectionRaises) {
  // The test clears the default itself and so does not depend on which tests ran before it.
  kDMSQLDataSet().SetDatabase(nullptr);
  EXPECT_FALSE(kDMSQLDataSet().HasDatabase());
  EXPECT_THROW(ExecutarSQL("select 1", {}), Exception);
}

TEST(DestruirSQLTest, FreesAndClearsAndAcceptsNull) {
  livro::Database db = livro::Database::OpenMemory();
  auto ds = ExecutarSQL("select 1 AS A", {}, true, true, -1, {}, &db);
  // DestruirSQL takes the pointer by reference and leaves it null, which is why the second call
  // meets a null pointer and must do nothing.
  DestruirSQL(ds);
  EXPECT_EQ(ds, nullptr);
  DestruirSQL(ds);
  EXPECT_EQ(ds, nullptr);
}

}  // namespace
