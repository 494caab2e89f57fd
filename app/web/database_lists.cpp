// Reading ESTAB and CONTADOR on a connection of their own (a print may hold the default one).
#include "app/web/database_lists.h"

#include <sqlite3.h>

#include <functional>
#include <memory>

#include "host/db/database.h"

namespace {

using nlohmann::json;

std::string Column(sqlite3_stmt* stmt, int i) {
  // SQLite gives a null pointer for NULL, which becomes an empty text, and turns numbers into
  // text. The bytes are copied because the pointer is good only until the next step.
  const unsigned char* text = sqlite3_column_text(stmt, i);
  return text == nullptr ? "" : reinterpret_cast<const char*>(text);
}

void ForEachRow(const std::string& database, const char* sql,
                const std::function<void(sqlite3_stmt*)>& row) {
  TkDatabase db = TkDatabase::OpenFile(database);
  sqlite3_stmt* raw = nullptr;
  if (sqlite3_prepare_v2(db.Handle(), sql, -1, &raw, nullptr) != SQLITE_OK) {
    throw EDatabaseError(sqlite3_errcode(db.Handle()), sqlite3_errmsg(db.Handle()), sql);
  }
  // A failed prepare leaves no statement to free, so the throw above loses nothing. Being declared
  // after `db`, the statement is finalized before the connection closes.
  const std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> stmt(raw, sqlite3_finalize);
  int rc = SQLITE_ROW;
  while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) row(stmt.get());
  // Any code but SQLITE_ROW ends the loop, and only SQLITE_DONE means that all rows were read. The
  // throw keeps a list cut short by an error from passing as complete.
  if (rc != SQLITE_DONE) {
    throw EDatabaseError(rc, sqlite3_errmsg(db.Handle()), sql);
  }
}

}  // namespace

json ListEstablishments(const std::string& database) {
  json list = json::array();
  // The callback reads columns by position, so the select list and the Column indexes must change
  // together.
  ForEachRow(database,
             "select CODIGOEMPRESA, CODIGOESTAB, NOMEESTAB, INSCRFEDERAL, INSCRESTAD from ESTAB "
             "order by CODIGOEMPRESA, CODIGOESTAB",
             [&list](sqlite3_stmt* s) {
               const std::string company = Column(s, 0);
               const std::string establishment = Column(s, 1);
               // Company 1 and establishment 2 give the code "1:2"; the parts are sent as well, so
               // the page need not split it.
               list.push_back({{"code", company + ":" + establishment},
                               {"company", company},
                               {"establishment", establishment},
                               {"name", Column(s, 2)},
                               {"federalId", Column(s, 3)},
                               {"stateId", Column(s, 4)}});
             });
  return list;
}

json ListAccountants(const std::string& database) {
  json list = json::array();
  ForEachRow(
      database, "select CODIGOCONT, NOMECONT, CRC from CONTADOR order by CODIGOCONT",
      [&list](sqlite3_stmt* s) {
        // All values are sent as text, even a numeric code: 7 arrives as "7".
        list.push_back({{"code", Column(s, 0)}, {"name", Column(s, 1)}, {"crc", Column(s, 2)}});
      });
  return list;
}
