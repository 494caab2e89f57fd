// A check on a thread of its own, its report or its error handed to the run when it asks.
#include "app/check_alongside.h"

#include "app/interrupt.h"
#include "host/fiscal/check/database_check.h"
#include "host/fiscal/check/parallel_queries.h"

TkCheckAlongside::TkCheckAlongside(std::function<TkDatabase()> open, TkCheckScope scope,
                                   int connections) {
  // Started with the signals held, the thread keeps them held for good.
  const TkInterruptsHeld held;
  thread_ = std::thread([this, open = std::move(open), scope = std::move(scope), connections] {
    try {
      TkDatabase db = open();
      UseCheckCache(db);
      report_ = RunDatabaseCheck(db, scope, connections);
    } catch (...) {
      error_ = std::current_exception();
    }
  });
}

TkCheckAlongside::~TkCheckAlongside() {
  if (thread_.joinable()) thread_.join();
}

const TkCheckReport& TkCheckAlongside::Wait() {
  if (thread_.joinable()) thread_.join();
  if (error_) std::rethrow_exception(error_);
  return *report_;
}
