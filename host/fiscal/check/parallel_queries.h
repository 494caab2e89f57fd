// Running the check's independent queries at once, each thread on a connection of its own.
#pragma once

#include <vector>

#include "host/db/database.h"
#include "host/fiscal/check/check_finding.h"
#include "host/fiscal/check/check_query.h"
#include "host/fiscal/check/check_scope.h"

/// Connections the check uses at most when not told (the machine's cores, if fewer).
constexpr int kMaxCheckConnections = 8;

/// Sets the page cache of a connection opened for the check alone: its queries read most pages
/// once, so a small cache serves them as well and keeps the memory of many connections low.
void UseCheckCache(livro::Database& db);

/// The groups of each query (RunCheckQuery), in the order of `queries`, whatever order they ran
/// in. With `connections` above 1 (0: as many as the machine has cores, at most
/// kMaxCheckConnections; never more than the queries) the queries run on that many threads, the
/// longest first: one on `db`, the others each on another connection to the same database. They
/// run one after another on `db` when another connection cannot reach the database (SQLite in
/// memory or temporary) or `db` is inside a transaction (others would not see what it wrote).
/// Raises the error of the first query, in the order of `queries`, that failed, once every
/// thread has ended.
std::vector<std::vector<livro::CheckGroup>> RunCheckQueries(
    livro::Database& db, const livro::CheckContext& c,
    const std::vector<livro::CheckQuery>& queries, int connections);
