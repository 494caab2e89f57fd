// Reading ESTAB and CONTADOR on a connection of their own (a print may hold the default one).
#include "app/web/database_lists.h"

#include <memory>

#include "app/server_database.h"
#include "host/db/database.h"

namespace {

using nlohmann::json;

// Runs fixed queries and turns their rows into JSON lists of text, a null column becoming "". Both
// lists go through Rows, which opens a connection for each call and lets it go on return, so no
// connection is shared between calls.
std::string Text(const TVariant& value) {
  return value.IsNull() ? "" : value.AsString();
}

std::vector<std::vector<TVariant>> Rows(const std::string& database, const char* sql) {
  livro::Database db = OpenDbOption(database);
  return StoredRows(db, sql, {});
}

}  // namespace

json ListEstablishments(const std::string& database) {
  json list = json::array();
  // The columns are read by position below, so the select list and the row indexes must change
  // together.
  for (const auto& row : Rows(database,
                              "select CODIGOEMPRESA, CODIGOESTAB, NOMEESTAB, INSCRFEDERAL, "
                              "INSCRESTAD from ESTAB order by CODIGOEMPRESA, CODIGOESTAB")) {
    const std::string company = Text(row[0]);
    const std::string establishment = Text(row[1]);
    // Company 1 with establishment 2 gives the code "1:2". FormState compares the chosen
    // establishments with this exact text, so its shape must stay the same.
    list.push_back({{"code", company + ":" + establishment},
                    {"company", company},
                    {"establishment", establishment},
                    {"name", Text(row[2])},
                    {"federalId", Text(row[3])},
                    {"stateId", Text(row[4])}});
  }
  return list;
}

json ListAccountants(const std::string& database) {
  json list = json::array();
  for (const auto& row :
       Rows(database, "select CODIGOCONT, NOMECONT, CRC from CONTADOR order by CODIGOCONT")) {
    list.push_back({{"code", Text(row[0])}, {"name", Text(row[1])}, {"crc", Text(row[2])}});
  }
  return list;
}
