// Each layer raises its own error type (still an Exception), and a database error keeps its
// statement apart from the message the user reads.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "host/base/exception.h"
#include "host/data/client_dataset.h"
#include "host/data/data_error.h"
#include "host/db/database.h"
#include "host/db/db_error.h"
#include "host/engine/engine_error.h"
#include "host/engine/layout.h"

namespace {

// One table row: raise must throw on a database that holds only an empty table T, and isLayerType
// must accept what it throws. A row with an empty sql expects no statement to be carried.
struct LayerCase {
  const char* name;
  std::function<void(livro::Database&)> raise;
  std::function<bool(const Exception&)> isLayerType;
  const char* message;  // how the message starts
  const char* sql;      // the statement kept apart ("" none)
};

bool IsDb(const Exception& e) {
  return dynamic_cast<const EDbError*>(&e) != nullptr;
}
// The back end row passes only if its exception is an EDbError too, because its statement is read
// through that type further down.
bool IsBackend(const Exception& e) {
  return dynamic_cast<const EDatabaseError*>(&e) != nullptr;
}
bool IsData(const Exception& e) {
  return dynamic_cast<const EDataError*>(&e) != nullptr;
}
bool IsEngine(const Exception& e) {
  return dynamic_cast<const EEngineError*>(&e) != nullptr;
}

TEST(LayerErrors, EachLayerRaisesItsOwnTypeAndTheStatementStaysOutOfTheMessage) {
  const std::vector<LayerCase> cases = {
      {"back end: missing table",
       [](livro::Database& db) { StoredRows(db, TSqlExpr("select A from NADA"), {}); }, IsBackend,
       "Erro no banco de dados", "select A from NADA"},
      {"db: numbered parameter",
       [](livro::Database& db) { StoredRows(db, TSqlExpr("select ?1 from T"), {}); }, IsDb,
       "Parâmetros numerados (?NNN) não são aceitos", "select ?1 from T"},
      {"db: values against markers",
       [](livro::Database& db) { StoredRows(db, TSqlExpr("select A from T where A = ?"), {}); },
       IsDb, "The statement has 1 \"?\" markers but 0 values were given",
       "select A from T where A = ?"},
      {"db: two statements",
       [](livro::Database& db) {
         // Both halves are valid alone, so only the count of statements can cause the refusal.
         StoredRows(db, TSqlExpr("select A from T; select A from T"), {});
       },
       IsDb, "A query holds one statement only", "select A from T; select A from T"},
      {"data: unknown field",
       [](livro::Database& db) {
         // The database goes in as the last argument because this test sets no default connection.
         // T is empty, so it is the lookup by name that fails, not a missing row.
         auto rows = ExecutarSQL(TSqlExpr("select A from T"), {}, true, true, -1, {}, &db);
         rows->FieldByName("NADA");
       },
       IsData, "Field 'NADA' not found", ""},
      {"engine: layout that is no JSON", [](livro::Database&) { livro::pqLayout::LoadJson("{"); },
       IsEngine, "Layout inválido: ", ""},
  };
  // Every case gets its own new database, so nothing one case does can reach the next.
  for (const LayerCase& c : cases) {
    livro::Database db = livro::Database::OpenMemory();
    db.ExecScript("create table T (A integer)");
    try {
      c.raise(db);
      // ADD_FAILURE records the failure and lets the loop go on to the remaining cases, where FAIL
      // would leave the test.
      ADD_FAILURE() << c.name << ": nothing raised";
    } catch (const Exception& e) {
      const std::string message = e.what();
      EXPECT_TRUE(c.isLayerType(e)) << c.name << ": " << message;
      // rfind with position 0 can match at the start only, so this is a "starts with" test and the
      // rest of the message stays free.
      EXPECT_EQ(message.rfind(c.message, 0), 0u) << c.name << ": " << message;
      const auto* dbError = dynamic_cast<const EDbError*>(&e);
      // For the data and engine rows a failed cast gives an empty string, which equals their empty
      // sql.
      EXPECT_EQ(dbError != nullptr ? dbError->Sql() : std::string(), c.sql) << c.name;
      // An empty text is found at position 0 of any string, so the searches below would fail for
      // rows without a statement.
      if (*c.sql != '\0') {
        EXPECT_EQ(message.find(c.sql), std::string::npos) << c.name << ": " << message;
        EXPECT_EQ(message.find("SQL:"), std::string::npos) << c.name << ": " << message;
      }
    }
  }
}

// A back end's error given another message keeps what it was: code and statement.
TEST(LayerErrors, ABackEndErrorWithAnotherMessageKeepsItsCodeAndStatement) {
  const EDatabaseError sqlite(19, "recusado", "insert into T values (1)");
  const EDatabaseError told(sqlite, "recusado; nada foi gravado");
  EXPECT_STREQ(told.what(), "recusado; nada foi gravado");
  EXPECT_EQ(told.Code(), 19);
  EXPECT_EQ(told.Backend(), livro::DbBackend::Sqlite);
  EXPECT_EQ(told.Sql(), "insert into T values (1)");
  // The constructor chosen by the type of the code decides the back end: a number gives Sqlite, a
  // text gives Postgres and is read back with SqlState().
  const EDatabaseError pg("23505", "duplicado", "insert into T values (1)");
  EXPECT_EQ(EDatabaseError(pg, "outro").SqlState(), "23505");
  EXPECT_EQ(EDatabaseError(pg, "outro").Backend(), livro::DbBackend::Postgres);
}

}  // namespace
