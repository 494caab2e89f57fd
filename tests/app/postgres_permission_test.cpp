// A PostgreSQL login that may not read a table: the check names the table and the missing right
// (not "a tabela não existe"), and a run without the check says the server refused it for want of
// permission.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "cli_runner.h"
#include "host/db/database.h"
#include "support/postgres_database.h"

namespace {

// Creates a login that can read the sample's tables except LCTOFIS, then runs commands as that
// login and looks for the refusal in their messages. SetUp fills the database as its owner before
// it grants rights, because the grant covers only tables that already exist. The tests differ in
// who notices the missing right: the program's own check, or the server during the print.
class PostgresPermission : public ::testing::Test {
 protected:
  void SetUp() override {
    LIVRO_NEED_POSTGRES();
    pg_ = std::make_unique<PostgresTestDatabase>();
    // Derived from the database name, so each test database has its own role.
    role_ = pg_->Name() + "_leitor";
    ASSERT_EQ(RunCli("sample-db '" + pg_->Conninfo() + "'").status, 0);
    PostgresTestDatabase::Admin("CREATE ROLE " + role_ + " LOGIN");
    // Every table readable but the entries.
    RunAsOwner("GRANT SELECT ON ALL TABLES IN SCHEMA public TO " + role_ +
               "; REVOKE SELECT ON LCTOFIS FROM " + role_);
    reader_ = pg_->Conninfo() + " user=" + role_;
  }
  void TearDown() override {
    // The database goes first: PostgreSQL refuses to drop a role while rights granted to it
    // remain.
    pg_.reset();
    if (!role_.empty()) PostgresTestDatabase::Admin("DROP ROLE IF EXISTS " + role_);
  }
  void RunAsOwner(const std::string& sql) {
    livro::Database db = livro::Database::Open(pg_->Conninfo());
    db.ExecScript(sql);
  }

  std::unique_ptr<PostgresTestDatabase> pg_;
  std::string role_;
  std::string reader_;
};

TEST_F(PostgresPermission, TheCheckNamesTheTableItMayNotRead) {
  const CliResult r = RunCli("check --db '" + reader_ + "' --from 01/01/2020 --to 31/01/2020");
  EXPECT_EQ(r.status, 1) << r.err;
  const std::string all = r.out + r.err;
  EXPECT_NE(all.find("erro: LCTOFIS: sem permissão de leitura na tabela LCTOFIS para o usuário "
                     "desta conexão; o administrador do banco de dados deve conceder SELECT "
                     "nela."),
            std::string::npos)
      << all;
  EXPECT_EQ(all.find("não existe"), std::string::npos) << all;
  // ESTAB is readable, so the check must not report it as well.
  EXPECT_EQ(all.find("ESTAB: sem permissão"), std::string::npos) << all;
}

TEST_F(PostgresPermission, APrintWithoutTheCheckSaysItLacksThePermission) {
  // Without --no-check, print runs the check itself and gives its message.
  const CliResult checked =
      RunCli("print --db '" + reader_ + "' --from 01/01/2020 --to 31/01/2020 -o /dev/null.pdf");
  EXPECT_EQ(checked.status, 1) << checked.err;
  EXPECT_NE(checked.err.find("sem permissão de leitura na tabela LCTOFIS"), std::string::npos)
      << checked.err;
  const CliResult r = RunCli("print --no-check --db '" + reader_ +
                             "' --from 01/01/2020 --to 31/01/2020 -o /tmp/livro-pg-perm.pdf");
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_NE(r.err.find("Sem permissão no banco de dados para o usuário desta conexão"),
            std::string::npos)
      << r.err;
  // 42501 is PostgreSQL's code for insufficient privilege.
  EXPECT_NE(r.err.find("SQLSTATE 42501"), std::string::npos) << r.err;
}

}  // namespace
