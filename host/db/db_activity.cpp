// The stack of database activities and the Portuguese texts of SQLite's result codes.
#include "host/db/db_activity.h"

#include <sqlite3.h>

#include <vector>

namespace {

// Builds the Portuguese text of a database error from what the thread was doing and what SQLite's
// code means. Each DbActivity pushes its text on a stack kept per thread and pops the top when
// destroyed, so activities must end in reverse order on the thread that began them.
// DatabaseErrorText reads only the top one, and leaves the activity out when the stack is empty.
std::vector<std::string>& Activities() {
  thread_local std::vector<std::string> activities;
  return activities;
}

const char* Meaning(int code) {
  // The low byte of an extended result code is its primary code: 517 (SQLITE_BUSY_SNAPSHOT) gives
  // 5, SQLITE_BUSY.
  switch (code & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return "o banco de dados está bloqueado por outro programa; tente de novo quando ele "
             "terminar";
    case SQLITE_CORRUPT:
      return "o arquivo do banco de dados está danificado";
    case SQLITE_NOTADB:
      return "o arquivo não é um banco de dados SQLite (ou está danificado)";
    case SQLITE_READONLY:
      return "o banco de dados só pode ser lido";
    case SQLITE_FULL:
      return "o disco está cheio";
    case SQLITE_IOERR:
      return "erro de leitura ou gravação no disco";
    case SQLITE_CANTOPEN:
      return "não foi possível abrir o arquivo do banco de dados";
    case SQLITE_CONSTRAINT:
      return "a gravação viola uma restrição do banco de dados";
    default:
      return "o banco de dados recusou o comando";
  }
}

}  // namespace

livro::DbActivity::DbActivity(std::string what) {
  Activities().push_back(std::move(what));
}

livro::DbActivity::~DbActivity() {
  Activities().pop_back();
}

std::string livro::DbActivity::Current() {
  return Activities().empty() ? std::string() : Activities().back();
}

std::string DatabaseErrorText(int code, const std::string& message) {
  const std::string activity = livro::DbActivity::Current();
  const std::string head =
      activity.empty() ? "Erro no banco de dados" : "Erro no banco de dados ao " + activity;
  return head + ": " + Meaning(code) + " (" + message + ")";
}
