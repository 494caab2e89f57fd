// A small pool of threads over the check's queries: each takes the next query not started,
// runs it on its own connection and keeps its groups or its error for the caller.
#include "host/fiscal/check/parallel_queries.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <functional>
#include <numeric>
#include <optional>
#include <string>
#include <system_error>
#include <thread>

#include "host/db/db_activity.h"

namespace {

// The entries are by far the largest table: the queries that read them take longest.
std::vector<std::size_t> StartOrder(const std::vector<livro::CheckQuery>& queries) {
  std::vector<std::size_t> order(queries.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_partition(order.begin(), order.end(), [&queries](std::size_t i) {
    const std::vector<std::string>& reads = queries[i].Reads;
    return std::find(reads.begin(), reads.end(), "LCTOFIS") != reads.end();
  });
  return order;
}

int ConnectionsFor(int asked, std::size_t queries) {
  int count = asked;
  if (count <= 0) {
    const unsigned cores = std::thread::hardware_concurrency();
    count = std::min(cores == 0 ? 1 : static_cast<int>(cores), kMaxCheckConnections);
  }
  return static_cast<int>(std::min(static_cast<std::size_t>(count), queries));
}

// What a query gave: its groups or its error; neither when it was not run.
struct Outcome {
  std::optional<std::vector<livro::CheckGroup>> Groups;
  std::exception_ptr Error;
};

// The queries shared by the threads. Each outcome is written by the one thread that took its
// query, and read only after every thread has ended.
class QueryPool {
 public:
  QueryPool(const livro::CheckContext& c, const std::vector<livro::CheckQuery>& queries)
      : c_(c),
        queries_(queries),
        order_(StartOrder(queries)),
        outcomes_(queries.size()),
        firstFailed_(queries.size()) {}

  // Runs queries on `db` until none is left. Never raises.
  void Run(livro::Database& db) noexcept {
    for (;;) {
      const std::size_t taken = next_.fetch_add(1);
      if (taken >= order_.size()) return;
      const std::size_t i = order_[taken];
      // After an earlier query failed, the caller gets that error: later ones need not run.
      if (i > firstFailed_.load()) continue;
      try {
        outcomes_[i].Groups = RunCheckQuery(db, c_, queries_[i]);
      } catch (...) {
        outcomes_[i].Error = std::current_exception();
        std::size_t failed = firstFailed_.load();
        while (i < failed && !firstFailed_.compare_exchange_weak(failed, i)) {
        }
      }
    }
  }

  // A thread's work: its own connection, under the caller's activity (which names the errors).
  // A connection that cannot be opened leaves its share to the other threads.
  void RunOnAnother(const std::function<livro::Database()>& open,
                    const std::string& activity) noexcept {
    try {
      std::optional<livro::DbActivity> doing;
      if (!activity.empty()) doing.emplace(activity);
      livro::Database db = open();
      UseCheckCache(db);
      Run(db);
    } catch (...) {
    }
  }

  // The groups in query order, running on `db` any query no thread ran (none could connect);
  // the first error in query order is raised.
  std::vector<std::vector<livro::CheckGroup>> Results(livro::Database& db) {
    std::vector<std::vector<livro::CheckGroup>> results;
    for (std::size_t i = 0; i < queries_.size(); ++i) {
      Outcome& outcome = outcomes_[i];
      if (outcome.Error) std::rethrow_exception(outcome.Error);
      if (!outcome.Groups) outcome.Groups = RunCheckQuery(db, c_, queries_[i]);
      results.push_back(std::move(*outcome.Groups));
    }
    return results;
  }

 private:
  const livro::CheckContext& c_;
  const std::vector<livro::CheckQuery>& queries_;
  const std::vector<std::size_t> order_;
  std::vector<Outcome> outcomes_;
  std::atomic<std::size_t> next_{0};
  std::atomic<std::size_t> firstFailed_;
};

std::vector<std::vector<livro::CheckGroup>> RunInOrder(
    livro::Database& db, const livro::CheckContext& c,
    const std::vector<livro::CheckQuery>& queries) {
  std::vector<std::vector<livro::CheckGroup>> results;
  for (const livro::CheckQuery& query : queries) results.push_back(RunCheckQuery(db, c, query));
  return results;
}

}  // namespace

void UseCheckCache(livro::Database& db) {
  if (db.Backend() == livro::DbBackend::Sqlite) db.ExecScript("PRAGMA cache_size = -1024");
}

std::vector<std::vector<livro::CheckGroup>> RunCheckQueries(
    livro::Database& db, const livro::CheckContext& c,
    const std::vector<livro::CheckQuery>& queries, int connections) {
  const int count = ConnectionsFor(connections, queries.size());
  if (count <= 1 || db.InTransaction()) return RunInOrder(db, c, queries);
  const std::function<livro::Database()> open = db.AnotherConnection();
  if (!open) return RunInOrder(db, c, queries);

  QueryPool pool(c, queries);
  const std::string activity = livro::DbActivity::Current();
  {
    // Declared after the pool: joined before it goes.
    std::vector<std::jthread> threads;
    for (int t = 1; t < count; ++t) {
      try {
        threads.emplace_back([&pool, &open, &activity] { pool.RunOnAnother(open, activity); });
      } catch (const std::system_error&) {
        break;  // no more threads: those started and this one do the work
      }
    }
    pool.Run(db);
  }
  return pool.Results(db);
}
