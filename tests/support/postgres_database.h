// A database of its own on the test PostgreSQL cluster (LIVRO_TEST_PG), dropped when done.
#pragma once

#include <gtest/gtest.h>

#include <string>

/// The administrator's conninfo of the test cluster; empty when none runs.
std::string TestClusterConninfo();
/// True when the suite must run against the cluster (LIVRO_REQUIRE_PG set, as `make test` does).
bool TestClusterRequired();

/// Skips the test when no cluster runs, or fails it when one is required.
#define LIVRO_NEED_POSTGRES()                                                                 \
  do {                                                                                        \
    if (TestClusterConninfo().empty()) {                                                      \
      if (TestClusterRequired()) FAIL() << "LIVRO_TEST_PG is not set: no PostgreSQL cluster"; \
      GTEST_SKIP() << "no PostgreSQL cluster (LIVRO_TEST_PG); run make test-postgres";        \
    }                                                                                         \
  } while (0)

/// Creates an empty database with a name of its own; drops it (and its sessions) on destruction.
class PostgresTestDatabase {
 public:
  PostgresTestDatabase();
  ~PostgresTestDatabase();
  PostgresTestDatabase(const PostgresTestDatabase&) = delete;
  PostgresTestDatabase& operator=(const PostgresTestDatabase&) = delete;

  /// The conninfo of the database ("host=... dbname=livro_t_...").
  const std::string& Conninfo() const { return conninfo_; }
  const std::string& Name() const { return name_; }
  /// Runs SQL as the cluster's administrator (on the "postgres" database).
  static void Admin(const std::string& sql);

 private:
  std::string name_;
  std::string conninfo_;
};
