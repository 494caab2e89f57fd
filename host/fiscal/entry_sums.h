// The CFOP totals and the sums by state of a period's entries from one read of its rows, equal
// to the last bit to what the grouped SQL sums give on SQLite.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "host/base/variant.h"
#include "host/db/database.h"

namespace livro {

/// The entries of one establishment dated from First to the day before DayAfter (yyyy-mm-dd).
struct EntryPeriod {
  int CodigoEmpresa = 0;
  int CodigoEstab = 0;
  std::string First;
  std::string DayAfter;
  bool operator==(const EntryPeriod&) const = default;
};

using EntryRows = std::vector<std::vector<TVariant>>;

}  // namespace livro

/// The entries of a period and origins (alias L), as the totals and the check of their stored
/// values select them. Named parameters in this order: company, establishment, first day, day
/// after the last, origin of entries, origin of exits.
extern const char* const kEntryPeriodFilter;
/// The grouped queries the sums below stand for, and that answer where SumEntries does not: the
/// totals (parameters of kEntryPeriodFilter) and the sums by state (company, establishment,
/// first day, day after the last; entries of every origin), in the columns described below.
const std::string& EntryTotalsSql();
const std::string& EntrySumsByStateSql();

namespace livro {

/// Both kinds of sums of a period. Totals: by ORIGEM, CODIGOCFOP and CONTACTBLIVRO, in that
/// order, of both origins: ORIGEM, CODIGOCFOP, the rounded sums of VALORCONTABIL, BASEICMS,
/// VALORICMS, ISENTASICMS and OUTRASICMS, CONTACTBLIVRO. States: by state of the other party
/// (the entry's SIGLAESTADO, else the establishment's), in code order, the states with ST or
/// DIFAL/FCP figures only: the state; the rounded sums of BASEICMSST and VALORICMSST of the
/// entries (origin A), of the same of the exits (B), of VALORDIFAL of the exits and of the
/// entries, of VALORFCP of the exits and of the entries; then the sums of |BASEICMSST| +
/// |VALORICMSST| and of |VALORDIFAL| + |VALORFCP|, the tests that the state has such figures.
/// What a read found of the values the guard of the entries' stored values (CheckStoredValues
/// of LCTOFIS, kEntryPeriodFilter) tests, read with the sums: whether it tested them, and for
/// each origin whether a row of it may hold a value the guard refuses.
struct EntryGuard {
  bool Tested = false;
  bool EntriesSuspect = false;  ///< origin A
  bool ExitsSuspect = false;    ///< origin B
  /// False when the guard surely passes the rows of the origins bound as `entrada` and `saida`
  /// (the values kEntryPeriodFilter takes): it need not run.
  bool MustRun(const TVariant& entrada, const TVariant& saida) const;
};

struct EntrySums {
  EntryRows Totals;
  EntryRows States;
  EntryGuard Guard;
};

}  // namespace livro

/// Reads the period's rows once, in the order the grouped queries read them, adds them as the
/// linked SQLite's SUM adds (checked once a process against it) and rounds with its ROUND; tests
/// the values the guard of the stored values tests as it reads them (EntrySums::Guard).
/// Nullopt where only the SQL sums them right: another back end, an origin other than A and B,
/// a code, account or state that is not ASCII text, an amount that is not a finite real, a sum
/// beyond the amounts the book prints (the SQL path refuses it with its message), or a SUM this
/// process does not add the same way.
std::optional<livro::EntrySums> SumEntries(livro::Database& db, const livro::EntryPeriod& period);

namespace livro {

/// The part a provider takes of a period's sums.
enum class EntrySumsPart { Totals, States };

}  // namespace livro

/// One provider's part of the period's sums: what another provider's read of the same period
/// left (each part is handed over once), else a new read whose other part is kept for the next
/// provider. Nullopt: the SQL sums them (see SumEntries). `asker` identifies the provider;
/// `guard`, when given, takes what the read found of the guarded values.
std::optional<livro::EntryRows> TakeEntrySums(livro::Database& db, const void* asker,
                                              const livro::EntryPeriod& period,
                                              livro::EntrySumsPart part,
                                              livro::EntryGuard* guard = nullptr);
/// Drops what `asker`'s read left for others (its destructor calls it).
void ForgetEntrySums(const void* asker) noexcept;
