// PgConnection: connecting, session settings, scripts, and the server's errors in Portuguese.
#include "host/db/pg_connection.h"

#include <array>

#include "host/base/strings.h"
#include "host/db/pg_query.h"
#include "host/db/prepared_query.h"
#include "host/db/sql_parameters.h"

namespace {

// Standard SQLSTATEs for failures libpq reports without one.
constexpr const char* kConnectionFailure = "08006";
constexpr const char* kCannotConnect = "08001";
constexpr const char* kInvalidPassword = "28P01";

// libpq returns null for a field the server did not send, and a std::string must not be built from
// null; both that and a null result become "".
std::string Field(const PGresult* result, int field) {
  const char* value = result != nullptr ? PQresultErrorField(result, field) : nullptr;
  return value != nullptr ? value : "";
}

// What went wrong, said for the user, by the class of the SQLSTATE.
std::string Summary(const std::string& sqlState) {
  struct Entry {
    const char* Prefix;
    const char* Text;
  };
  // The first matching prefix wins, so full codes stand before their class: with "42" ahead of
  // "42P01", a missing table would get the general text about a refused statement.
  static constexpr std::array<Entry, 13> kEntries{{
      {"42501", "Sem permissão no banco de dados para o usuário desta conexão"},
      {"42P01", "Tabela inexistente no banco de dados"},
      {"42703", "Coluna inexistente no banco de dados"},
      {"42883", "Função inexistente no banco de dados"},
      {"3D000", "Banco de dados inexistente no servidor"},
      {"28", "O servidor de banco de dados recusou o acesso"},
      {"08", "A conexão com o servidor de banco de dados foi perdida"},
      {"57P", "O servidor de banco de dados encerrou a conexão"},
      {"40", "O servidor de banco de dados desfez a transação (conflito com outro acesso)"},
      {"55P03", "Um registro está bloqueado por outro acesso ao banco de dados"},
      {"23", "O banco de dados recusou a gravação (restrição violada)"},
      {"42", "O servidor de banco de dados recusou a instrução SQL"},
      {"22", "O servidor de banco de dados recusou um valor"},
  }};
  for (const Entry& e : kEntries) {
    // Searching from position 0 only tests the start of the code: "40001" matches "40". An empty
    // code matches no entry and gets the general text.
    if (sqlState.rfind(e.Prefix, 0) == 0) return e.Text;
  }
  return "Erro no servidor de banco de dados";
}

std::string Describe(const std::string& sqlState, const std::string& detail) {
  std::string text = Summary(sqlState);
  if (!detail.empty()) text += ": " + detail;
  if (!sqlState.empty()) text += " (SQLSTATE " + sqlState + ")";
  return text;
}

// A connection that failed has no result to read an SQLSTATE from, so the cause is taken from
// libpq's flag and the wording of its message. A text with neither phrase is reported as 08001,
// and the target is shown without its password.
EDatabaseError ConnectError(PGconn* conn, const std::string& conninfo) {
  const std::string detail = Trim(PQerrorMessage(conn));
  const std::string where = RedactedTarget(conninfo);
  if (PQconnectionNeedsPassword(conn) != 0) {
    return EDatabaseError(kInvalidPassword,
                          "O servidor de banco de dados " + where +
                              " pede uma senha e nenhuma foi dada (use a URI, PGPASSWORD ou "
                              "~/.pgpass): " +
                              detail,
                          {});
  }
  if (detail.find("authentication failed") != std::string::npos) {
    return EDatabaseError(
        kInvalidPassword,
        "Senha ou usuário recusados pelo servidor de banco de dados " + where + ": " + detail, {});
  }
  if (detail.find("does not exist") != std::string::npos) {
    return EDatabaseError("3D000",
                          "Banco de dados ou usuário inexistente em " + where + ": " + detail, {});
  }
  return EDatabaseError(
      kCannotConnect,
      "Não foi possível conectar ao servidor de banco de dados " + where + ": " + detail, {});
}

}  // namespace

livro::PgResultPtr livro::PgSession::check(PGresult* raw, const std::string& sql) const {
  // Owned from here on, so the result is freed on the throwing path too. A null result, as when
  // libpq runs out of memory, counts as a fatal error.
  livro::PgResultPtr result(raw);
  const ExecStatusType status = result ? PQresultStatus(result.get()) : PGRES_FATAL_ERROR;
  if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK || status == PGRES_EMPTY_QUERY) {
    return result;
  }
  std::string sqlState = Field(result.get(), PG_DIAG_SQLSTATE);
  std::string detail = Field(result.get(), PG_DIAG_MESSAGE_PRIMARY);
  if (detail.empty()) detail = Trim(PQerrorMessage(Conn.get()));
  // A lost connection usually leaves no SQLSTATE; setting 08006 makes Describe pick the lost
  // connection text through its "08" prefix.
  if (sqlState.empty() && PQstatus(Conn.get()) == CONNECTION_BAD) sqlState = kConnectionFailure;
  throw EDatabaseError(sqlState, Describe(sqlState, detail), sql);
}

livro::PgConnection::PgConnection(const std::string& conninfo)
    : session_(std::make_shared<livro::PgSession>()) {
  // Defaults the text may override: a bounded wait for the server, the program's name.
  const char* const keywords[] = {"connect_timeout", "fallback_application_name", "dbname",
                                  nullptr};
  const char* const values[] = {"10", "livro-icms", conninfo.c_str(), nullptr};
  // The final 1 makes libpq expand the dbname value as a URI or conninfo. Later keywords win over
  // earlier ones, so a connect_timeout in the text replaces the 10 seconds only because dbname
  // stands after it.
  session_->Conn.reset(PQconnectdbParams(keywords, values, 1));
  PGconn* conn = session_->Conn.get();
  if (conn == nullptr) throw EDatabaseError(kCannotConnect, "Sem memória para conectar", {});
  // A failed connection is still an object holding the error text; the session owns it and closes
  // it when the exception leaves the constructor.
  if (PQstatus(conn) != CONNECTION_OK) throw ConnectError(conn, conninfo);
  // Without a processor of its own, libpq prints the server's notices to stderr.
  PQsetNoticeProcessor(
      conn, [](void*, const char*) {}, nullptr);
  if (PQsetClientEncoding(conn, "UTF8") != 0) {
    throw EDatabaseError(kCannotConnect, "O servidor de banco de dados não aceita UTF-8", {});
  }
  // Dates as yyyy-mm-dd and floats that read back exactly, whatever the server's settings.
  session_->check(PQexec(conn, "SET DateStyle = ISO; SET extra_float_digits = 3"), {});
}

livro::PgConnection::~PgConnection() = default;

void livro::PgConnection::ExecScript(const std::string& sql) {
  if (OnlyBlanksAndComments(sql)) return;
  // PQexec sends the whole script at once: the server runs it as one transaction unless the script
  // has its own BEGIN or COMMIT, and stops at the first error, which is then the result checked
  // here.
  session_->check(PQexec(session_->Conn.get(), sql.c_str()), Trim(sql));
}

void livro::PgConnection::SetLockTimeout(int milliseconds) {
  // PostgreSQL reads a lock_timeout of 0 as waiting without limit, the opposite of what 0 means
  // here, so 1 ms is sent instead.
  ExecScript("SET lock_timeout = " + std::to_string(milliseconds > 0 ? milliseconds : 1));
}

void livro::PgConnection::Begin(livro::TransactionKind kind, const std::string&, int) {
  ExecScript("BEGIN");
  // Both kinds send the same BEGIN. The flag is what lets LockRowsForUpdate go on, and it is set
  // only after the server accepted the BEGIN.
  write_ = kind == livro::TransactionKind::Write;
}

void livro::PgConnection::Commit(const std::string& name) {
  PGconn* conn = session_->Conn.get();
  write_ = false;
  // The server ends a transaction that had a failed statement with ROLLBACK, also on COMMIT.
  if (PQtransactionStatus(conn) == PQTRANS_INERROR) {
    // Ends the failed transaction so the connection can be used again. The result is freed
    // unchecked because the exception below already reports the failure.
    PQclear(PQexec(conn, "ROLLBACK"));
    throw EDatabaseError("25P02",
                         "A gravação no banco de dados " + name +
                             " foi desfeita: um comando da transação falhou; nada foi gravado",
                         {});
  }
  const livro::PgResultPtr result = session_->check(PQexec(conn, "COMMIT"), "COMMIT");
  // The server can answer COMMIT with success and the tag "ROLLBACK", which check lets through;
  // only the tag tells whether the data was stored.
  if (std::string(PQcmdStatus(result.get())) != "COMMIT") {
    throw EDatabaseError(
        "25P02", "O servidor desfez a gravação no banco de dados " + name + "; nada foi gravado",
        {});
  }
}

void livro::PgConnection::Rollback() {
  write_ = false;
  ExecScript("ROLLBACK");
}

bool livro::PgConnection::InTransaction() const {
  const PGTransactionStatusType state = PQtransactionStatus(session_->Conn.get());
  // A transaction with a failed statement still counts as open, since it needs a ROLLBACK. A
  // broken connection has the state PQTRANS_UNKNOWN and gives false, so RollbackTransaction sends
  // nothing on it.
  return state == PQTRANS_INTRANS || state == PQTRANS_INERROR || state == PQTRANS_ACTIVE;
}

bool livro::PgConnection::InWriteTransaction() const {
  // The flag alone could outlive the transaction, for example when the connection is lost, so the
  // state libpq reports must agree.
  return write_ && InTransaction();
}

void livro::PgConnection::LockRows(const std::string& table, const TSqlExpr& condition,
                                   const std::string& name, int timeoutMs) {
  // Table T with the values 1 and 2 gives "T|1|2". The condition's text is not part of the key, so
  // runs that must exclude each other have to pass the same values in the same order.
  std::string key = table;
  for (const TVariant& value : condition.Values) key += "|" + value.AsString();
  try {
    // Taken before the rows, so a second run with the same key waits here even when "for update"
    // would find no row to lock. The server releases it at commit or rollback; two keys with an
    // equal hash merely wait for each other.
    Prepare(TSqlExpr("select pg_advisory_xact_lock(hashtextextended(?, 0))", {TVariant(key)}))
        ->Run({}, -1);
    Prepare(TSqlExpr("select 1 from " + QuoteIdentifier(table) + " where " + condition.Text +
                         " for update",
                     condition.Values))
        ->Run({}, -1);
  } catch (const EDatabaseError& e) {
    // 55P03 is what the server reports when lock_timeout runs out, in either statement above;
    // other errors pass unchanged. The transaction has failed by then, so the caller must roll it
    // back.
    if (e.SqlState() != "55P03") throw;
    throw EDatabaseError(e.SqlState(),
                         "O livro está em uso no banco de dados " + name +
                             " por outra impressão que grava a numeração; " +
                             std::to_string(timeoutMs / 1000) +
                             " s de espera se passaram sem que ela terminasse. Tente de novo "
                             "quando terminar.",
                         {});
  }
}

std::unique_ptr<livro::PreparedQuery> livro::PgConnection::Prepare(const TSqlExpr& sql) {
  return std::make_unique<livro::PgQuery>(session_, sql);
}
