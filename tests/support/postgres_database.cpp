// PostgresTestDatabase: CREATE DATABASE / DROP DATABASE through the administrator's connection.
#include "support/postgres_database.h"

#include <unistd.h>

#include <atomic>
#include <cstdlib>

#include "host/db/database.h"

// Gives each PostgresTestDatabase a database of its own on the cluster named by LIVRO_TEST_PG,
// where an unset variable reads as empty. The constructor drops and creates it through Admin, and
// the destructor drops it again. Every Admin call opens its own connection without the new dbname,
// since PostgreSQL can't drop the database a session is connected to.
std::string TestClusterConninfo() {
  const char* value = std::getenv("LIVRO_TEST_PG");
  return value != nullptr ? value : "";
}

bool TestClusterRequired() {
  const char* value = std::getenv("LIVRO_REQUIRE_PG");
  return value != nullptr && *value != '\0' && std::string(value) != "0";
}

void PostgresTestDatabase::Admin(const std::string& sql) {
  livro::Database admin = livro::Database::OpenPostgres(TestClusterConninfo());
  admin.ExecScript(sql);
}

PostgresTestDatabase::PostgresTestDatabase() {
  static std::atomic<int> counter{0};
  name_ = "livro_t_" + std::to_string(getpid()) + "_" + std::to_string(++counter);
  conninfo_ = TestClusterConninfo() + " dbname=" + name_;
  // Process ids are reused, so a leftover database could bear this name and make CREATE fail.
  Admin("DROP DATABASE IF EXISTS " + name_ + " WITH (FORCE)");
  Admin("CREATE DATABASE " + name_ + " TEMPLATE template0 ENCODING 'UTF8'");
}

PostgresTestDatabase::~PostgresTestDatabase() {
  // An exception leaving a destructor would end the test process, so a failed drop becomes a test
  // failure.
  try {
    Admin("DROP DATABASE IF EXISTS " + name_ + " WITH (FORCE)");
  } catch (const std::exception& e) {
    ADD_FAILURE() << "could not drop " << name_ << ": " << e.what();
  }
}
