// The error that ends a worker's part crosses to the run as the kind it was: its status, message,
// option and value, statement and back-end code survive the result file.
#include "app/run/worker_error.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/app_error.h"
#include "app/print_part.h"
#include "host/base/exception.h"
#include "host/db/db_error.h"
#include "support/test_folder.h"

namespace {

// `error` recorded by a worker, written to its result file, read by the run and raised again.
std::exception_ptr Crossed(const std::exception& error) {
  livro::PartResult result;
  livro::RecordPartError(error, result);
  const std::string path =
      (livro_test::FreshTestFolder("worker-error") / "parte.resultado").string();
  WritePartResult(result, path);
  try {
    // A normal return from RethrowPartError falls through to the null pointer below, which the
    // caller treats as a failed case.
    livro::RethrowPartError(ReadPartResult(path));
  } catch (...) {
    // Holding the exception by pointer keeps its dynamic type after the handler ends, so the
    // caller can still tell a UsageError from an AppError.
    return std::current_exception();
  }
  return nullptr;
}

// `raise` throws the original with its concrete type. `check` sees just a std::exception, so it
// has to recover the kind with dynamic_cast, which fails if the kind was lost on the way.
struct CrossCase {
  const char* name;
  std::function<void()> raise;
  std::function<void(const std::exception&)> check;  // the error as the run raises it
};

// Each case is thrown, caught by base reference, sent through the result file by Crossed, then
// rethrown and handed to its own check.
TEST(WorkerErrors, EachKindCrossesAsItWas) {
  const std::vector<CrossCase> cases = {
      {"usage with option", [] { throw UsageError("--from", "não é uma data"); },
       [](const std::exception& e) {
         const auto* u = dynamic_cast<const UsageError*>(&e);
         // Stops this check before a null pointer is dereferenced below.
         ASSERT_NE(u, nullptr);
         EXPECT_EQ(u->Option(), "--from");
         EXPECT_EQ(u->Value(), "");
         EXPECT_EQ(u->Status(), kExitUsage);
         // With an option and no value, the text is the option, a colon and the message.
         EXPECT_STREQ(e.what(), "--from: não é uma data");
       }},
      {"usage with option and value",
       [] { throw UsageError("--output", "a.pdf", "é o mesmo arquivo que --trace a.pdf"); },
       [](const std::exception& e) {
         const auto* u = dynamic_cast<const UsageError*>(&e);
         ASSERT_NE(u, nullptr);
         EXPECT_EQ(u->Option(), "--output");
         EXPECT_EQ(u->Value(), "a.pdf");
         // With a value, the text puts it between the option and the colon: "--output", "a.pdf",
         // then the message.
         EXPECT_STREQ(e.what(), "--output a.pdf: é o mesmo arquivo que --trace a.pdf");
       }},
      {"usage of no option", [] { throw UsageError("falta o comando"); },
       [](const std::exception& e) {
         const auto* u = dynamic_cast<const UsageError*>(&e);
         ASSERT_NE(u, nullptr);
         EXPECT_EQ(u->Option(), "");
         // Without an option the message stands alone, with no colon in front.
         EXPECT_STREQ(e.what(), "falta o comando");
       }},
      {"own exit status", [] { throw AppError(kExitCancelled, "cancelada"); },
       [](const std::exception& e) {
         const auto* a = dynamic_cast<const AppError*>(&e);
         ASSERT_NE(a, nullptr);
         // The error must come back as the general kind, not turned into a usage error.
         EXPECT_EQ(dynamic_cast<const UsageError*>(&e), nullptr);
         EXPECT_EQ(a->Status(), kExitCancelled);
         EXPECT_STREQ(e.what(), "cancelada");
       }},
      {"sqlite", [] { throw EDatabaseError(5, "bloqueado", "select A from T"); },
       [](const std::exception& e) {
         const auto* d = dynamic_cast<const EDatabaseError*>(&e);
         ASSERT_NE(d, nullptr);
         // The integer code marks the error as SQLite's; the Postgres case below passes a string
         // SQLSTATE instead.
         EXPECT_EQ(d->Backend(), livro::DbBackend::Sqlite);
         EXPECT_EQ(d->Code(), 5);
         EXPECT_EQ(d->Sql(), "select A from T");
         EXPECT_STREQ(e.what(), "bloqueado");
       }},
      {"postgres", [] { throw EDatabaseError(std::string("42P01"), "sem tabela", "select 1"); },
       [](const std::exception& e) {
         const auto* d = dynamic_cast<const EDatabaseError*>(&e);
         ASSERT_NE(d, nullptr);
         EXPECT_EQ(d->Backend(), livro::DbBackend::Postgres);
         EXPECT_EQ(d->SqlState(), "42P01");
         EXPECT_EQ(d->Sql(), "select 1");
       }},
      {"database layer", [] { throw EDbError::ParameterForm("select $1"); },
       [](const std::exception& e) {
         const auto* d = dynamic_cast<const EDbError*>(&e);
         ASSERT_NE(d, nullptr);
         // The database layer's own error must not come back as a back-end error, which would
         // carry a code that was never raised.
         EXPECT_EQ(dynamic_cast<const EDatabaseError*>(&e), nullptr);
         EXPECT_EQ(d->Sql(), "select $1");
         // The statement is reached through Sql() and must not leak into the message.
         EXPECT_EQ(std::string(e.what()).find("select"), std::string::npos);
       }},
      {"any other", [] { throw Exception("disco cheio"); },
       [](const std::exception& e) {
         EXPECT_NE(dynamic_cast<const Exception*>(&e), nullptr);
         // A plain Exception keeps its message but must gain neither an exit status nor a
         // statement.
         EXPECT_EQ(dynamic_cast<const AppError*>(&e), nullptr);
         EXPECT_EQ(dynamic_cast<const EDbError*>(&e), nullptr);
         EXPECT_STREQ(e.what(), "disco cheio");
       }},
  };
  for (const CrossCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::exception_ptr crossed;
    try {
      c.raise();
    } catch (const std::exception& e) {
      crossed = Crossed(e);
    }
    // Null if `raise` did not throw or nothing was raised again; rethrowing a null exception_ptr
    // is undefined. This assertion ends the whole test, so later cases do not run.
    ASSERT_TRUE(crossed);
    try {
      std::rethrow_exception(crossed);
    } catch (const std::exception& e) {
      // A fatal assertion inside the check returns from the check alone, so the loop goes on to
      // the next case.
      c.check(e);
    }
  }
}

}  // namespace
