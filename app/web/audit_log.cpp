// Writing and reading the AUDITORIA table on a connection of its own.
#include "app/web/audit_log.h"

#include <fmt/chrono.h>
#include <fmt/format.h>

#include <chrono>
#include <cstdio>

#include "app/server_database.h"
#include "host/db/database.h"
#include "host/db/transaction.h"

namespace {

// Keeps the audit trail in a table inside the served database itself. Begin inserts a row marked
// as in progress and returns its ID, End later replaces the result of that row, and List reads the
// newest rows as JSON. Each call opens its own connection, so the ID is the only thing that links
// a Begin to its End, and a row whose End did not succeed stays marked as in progress.
constexpr const char* kCreate =
    "create table if not exists AUDITORIA (ID integer not null primary key, DATAHORA varchar(32) "
    "not null, USUARIO varchar(64) not null, ACAO varchar(20) not null, DESCRICAO varchar(1000) "
    "not null, RESULTADO varchar(1000))";
constexpr std::size_t kMaxText = 1000;

std::string Now() {
  const auto now = std::chrono::system_clock::now();
  return fmt::format("{:%Y-%m-%dT%H:%M:%S}Z", std::chrono::floor<std::chrono::seconds>(now));
}

// Limits a text to 1000 bytes without splitting a UTF-8 character. If a two-byte letter fills
// bytes 999 and 1000, the loop steps back from its second byte to 999 and the letter is dropped
// whole.
std::string Cut(const std::string& text) {
  if (text.size() <= kMaxText) return text;
  std::size_t end = kMaxText;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0U) == 0x80U) --end;
  return text.substr(0, end);
}

void Run(livro::Database& db, const std::string& sql, const std::vector<TVariant>& values) {
  StoredRows(db, TSqlExpr(sql), values);
}

std::string Text(const TVariant& v) {
  return v.IsNull() ? "" : v.AsString();
}

}  // namespace

long long AuditLog::Begin(const std::string& target, const std::string& user,
                          const std::string& action, const std::string& what) {
  livro::Database db = OpenDbOption(target);
  db.ExecScript(kCreate);
  // The read of the highest ID and the insert belong in one transaction, since the new ID rests on
  // that read: 41 gives 42, and an empty table gives 1.
  livro::DatabaseTransaction transaction(db);
  const auto next = StoredRows(db, "select coalesce(max(ID), 0) + 1 from AUDITORIA", {});
  const long long id = next.empty() ? 1 : std::stoll(next[0][0].AsString());
  Run(db,
      "insert into AUDITORIA (ID, DATAHORA, USUARIO, ACAO, DESCRICAO, RESULTADO) values (:Id, "
      ":Quando, :Usuario, :Acao, :Descricao, :Resultado)",
      {TVariant(static_cast<std::int64_t>(id)), Now(), user, action, Cut(what), "em andamento"});
  // Must happen before the ID is returned, because End looks for the row on another connection.
  transaction.Commit();
  return id;
}

// Reports a failure on stderr instead of throwing, as the audited work is already over when it is
// called.
void AuditLog::End(const std::string& target, long long id, const std::string& result) noexcept {
  try {
    livro::Database db = OpenDbOption(target);
    livro::DatabaseTransaction transaction(db);
    Run(db, "update AUDITORIA set RESULTADO = :Resultado where ID = :Id",
        {Cut(result), TVariant(static_cast<std::int64_t>(id))});
    transaction.Commit();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "livro-icms: o registro %lld da auditoria não pôde ser completado: %s\n",
                 id, e.what());
  }
}

nlohmann::json AuditLog::List(const std::string& target, int limit) {
  nlohmann::json list = nlohmann::json::array();
  livro::Database db = OpenDbOption(target);
  // Only Begin creates the table, so a database with no audited action yet gives an empty list.
  if (!db.HasTable("AUDITORIA")) return list;
  const auto rows = StoredRows(
      db,
      TSqlExpr("select ID, DATAHORA, USUARIO, ACAO, DESCRICAO, RESULTADO from AUDITORIA order by "
               "ID desc limit ?",
               {TVariant(limit)}),
      {});
  for (const auto& r : rows) {
    list.push_back({{"id", std::stoll(r[0].AsString())},
                    {"when", Text(r[1])},
                    {"user", Text(r[2])},
                    {"action", Text(r[3])},
                    {"what", Text(r[4])},
                    {"result", Text(r[5])}});
  }
  return list;
}
