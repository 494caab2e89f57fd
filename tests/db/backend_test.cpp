// The database layer on both back ends: the same schema, queries, types, values and errors on an
// in-memory SQLite database and on a PostgreSQL database of the test cluster.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <optional>
#include <random>
#include <sstream>

#include "host/base/exception.h"
#include "host/db/database.h"
#include "host/db/transaction.h"
#include "support/postgres_database.h"

namespace {

std::string ReadSource(const std::string& relative) {
  std::ifstream in(std::string(LIVRO_SOURCE_DIR) + "/" + relative);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

constexpr const char* kRows = R"sql(
INSERT INTO EMPRESA VALUES (1, 'COMÉRCIO ÚNICO LTDA', 'ANA'), (2, 'OUTRA', NULL);
INSERT INTO ESTAB (CODIGOEMPRESA, CODIGOESTAB, NOMEESTAB) VALUES (1, 1, 'LOJA'), (1, 2, 'FILIAL');
INSERT INTO PERIODOAPURADOFIS VALUES (1, 1, 1, '2020-01-01', '2020-01-31'),
  (1, 1, 1, '2020-02-01', '2020-02-29'), (1, 2, 1, '2020-01-01', '2020-01-31');
INSERT INTO LCTOFIS (CODIGOEMPRESA, CODIGOESTAB, ID, DATALCTOFIS, ORIGEM, CODIGOCFOP,
  VALORCONTABIL, BASEICMS, VALORICMS) VALUES
  (1, 1, 1, '2020-01-10', 'A', '1102', 1234.56, 1000, 0.1),
  (1, 1, 2, '2020-01-20', 'B', '5102', 0.2, 0.2, 0.2),
  (1, 1, 3, '2020-02-05', 'B', '5102', 1.005, 1.005, 2.675);
)sql";

enum class Backend { Sqlite, Postgres };

// The schema and kRows in a new database of `backend` (`pg` holds a server database).
livro::Database OpenWithRows(Backend backend, std::optional<PostgresTestDatabase>& pg) {
  livro::Database db = livro::Database::OpenMemory();
  if (backend == Backend::Postgres) {
    pg.emplace();
    db = livro::Database::OpenPostgres(pg->Conninfo());
  }
  db.ExecScript(ReadSource("host/fiscal/schema.sql"));
  if (backend == Backend::Postgres) db.ExecScript(ReadSource("host/fiscal/schema_postgres.sql"));
  db.ExecScript(kRows);
  return db;
}

class BothBackends : public ::testing::TestWithParam<Backend> {
 protected:
  void SetUp() override {
    if (GetParam() == Backend::Postgres) LIVRO_NEED_POSTGRES();
    db_.emplace(OpenWithRows(GetParam(), pg_));
    kDMSQLDataSet().SetDatabase(&*db_);
  }
  void TearDown() override {
    kDMSQLDataSet().SetDatabase(nullptr);
    db_.reset();
    pg_.reset();
  }

  // Every row of the dataset, each value as its field's text, columns separated by '|'.
  static std::vector<std::string> Rows(TkClientDataSet& ds) {
    std::vector<std::string> rows;
    for (ds.First(); !ds.Eof(); ds.Next()) {
      std::string row;
      for (int c = 0; c < ds.FieldCount(); ++c) {
        row += (c == 0 ? "" : "|") + (ds.Fields(c).IsNull() ? "null" : ds.Fields(c).AsString());
      }
      rows.push_back(row);
    }
    return rows;
  }

  std::optional<PostgresTestDatabase> pg_;
  std::optional<livro::Database> db_;
};

struct TypedQuery {
  const char* name;
  const char* sql;
  std::vector<TFieldType> types;
  std::vector<std::string> rows;
};

class TypedQueries : public ::testing::TestWithParam<std::tuple<Backend, TypedQuery>> {};

using T = TFieldType;
const TypedQuery kTypedQueries[] = {
    {"TableColumns",
     "select CODIGOEMPRESA, NOMEEMPRESA, NOMERESPONSAVEL from EMPRESA order by 1",
     {T::ftInteger, T::ftString, T::ftString},
     {"1|COMÉRCIO ÚNICO LTDA|ANA", "2|OUTRA|null"}},
    {"DatesAndAmounts",
     "select DATALCTOFIS, VALORCONTABIL, CODIGOCFOP from LCTOFIS order by ID",
     {T::ftDate, T::ftFloat, T::ftString},
     {"10/01/2020|1234.56|1102", "20/01/2020|0.2|5102", "05/02/2020|1.005|5102"}},
    {"RoundedSumsAndCounts",
     "select ORIGEM, ROUND(SUM(VALORICMS), 2), COUNT(*), MAX(DATALCTOFIS), SUM(ID) from LCTOFIS "
     "group by ORIGEM order by ORIGEM",
     {T::ftString, T::ftFloat, T::ftInteger, T::ftString, T::ftInteger},
     {"A|0.1|1|2020-01-10|1", "B|2.88|2|2020-02-05|5"}},
    {"HalfCentsRoundAwayFromZero",
     "select ROUND(VALORCONTABIL, 2), ROUND(VALORICMS, 2), ROUND(-VALORICMS, 2) from LCTOFIS "
     "where ID = 3",
     {T::ftFloat, T::ftFloat, T::ftFloat},
     {"1.01|2.68|-2.68"}},
    {"ExpressionsTakeTheirValuesKind",
     "select 1 + 1 AS SOMA, 0.5 * 3 AS META, 'x' AS LIT, NULL AS NADA, "
     "SUBSTR(CODIGOCFOP, 1, 1) AS D from LCTOFIS where ID = 1",
     {T::ftInteger, T::ftFloat, T::ftString, T::ftString, T::ftString},
     {"2|1.5|x|null|1"}},
    {"QuotedUpperCaseIdentifiers",
     "select \"NOMEESTAB\" from \"ESTAB\" where \"CODIGOESTAB\" = 2",
     {T::ftString},
     {"FILIAL"}},
    {"JoinsAndSubqueries",
     "select E.NOMEESTAB, P.N from ESTAB E join (select CODIGOESTAB, COUNT(*) AS N from "
     "PERIODOAPURADOFIS group by CODIGOESTAB) P on P.CODIGOESTAB = E.CODIGOESTAB order by 1",
     {T::ftString, T::ftInteger},
     {"FILIAL|1", "LOJA|2"}},
};

TEST_P(TypedQueries, GiveTheSameTypesAndValues) {
  const auto& [backend, query] = GetParam();
  if (backend == Backend::Postgres) LIVRO_NEED_POSTGRES();
  std::optional<PostgresTestDatabase> pg;
  livro::Database db = OpenWithRows(backend, pg);
  auto ds = ExecutarSQL(query.sql, {}, true, false, -1, {}, &db);
  ASSERT_EQ(ds->FieldCount(), static_cast<int>(query.types.size()));
  for (int i = 0; i < ds->FieldCount(); ++i) {
    EXPECT_EQ(ds->Fields(i).DataType(), query.types[static_cast<std::size_t>(i)]) << i;
  }
  std::vector<std::string> rows;
  for (ds->First(); !ds->Eof(); ds->Next()) {
    std::string row;
    for (int c = 0; c < ds->FieldCount(); ++c) {
      TField& f = ds->Fields(c);
      std::string text = f.IsNull() ? "null" : f.AsString();
      if (!f.IsNull() && f.DataType() == T::ftFloat) {
        std::ostringstream s;
        s << f.AsFloat();
        text = s.str();
      }
      row += (c == 0 ? "" : "|") + text;
    }
    rows.push_back(row);
  }
  EXPECT_EQ(rows, query.rows);
}

std::string BackendName(Backend b) {
  return b == Backend::Sqlite ? "Sqlite" : "Postgres";
}

INSTANTIATE_TEST_SUITE_P(Db, TypedQueries,
                         ::testing::Combine(::testing::Values(Backend::Sqlite, Backend::Postgres),
                                            ::testing::ValuesIn(kTypedQueries)),
                         [](const ::testing::TestParamInfo<std::tuple<Backend, TypedQuery>>& p) {
                           return BackendName(std::get<0>(p.param)) + "_" +
                                  std::get<1>(p.param).name;
                         });

TEST_P(BothBackends, NamedAndPositionalParametersBindInOrder) {
  const TSqlExpr sql = TSqlExpr(
                           "select ID from LCTOFIS where CODIGOEMPRESA = :Empresa and "
                           "DATALCTOFIS >= :Inicio and ORIGEM = ") +
                       ValorParaSQL(TVariant("B"), TFieldType::ftString) +
                       TSqlExpr(" and CODIGOCFOP <> ':Nao' and DATALCTOFIS < :Fim order by ID");
  auto ds = ExecutarSQL(
      sql, {1, TVariant::Date(EncodeDate(2020, 1, 1)), TVariant::Date(EncodeDate(2020, 3, 1))});
  EXPECT_EQ(Rows(*ds), (std::vector<std::string>{"2", "3"}));
  // Text values take the type of their place, as SQLite's column affinity does.
  auto byText = ExecutarSQL("select ID from LCTOFIS where ID = :Id and VALORICMS > :V",
                            {TVariant("3"), TVariant("2.5")});
  EXPECT_EQ(Rows(*byText), (std::vector<std::string>{"3"}));
}

TEST_P(BothBackends, RefreshReRunsTheSamePreparedStatement) {
  const char* sql =
      "select DATAINICIAL from PERIODOAPURADOFIS where CODIGOEMPRESA = :E and "
      "CODIGOESTAB = :S order by DATAINICIAL";
  auto ds = ExecutarSQL(sql, {1, 1});
  EXPECT_EQ(Rows(*ds), (std::vector<std::string>{"01/01/2020", "01/02/2020"}));
  auto prepared = [&] {
    if (GetParam() != Backend::Postgres) return 0LL;
    auto n = ExecutarSQL("select COUNT(*) from pg_prepared_statements", {}, true, false);
    n->First();
    return static_cast<long long>(n->Fields(0).AsInteger());
  };
  const long long before = prepared();
  for (int i = 0; i < 3; ++i) {
    RefreshSQL(*ds, {1, 2});
    EXPECT_EQ(Rows(*ds), (std::vector<std::string>{"01/01/2020"}));
  }
  EXPECT_EQ(prepared(), before);
  EXPECT_EQ(ds->FieldByName("DATAINICIAL").DataType(), TFieldType::ftDate);
}

TEST_P(BothBackends, ValuesRoundTripExactly) {
  const std::vector<double> amounts = {0.1 + 0.2, 1234567.89, -2.675, 1e-7, 999999999999.99};
  int id = 100;
  for (double v : amounts) {
    auto ins = ExecutarSQL(
        "insert into LCTOFIS (CODIGOEMPRESA, CODIGOESTAB, ID, DATALCTOFIS, ORIGEM, CODIGOCFOP, "
        "VALORCONTABIL) values (2, 1, :Id, :Data, 'A', :Cfop, :V) returning ID",
        {++id, TVariant::Date(EncodeDate(2020, 2, 29)), TVariant("5.102"), v}, true, false);
  }
  auto ds = ExecutarSQL(
      "select VALORCONTABIL, DATALCTOFIS, CODIGOCFOP from LCTOFIS where CODIGOEMPRESA = 2 "
      "order by ID",
      {});
  std::size_t i = 0;
  for (ds->First(); !ds->Eof(); ds->Next(), ++i) {
    ASSERT_LT(i, amounts.size());
    EXPECT_EQ(ds->Fields(0).AsFloat(), amounts[i]);
    EXPECT_EQ(ds->Fields(1).AsDateTime(), EncodeDate(2020, 2, 29));
    EXPECT_EQ(ds->Fields(2).AsString(), "5.102");
  }
  EXPECT_EQ(i, amounts.size());
  EXPECT_EQ(kDMSQLDataSet()
                .PegarValorCampo("EMPRESA", "NOMEEMPRESA", TSqlExpr("CODIGOEMPRESA = ?", {1}))
                .AsString(),
            "COMÉRCIO ÚNICO LTDA");
  EXPECT_TRUE(kDMSQLDataSet()
                  .PegarValorCampo("EMPRESA", "NOMEEMPRESA", TSqlExpr("CODIGOEMPRESA = ?", {9}))
                  .IsNull());
}

struct ErrorCase {
  const char* name;
  const char* sql;
  int sqliteCode;
  const char* sqlState;
  const char* pgMessage;
};

TEST_P(BothBackends, ErrorsCarryTheBackEndsOwnCode) {
  const ErrorCase cases[] = {
      {"missing table", "select A from NOTABLE", 1, "42P01", "Tabela inexistente"},
      {"missing column", "select NADA from EMPRESA", 1, "42703", "Coluna inexistente"},
      {"duplicate key", "insert into EMPRESA values (1, 'X', NULL) returning CODIGOEMPRESA", 1555,
       "23505", "restrição violada"},
  };
  for (const ErrorCase& c : cases) {
    try {
      ExecutarSQL(c.sql, {}, true, false);
      ADD_FAILURE() << c.name << ": no error";
    } catch (const EDatabaseError& e) {
      if (GetParam() == Backend::Postgres) {
        EXPECT_EQ(e.Backend(), livro::DbBackend::Postgres) << c.name;
        EXPECT_EQ(e.SqlState(), c.sqlState) << c.name << ": " << e.Message();
        EXPECT_NE(e.Message().find(c.pgMessage), std::string::npos) << e.Message();
      } else {
        EXPECT_EQ(e.Backend(), livro::DbBackend::Sqlite) << c.name;
        EXPECT_EQ(e.Code(), c.sqliteCode) << c.name << ": " << e.Message();
      }
      EXPECT_NE(e.Message().find(c.sql), std::string::npos) << e.Message();
    }
  }
  // The connection stays usable after a failed statement.
  auto ds = ExecutarSQL("select COUNT(*) from EMPRESA", {}, true, false);
  EXPECT_EQ(Rows(*ds), (std::vector<std::string>{"2"}));
}

TEST_P(BothBackends, TransactionNotCommittedLeavesNothing) {
  {
    livro::DatabaseTransaction transaction(*db_);
    ExecutarSQL("insert into EMPRESA values (3, 'NOVA', NULL) returning CODIGOEMPRESA", {}, true,
                false);
    EXPECT_THROW(ExecutarSQL("insert into EMPRESA values (1, 'X', NULL) returning CODIGOEMPRESA",
                             {}, true, false),
                 EDatabaseError);
  }
  auto ds = ExecutarSQL("select COUNT(*) from EMPRESA", {}, true, false);
  EXPECT_EQ(Rows(*ds), (std::vector<std::string>{"2"}));
}

TEST_P(BothBackends, TablesAreFoundByTheirNamesAsTheSchemaWritesThem) {
  EXPECT_TRUE(db_->HasTable("LCTOFIS"));
  EXPECT_TRUE(db_->HasTable("CONTROLELIVROOBS"));
  EXPECT_FALSE(db_->HasTable("LCTOFISX"));
  db_->ExecScript("DROP TABLE ICMSRECOLHER");
  EXPECT_FALSE(db_->HasTable("ICMSRECOLHER"));
  EXPECT_THROW(db_->HasTable("lctofis; drop table ESTAB"), Exception);
}

INSTANTIATE_TEST_SUITE_P(Db, BothBackends, ::testing::Values(Backend::Sqlite, Backend::Postgres),
                         [](const ::testing::TestParamInfo<Backend>& p) {
                           return BackendName(p.param);
                         });

// ---- server faults (PostgreSQL only) ----

std::string RandomSecret() {
  std::random_device rd;
  std::string s;
  for (int i = 0; i < 24; ++i) s += "abcdefghijklmnopqrstuvwxyz0123456789"[rd() % 36];
  return s;
}

std::string ConnectError(const std::string& conninfo) {
  try {
    livro::Database::OpenPostgres(conninfo);
  } catch (const EDatabaseError& e) {
    return e.SqlState() + " " + e.Message();
  }
  return "connected";
}

TEST(PostgresFaults, LoginFailuresSayWhyAndNeverShowThePassword) {
  LIVRO_NEED_POSTGRES();
  PostgresTestDatabase pg;
  const std::string secret = RandomSecret();
  const std::string role = "livro_senha_db_" + std::to_string(getpid());
  PostgresTestDatabase::Admin("DROP ROLE IF EXISTS " + role + "; CREATE ROLE " + role +
                              " LOGIN IN ROLE livro_senhas PASSWORD '" + secret + "'");
  const std::string wrong = RandomSecret();
  const std::string base = pg.Conninfo() + " user=" + role;
  // The right password in the text connects.
  EXPECT_EQ(ConnectError(base + " password=" + secret), "connected");
  const std::string badPassword = ConnectError(base + " password=" + wrong);
  EXPECT_EQ(badPassword.rfind("28P01 Senha ou usuário recusados", 0), 0u) << badPassword;
  EXPECT_EQ(badPassword.find(wrong), std::string::npos) << badPassword;
  const std::string noPassword = ConnectError(base + " passfile=/nonexistent");
  EXPECT_NE(noPassword.find("pede uma senha"), std::string::npos) << noPassword;
  const std::string noServer =
      ConnectError("host=/nonexistent-livro-dir dbname=x password=" + wrong);
  EXPECT_EQ(noServer.rfind("08001 Não foi possível conectar", 0), 0u) << noServer;
  EXPECT_EQ(noServer.find(wrong), std::string::npos) << noServer;
  PostgresTestDatabase::Admin("DROP ROLE " + role);
}

TEST(PostgresFaults, ALostConnectionMidRunRaisesAClearError) {
  LIVRO_NEED_POSTGRES();
  PostgresTestDatabase pg;
  livro::Database db = livro::Database::OpenPostgres(pg.Conninfo());
  auto pid = ExecutarSQL("select pg_backend_pid()", {}, true, false, -1, {}, &db);
  pid->First();
  PostgresTestDatabase::Admin("select pg_terminate_backend(" + pid->Fields(0).AsString() + ")");
  try {
    ExecutarSQL("select 1", {}, true, false, -1, {}, &db);
    ADD_FAILURE() << "no error";
  } catch (const EDatabaseError& e) {
    EXPECT_TRUE(e.SqlState().rfind("08", 0) == 0 || e.SqlState().rfind("57P", 0) == 0)
        << e.SqlState() << " " << e.Message();
    EXPECT_NE(e.Message().find("conexão"), std::string::npos) << e.Message();
  }
}

// ---- the --db text ----

struct TargetCase {
  const char* text;
  bool server;
  const char* shown;
};

TEST(DbTarget, ServerOrFileAndShownWithoutPassword) {
  const TargetCase cases[] = {
      {"livro.db", false, "livro.db"},
      {"/var/lib/livro/a=b.db", false, "/var/lib/livro/a=b.db"},
      {"postgresql://ana:s3gredo@db1:5433/livro", true, "postgresql://ana@db1:5433/livro"},
      {"postgres://db1/livro?sslmode=require&password=s3gredo", true,
       "postgres://db1/livro?sslmode=require"},
      {"postgresql://ana@db1/livro?password=s3gredo", true, "postgresql://ana@db1/livro"},
      {"host=db1 dbname=livro password=s3gredo", true, "dbname=livro host=db1"},
      {"host=db1 password='s3 gredo", true, "(texto de conexão inválido)"},
  };
  for (const TargetCase& c : cases) {
    EXPECT_EQ(IsServerTarget(c.text), c.server) << c.text;
    EXPECT_EQ(RedactedTarget(c.text), c.shown) << c.text;
  }
}

}  // namespace
