// A check on a thread of its own, its report or its error handed to the run when it asks.
#include "app/check_alongside.h"

#include "app/interrupt.h"
#include "host/fiscal/check/database_check.h"
#include "host/fiscal/check/parallel_queries.h"

livro::CheckAlongside::CheckAlongside(std::function<livro::Database()> open,
                                      livro::CheckScope scope, int connections) {
  // Started with the signals held, the thread keeps them held for good.
  const livro::InterruptsHeld held;
  thread_ = std::thread([this, open = std::move(open), scope = std::move(scope), connections] {
    try {
      livro::Database db = open();
      UseCheckCache(db);
      report_ = RunDatabaseCheck(db, scope, connections);
    } catch (...) {
      error_ = std::current_exception();
    }
  });
}

livro::CheckAlongside::~CheckAlongside() {
  if (thread_.joinable()) thread_.join();
}

const livro::CheckReport& livro::CheckAlongside::Wait() {
  if (thread_.joinable()) thread_.join();
  if (error_) std::rethrow_exception(error_);
  return *report_;
}
