// ValorParaSQL, ValorParaFiltro, QuoteIdentifier and PegarValorCampo.
#include <gtest/gtest.h>

#include "host/base/exception.h"
#include "host/db/database.h"

namespace {

// A filter is plain text with no bound values, so here the value is written out: quotes are
// doubled, numbers stand bare and a null becomes the word null.
TEST(ValorParaFiltroTest, Literals) {
  EXPECT_EQ(ValorParaFiltro("A", TFieldType::ftString), "'A'");
  EXPECT_EQ(ValorParaFiltro("D'Ávila", TFieldType::ftString), "'D''Ávila'");
  EXPECT_EQ(ValorParaFiltro(TVariant::Date(EncodeDate(2020, 2, 29)), TFieldType::ftDate),
            "'2020-02-29'");
  // EncodeDate alone gives a plain date number; it is the field type that turns it into date text.
  EXPECT_EQ(ValorParaFiltro(EncodeDate(2020, 2, 29), TFieldType::ftDate), "'2020-02-29'");
  EXPECT_EQ(ValorParaFiltro(42, TFieldType::ftInteger), "42");
  EXPECT_EQ(ValorParaFiltro(-1.25, TFieldType::ftFloat), "-1.25");
  EXPECT_EQ(ValorParaFiltro(TVariant(), TFieldType::ftString), "null");
  // With an unknown field type the value's own kind decides, so 7 gets no quotes.
  EXPECT_EQ(ValorParaFiltro(7, TFieldType::ftUnknown), "7");
}

TEST(QuoteIdentifierTest, ChecksAndQuotes) {
  EXPECT_EQ(QuoteIdentifier("OPCAOICMSRS"), "\"OPCAOICMSRS\"");
  EXPECT_EQ(QuoteIdentifier("DATAICMS_RS2"), "\"DATAICMS_RS2\"");
  // Each name breaks a rule: empty, lower case, a leading digit, a leading underscore, a space, a
  // quote, a semicolon, a letter outside ASCII. Digits and underscores after the first letter are
  // fine, as in DATAICMS_RS2.
  for (const char* bad : {"", "opcaoicmsrs", "1TABELA", "_X", "A B", "A\"B", "X;DROP", "Ç"}) {
    EXPECT_THROW(QuoteIdentifier(bad), Exception) << bad;
  }
}

TEST(ValorParaSQLTest, ValuesAreBoundNeverWritten) {
  // The text is a lone ?, and the value travels beside it as the string "1", not as a number.
  const TSqlExpr e = ValorParaSQL("1", TFieldType::ftString);
  EXPECT_EQ(e.Text, "?");
  ASSERT_EQ(e.Values.size(), 1u);
  EXPECT_EQ(e.Values[0], TVariant("1"));
  const TSqlExpr d = ValorParaSQL(EncodeDate(2020, 1, 1), TFieldType::ftDate);
  EXPECT_EQ(d.Values[0].GetKind(), TVariant::Kind::Date);
  // The field type converts the value before it is bound: the text "6" becomes an integer.
  const TSqlExpr n = ValorParaSQL("6", TFieldType::ftInteger);
  EXPECT_EQ(n.Values[0].GetKind(), TVariant::Kind::Integer);
  // Adding expressions joins the texts and the value lists alike, which keeps one value for each
  // ?.
  const TSqlExpr sum = TSqlExpr("A = ") + e + TSqlExpr(" and B = ") + n;
  EXPECT_EQ(sum.Text, "A = ? and B = ?");
  EXPECT_EQ(sum.Values.size(), 2u);
}

// est plays the part of the establishment dataset: its single record, company 1 and establishment
// 2, is the current one, and Condition reads its fields.
class SqlModuleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    db.ExecScript(R"sql(
      CREATE TABLE CONTROLELIVRO (CODIGOEMPRESA INTEGER, CODIGOESTAB INTEGER, TIPOLIVRO INTEGER,
        INCLIVROMES INTEGER, TEXTOFOLHA TEXT, DATAREF DATE);
      INSERT INTO CONTROLELIVRO VALUES (1, 2, 6, 7, 'Folha', '2020-01-01');
      INSERT INTO CONTROLELIVRO VALUES (1, 2, 5, 3, 'Outro', NULL);
    )sql");
    kDMSQLDataSet().SetDatabase(&db);
    est.AddField("CodigoEmpresa", TFieldType::ftInteger);
    est.AddField("CodigoEstab", TFieldType::ftInteger);
    est.CreateDataSet();
    est.AppendRecord({1, 2});
  }
  void TearDown() override { kDMSQLDataSet().SetDatabase(nullptr); }
  // Condition(6) gives "CODIGOEMPRESA" = ? and "CODIGOESTAB" = ? and TIPOLIVRO = ?, with the
  // values 1, 2 and 6. Each call reads the current record of est, so SetUp must have filled it.
  TSqlExpr Condition(int tipoLivro) {
    return ValorParaSQL(est.FieldByName("CodigoEmpresa"), "=", true) + TSqlExpr(" and ") +
           ValorParaSQL(est.FieldByName("CodigoEstab"), "=", true) + TSqlExpr(" and ") +
           TSqlExpr("TIPOLIVRO = ") + ValorParaSQL(tipoLivro, TFieldType::ftInteger);
  }
  livro::Database db = livro::Database::OpenMemory();
  TkClientDataSet est;
};

TEST_F(SqlModuleTest, ConditionOnAFieldsColumn) {
  // With true the field's name goes in front, in upper case and quoted; with false only the
  // operator and its marker are written.
  const TSqlExpr c = ValorParaSQL(est.FieldByName("CodigoEmpresa"), "=", true);
  EXPECT_EQ(c.Text, "\"CODIGOEMPRESA\" = ?");
  EXPECT_EQ(c.Values, (std::vector<TVariant>{1}));
  EXPECT_EQ(ValorParaSQL(est.FieldByName("CodigoEstab"), ">=", false).Text, ">= ?");
  // The operator becomes part of the statement's text and cannot be bound, so anything but a known
  // operator is refused.
  EXPECT_THROW(ValorParaSQL(est.FieldByName("CodigoEstab"), "; drop", true), Exception);
}

TEST_F(SqlModuleTest, PegarValorCampoReadsOneTypedValue) {
  EXPECT_EQ(kDMSQLDataSet().PegarValorCampo("CONTROLELIVRO", "INCLIVROMES", Condition(6)),
            TVariant(7));
  EXPECT_EQ(kDMSQLDataSet().PegarValorCampo("CONTROLELIVRO", "TEXTOFOLHA", Condition(5)),
            TVariant("Outro"));
  // DATAREF must come back as a date and not as its stored text. The row of book 5 holds NULL
  // there and gives a null value.
  const TVariant date = kDMSQLDataSet().PegarValorCampo("CONTROLELIVRO", "DATAREF", Condition(6));
  EXPECT_EQ(date.GetKind(), TVariant::Kind::Date);
  EXPECT_EQ(date.AsDateTime(), EncodeDate(2020, 1, 1));
  EXPECT_TRUE(kDMSQLDataSet().PegarValorCampo("CONTROLELIVRO", "DATAREF", Condition(5)).IsNull());
}

TEST_F(SqlModuleTest, PegarValorCampoWithoutRowIsNull) {
  // No row has book 9. The result is the same null that a stored NULL gives, so a caller cannot
  // tell the two apart.
  EXPECT_TRUE(
      kDMSQLDataSet().PegarValorCampo("CONTROLELIVRO", "INCLIVROMES", Condition(9)).IsNull());
  // An empty condition restricts nothing; the value comes from the first row, the one of book 6.
  EXPECT_EQ(kDMSQLDataSet().PegarValorCampo("CONTROLELIVRO", "INCLIVROMES", TSqlExpr()),
            TVariant(7));
}

TEST_F(SqlModuleTest, PegarValorCampoChecksIdentifiers) {
  // The first two calls are refused for the form of a name. NOTABLE is well formed, so it gets as
  // far as the database, whose own error type comes back.
  EXPECT_THROW(kDMSQLDataSet().PegarValorCampo("CONTROLELIVRO; DROP TABLE X", "A", Condition(6)),
               Exception);
  EXPECT_THROW(kDMSQLDataSet().PegarValorCampo("CONTROLELIVRO", "x", Condition(6)), Exception);
  EXPECT_THROW(kDMSQLDataSet().PegarValorCampo("NOTABLE", "A", Condition(6)), EDatabaseError);
}

TEST_F(SqlModuleTest, NullFieldValueBecomesIsNull) {
  TkClientDataSet ds;
  ds.AddField("DataFinal", TFieldType::ftDate);
  ds.CreateDataSet();
  ds.AppendRecord({TVariant()});
  // In SQL a comparison with NULL is never true, so "= ?" bound to a null would match no row. The
  // operator is rewritten instead, and no value is left to bind.
  EXPECT_EQ(ValorParaSQL(ds.Fields(0), "=", true).Text, "\"DATAFINAL\" is null");
  EXPECT_EQ(ValorParaSQL(ds.Fields(0), "<>", true).Text, "\"DATAFINAL\" is not null");
  EXPECT_TRUE(ValorParaSQL(ds.Fields(0), "=", true).Values.empty());
}

TEST(DatabaseTest, OpenFileAndMove) {
  const std::string path = std::string(LIVRO_BINARY_DIR) + "/db_test_open.sqlite";
  // A file left by an earlier run would already hold T, and the create below would fail.
  std::remove(path.c_str());
  {
    livro::Database db = livro::Database::OpenFile(path);
    db.ExecScript("CREATE TABLE T (A INTEGER); INSERT INTO T VALUES (5);");
    // The move takes the handle along. The source stays a valid object with a null handle, and
    // using it raises.
    livro::Database moved = std::move(db);
    EXPECT_EQ(db.Handle(), nullptr);
    EXPECT_NE(moved.Handle(), nullptr);
    EXPECT_THROW(db.ExecScript("select 1"), Exception);
  }
  // The block above has closed the first connection, so the 5 read here comes from the file.
  livro::Database again = livro::Database::OpenFile(path);
  auto ds = ExecutarSQL("select A from T", {}, true, false, -1, {}, &again);
  EXPECT_EQ(ds->Fields(0).AsInteger(), 5);
  std::remove(path.c_str());
  // SQLite creates a missing file but not a missing folder, so opening fails.
  EXPECT_THROW(livro::Database::OpenFile("/nonexistent-dir/x.sqlite"), EDatabaseError);
}

TEST(DatabaseTest, SchemaScriptLoads) {
  livro::Database db = livro::Database::OpenMemory();
  FILE* f = std::fopen(LIVRO_SOURCE_DIR "/host/fiscal/schema.sql", "rb");
  // Fatal, because fread on a null FILE would crash the test program.
  ASSERT_NE(f, nullptr);
  std::string text;
  char buf[4096];
  // Appends only the n bytes just read, since the last block may fill part of the buffer, and
  // stops when fread gives 0.
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) text.append(buf, n);
  std::fclose(f);
  EXPECT_NO_THROW(db.ExecScript(text));
  // sqlite_master is SQLite's own list of schema objects; one row means the script created
  // LCTOFIS.
  auto tables = ExecutarSQL("select name from sqlite_master where type = 'table' and name = :N",
                            {"LCTOFIS"}, true, false, -1, {}, &db);
  EXPECT_EQ(tables->RecordCount(), 1);
}

}  // namespace
