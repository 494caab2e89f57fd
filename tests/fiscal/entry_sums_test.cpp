// The sums of a period's entries from one read of its rows: equal to the last bit to the
// grouped SQL sums, the SQL left to answer what only it sums right, the hand-over of a read.
#include "host/fiscal/entry_sums.h"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <random>

#include "host/fiscal/sql_sum.h"
#include "support/test_database.h"

namespace {

const livro::EntryPeriod kMarch{1, 1, "2020-03-01", "2020-04-01"};

constexpr const char* kInsert =
    "INSERT INTO LCTOFIS (CODIGOEMPRESA, CODIGOESTAB, ID, DATALCTOFIS, ORIGEM, CODIGOCFOP, "
    "CONTACTBLIVRO, VALORCONTABIL, BASEICMS, VALORICMS, ISENTASICMS, OUTRASICMS, SIGLAESTADO, "
    "BASEICMSST, VALORICMSST, VALORDIFAL, VALORFCP) VALUES ";

// Entries whose sums depend on the order they are added in: four decimals, magnitudes from
// ten-thousandths to hundreds of millions, both signs, inserted in no order; states written
// every way (blank, spaces only, lower and mixed case, padded, none: the establishment's),
// accounts null and empty, and entries of other days and establishments that must not count.
std::string Entries(unsigned seed, int count) {
  std::mt19937_64 random(seed);
  const double magnitudes[] = {1e8, 12345.0, 1.0, 0.0001};
  const char* states[] = {"'RS'", "' sc '", "''", "NULL", "'pr'", "'SC'", "'   '", "' rS'"};
  const char* accounts[] = {"NULL", "''", "'1.1'", "'4.1'"};
  const char* codes[] = {"'1102'", "'5102'", "'2102'", "'5949001'"};
  const char* dates[] = {"'2020-03-01'", "'2020-03-15'", "'2020-03-31'", "'2020-02-29'",
                         "'2020-04-01'"};
  auto amount = [&] {
    const double units = static_cast<double>(random() % 100000000ULL) / 10000.0;
    const double sign = random() % 3 == 0 ? -1.0 : 1.0;
    return fmt::format("{:.4f}", sign * units * magnitudes[random() % 4] / 10000.0);
  };
  std::vector<std::string> rows;
  for (int id = 1; id <= count; ++id) {
    const int establishment = random() % 8 == 0 ? 2 : 1;
    std::string row =
        fmt::format("(1, {}, {}, {}, '{}', {}, {}", establishment, id, dates[random() % 5],
                    random() % 2 == 0 ? "A" : "B", codes[random() % 4], accounts[random() % 4]);
    for (int i = 0; i < 5; ++i) row += ", " + amount();
    row += std::string(", ") + states[random() % 8];
    for (int i = 0; i < 4; ++i) row += ", " + (random() % 3 == 0 ? std::string("0") : amount());
    rows.push_back(row + ")");
  }
  std::shuffle(rows.begin(), rows.end(), random);
  std::string sql = kInsert;
  for (std::size_t i = 0; i < rows.size(); ++i) sql += (i == 0 ? "" : ", ") + rows[i];
  return sql;
}

// What the grouped queries give for March of establishment 1:1, both origins.
livro::EntryRows SqlTotals(livro::Database& db) {
  return StoredRows(
      db, EntryTotalsSql(),
      {1, 1, TVariant(kMarch.First), TVariant(kMarch.DayAfter), TVariant("A"), TVariant("B")});
}
livro::EntryRows SqlStates(livro::Database& db) {
  return StoredRows(db, EntrySumsByStateSql(),
                    {1, 1, TVariant(kMarch.First), TVariant(kMarch.DayAfter)});
}

void ExpectSameRows(const livro::EntryRows& sums, const livro::EntryRows& sql) {
  ASSERT_EQ(sums.size(), sql.size());
  for (std::size_t r = 0; r < sql.size(); ++r) {
    ASSERT_EQ(sums[r].size(), sql[r].size()) << "row " << r;
    for (std::size_t c = 0; c < sql[r].size(); ++c) {
      SCOPED_TRACE(fmt::format("row {}, column {}", r, c));
      ASSERT_EQ(sums[r][c].GetKind(), sql[r][c].GetKind());
      if (sql[r][c].GetKind() == TVariant::Kind::Float) {
        EXPECT_EQ(sums[r][c].AsFloat(), sql[r][c].AsFloat());  // to the last bit
      } else if (!sql[r][c].IsNull()) {
        EXPECT_EQ(sums[r][c].AsString(), sql[r][c].AsString());
      }
    }
  }
}

struct SameAsSqlCase {
  const char* name;
  unsigned seed;
  int entries;
  const char* estabState;  // the establishment's SIGLAESTADO, as SQL
};

class EntrySumsSameAsSql : public ::testing::TestWithParam<SameAsSqlCase> {};

TEST_P(EntrySumsSameAsSql, ToTheLastBit) {
  const SameAsSqlCase& c = GetParam();
  livro_test::TestDatabase db;
  db.AddEmpresa(1);
  db.AddEstab(1, 1);
  db.AddEstab(1, 2);
  db.Exec(std::string("UPDATE ESTAB SET SIGLAESTADO = ") + c.estabState);
  if (c.entries > 0) db.Exec(Entries(c.seed, c.entries));
  const std::optional<livro::EntrySums> sums = SumEntries(db.Db(), kMarch);
  ASSERT_TRUE(sums.has_value());
  ExpectSameRows(sums->Totals, SqlTotals(db.Db()));
  ExpectSameRows(sums->States, SqlStates(db.Db()));
}

INSTANTIATE_TEST_SUITE_P(
    Entries, EntrySumsSameAsSql,
    ::testing::Values(SameAsSqlCase{"NoEntries", 1, 0, "'RS'"},
                      SameAsSqlCase{"AFew", 2, 12, "'RS'"}, SameAsSqlCase{"Many", 3, 3000, "'rs'"},
                      SameAsSqlCase{"ManyMore", 4, 20000, "'RS'"},
                      SameAsSqlCase{"EstablishmentWithABlankState", 5, 2000, "''"}),
    [](const ::testing::TestParamInfo<SameAsSqlCase>& p) { return std::string(p.param.name); });

// A CFOP's sum may go beyond one stored amount (each entry within it): the read sums it as the
// SQL does, up to the largest total of the book.
TEST(EntrySums, ACfopSumBeyondOneAmountIsSummedAsTheSqlSumsIt) {
  livro_test::TestDatabase db;
  db.AddEmpresa(1);
  db.AddEstab(1, 1);
  db.Exec(std::string(kInsert) +
          "(1, 1, 1, '2020-03-02', 'A', '1102', '1.1', 999999999999.99, 600000000000, 1, 0, 0, "
          "'RS', 0, 0, 0, 0), (1, 1, 2, '2020-03-03', 'A', '1102', '1.1', 999999999999.99, "
          "600000000000, 1, 0, 0, 'RS', 0, 0, 0, 0)");
  const std::optional<livro::EntrySums> sums = SumEntries(db.Db(), kMarch);
  ASSERT_TRUE(sums.has_value());
  ASSERT_EQ(sums->Totals.size(), 1u);
  EXPECT_EQ(sums->Totals[0][2].AsFloat(), 1999999999999.98);
  EXPECT_EQ(sums->Totals[0][3].AsFloat(), 1200000000000.0);
  ExpectSameRows(sums->Totals, SqlTotals(db.Db()));
}

// The two rules differ where the SUM of SQLite adds with compensation (3.43 on) or not.
TEST(SqlSum, TheRuleOfTheLinkedLibraryIsFoundAndItsRulesDiffer) {
  ASSERT_TRUE(LinkedSqlSumRule().has_value());
  for (const auto& [rule, expected] :
       {std::pair{livro::SqlSumRule::Plain, 0.0}, std::pair{livro::SqlSumRule::Compensated, 1.0}}) {
    livro::SqlSum sum(rule);
    for (double v : {1e16, 1.0, -1e16}) sum.Add(v);
    EXPECT_EQ(sum.Value(), expected);
  }
}

struct SqlOnlyCase {
  const char* name;
  const char* columns;  // the LCTOFIS this database has, without constraints
  const char* row;      // one entry of March of establishment 1:1, in kInsert's columns
};

class EntrySumsLeftToSql : public ::testing::TestWithParam<SqlOnlyCase> {};

TEST_P(EntrySumsLeftToSql, WhatOnlyTheSqlSumsRight) {
  const SqlOnlyCase& c = GetParam();
  livro_test::TestDatabase db;
  db.AddEmpresa(1);
  db.AddEstab(1, 1);
  db.Exec(std::string("DROP TABLE LCTOFIS; CREATE TABLE LCTOFIS (CODIGOEMPRESA INTEGER, "
                      "CODIGOESTAB INTEGER, ID INTEGER, DATALCTOFIS DATE, ORIGEM TEXT, "
                      "CODIGOCFOP TEXT, CONTACTBLIVRO TEXT, ") +
          c.columns + ", SIGLAESTADO TEXT, BASEICMSST REAL, VALORICMSST REAL, " +
          "VALORDIFAL REAL, VALORFCP REAL)");
  db.Exec(std::string(kInsert) +
          "(1, 1, 1, '2020-03-02', 'A', '1102', '1.1', 1, 1, 1, 0, 0, 'RS', 0, 0, 0, 0), " + c.row);
  EXPECT_FALSE(SumEntries(db.Db(), kMarch).has_value());
}

constexpr const char* kRealAmounts =
    "VALORCONTABIL REAL, BASEICMS REAL, VALORICMS REAL, ISENTASICMS REAL, OUTRASICMS REAL";

INSTANTIATE_TEST_SUITE_P(
    Entries, EntrySumsLeftToSql,
    ::testing::Values(
        SqlOnlyCase{"AnotherOrigin", kRealAmounts,
                    "(1, 1, 2, '2020-03-03', 'C', '1102', '1.1', 1, 1, 1, 0, 0, 'RS', 0, 0, 0, 0)"},
        SqlOnlyCase{"TextAmount", kRealAmounts,
                    "(1, 1, 2, '2020-03-03', 'A', '1102', '1.1', '1.234,56', 1, 1, 0, 0, 'RS', 0, "
                    "0, 0, 0)"},
        SqlOnlyCase{"NullAmount", kRealAmounts,
                    "(1, 1, 2, '2020-03-03', 'B', '5102', '1.1', 1, 1, 1, 0, 0, 'RS', NULL, 0, 0, "
                    "0)"},
        SqlOnlyCase{"IntegerAmounts",
                    "VALORCONTABIL INTEGER, BASEICMS INTEGER, VALORICMS INTEGER, "
                    "ISENTASICMS INTEGER, OUTRASICMS INTEGER",
                    "(1, 1, 2, '2020-03-03', 'A', '1102', '1.1', 5, 5, 1, 0, 0, 'RS', 0, 0, 0, 0)"},
        SqlOnlyCase{"AccountNotAscii", kRealAmounts,
                    "(1, 1, 2, '2020-03-03', 'A', '1102', 'Caixa de São Paulo', 1, 1, 1, 0, 0, "
                    "'RS', 0, 0, 0, 0)"},
        SqlOnlyCase{"StateNotAscii", kRealAmounts,
                    "(1, 1, 2, '2020-03-03', 'A', '1102', '1.1', 1, 1, 1, 0, 0, 'SÃ', 1, 1, 0, 0)"},
        SqlOnlyCase{"BlobCode", kRealAmounts,
                    "(1, 1, 2, '2020-03-03', 'A', x'31313032', '1.1', 1, 1, 1, 0, 0, 'RS', 0, 0, "
                    "0, 0)"},
        SqlOnlyCase{"SumBeyondTheBook", kRealAmounts,
                    "(1, 1, 2, '2020-03-03', 'A', '1102', '1.1', 49999999999999.99, 1, 1, 0, 0, "
                    "'RS', 0, 0, 0, 0)"},
        SqlOnlyCase{"StateSumBeyondOneAmount", kRealAmounts,
                    "(1, 1, 2, '2020-03-03', 'A', '1102', '1.1', 1, 1, 1, 0, 0, 'SC', "
                    "999999999999.99, 1, 0, 0), (1, 1, 3, '2020-03-04', 'A', '1102', '1.1', 1, 1, "
                    "1, 0, 0, 'SC', 1, 1, 0, 0)"}),
    [](const ::testing::TestParamInfo<SqlOnlyCase>& p) { return std::string(p.param.name); });

// The read tests the values the guard of the stored values tests, by origin: the guard runs
// only for the origins asked whose rows may hold a value it refuses.
TEST(EntrySums, TheReadSaysWhichOriginsTheGuardMustLookAt) {
  livro_test::TestDatabase db;
  db.AddEmpresa(1);
  db.AddEstab(1, 1);
  db.Exec(std::string(kInsert) +
          "(1, 1, 1, '2020-03-02', 'A', '1102', '1.1', 10, 10, 1, 0, 0, 'SC', 5, 1, 0, 0), "
          "(1, 1, 2, '2020-03-03', 'B', '5102', '4.1', 10, 10, 1, 0, 0, 'SC', 0, 0, 0, 0), "
          "(1, 1, 3, '2020-04-03', 'A', '1102', '4.1', 1e15, 10, 1, 0, 0, 'SC', 0, 0, 0, 0)");
  const TVariant a("A"), b("B"), none("");
  struct Case {
    const char* update;
    bool entries, exits;  // the origins whose rows may hold a refused value
  } cases[] = {{"", false, false},
               {"UPDATE LCTOFIS SET DATALCTOFIS = '2020-03-32' WHERE ID = 2", false, true},
               {"UPDATE LCTOFIS SET DATALCTOFIS = '2020-03-31' WHERE ID = 2", false, false},
               {"UPDATE LCTOFIS SET VALORFCP = 999999999999.5 WHERE ID = 1", true, false},
               {"UPDATE LCTOFIS SET ID = 1.5 WHERE ID = 2", true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.update);
    if (*c.update != 0) db.Exec(c.update);
    const std::optional<livro::EntrySums> sums = SumEntries(db.Db(), kMarch);
    ASSERT_TRUE(sums.has_value());
    EXPECT_TRUE(sums->Guard.Tested);
    EXPECT_EQ(sums->Guard.EntriesSuspect, c.entries);
    EXPECT_EQ(sums->Guard.ExitsSuspect, c.exits);
    EXPECT_EQ(sums->Guard.MustRun(a, b), c.entries || c.exits);
    EXPECT_EQ(sums->Guard.MustRun(a, none), c.entries);
    EXPECT_EQ(sums->Guard.MustRun(none, b), c.exits);
    EXPECT_FALSE(sums->Guard.MustRun(none, none));
  }
  EXPECT_TRUE(livro::EntryGuard{}.MustRun(none, none));  // not tested: the guard looks
}

// A read serves the other providers of the same period once each; a provider asking again, or
// a third one, reads anew; what the owner forgets is gone.
TEST(EntrySums, AReadIsHandedOverOnceToTheOtherProviders) {
  livro_test::TestDatabase db;
  db.AddEmpresa(1);
  db.AddEstab(1, 1);
  db.Exec(std::string(kInsert) +
          "(1, 1, 1, '2020-03-02', 'A', '1102', '1.1', 10, 10, 1, 0, 0, 'SC', 5, 1, 0, 0)");
  const int entries = 0, substitution = 0, difal = 0;
  auto first = [&](const void* asker, livro::EntrySumsPart part) {
    const auto rows = TakeEntrySums(db.Db(), asker, kMarch, part);
    EXPECT_TRUE(rows.has_value());
    if (!rows || rows->empty()) return -1.0;
    return (*rows)[0][part == livro::EntrySumsPart::Totals ? 2 : 1].AsFloat();
  };
  const auto totals = livro::EntrySumsPart::Totals;
  const auto states = livro::EntrySumsPart::States;
  EXPECT_EQ(first(&entries, totals), 10.0);
  db.Exec("UPDATE LCTOFIS SET VALORCONTABIL = 20, BASEICMSST = 7");
  EXPECT_EQ(first(&substitution, states), 5.0);  // what the first read left
  EXPECT_EQ(first(&difal, states), 7.0);         // handed over once: a new read
  db.Exec("UPDATE LCTOFIS SET VALORCONTABIL = 30");
  EXPECT_EQ(first(&difal, totals), 30.0);  // its owner asks again: a new read
  db.Exec("UPDATE LCTOFIS SET BASEICMSST = 9");
  ForgetEntrySums(&entries);                     // not the owner: nothing changes
  EXPECT_EQ(first(&substitution, states), 7.0);  // what the last read left
  EXPECT_EQ(first(&entries, totals), 30.0);
  db.Exec("UPDATE LCTOFIS SET BASEICMSST = 11");
  ForgetEntrySums(&entries);
  EXPECT_EQ(first(&substitution, states), 11.0);
  // Another period, or another database, is never answered from a read.
  const livro::EntryPeriod april{1, 1, "2020-04-01", "2020-05-01"};
  EXPECT_TRUE(TakeEntrySums(db.Db(), &difal, april, livro::EntrySumsPart::Totals)->empty());
}

// Entries of two establishments on days all over 2020 (and the first days of 2021), with the
// amounts of Entries: `count` of them, in no order.
std::string YearEntries(unsigned seed, int count) {
  std::mt19937_64 random(seed);
  std::vector<std::string> rows;
  for (int id = 1; id <= count; ++id) {
    const int month = 1 + static_cast<int>(random() % 13);
    const std::string date = month == 13
                                 ? fmt::format("2021-01-{:02}", 1 + random() % 5)
                                 : fmt::format("2020-{:02}-{:02}", month, 1 + random() % 28);
    const double amount = static_cast<double>(random() % 10000000ULL) / 10000.0;
    rows.push_back(fmt::format(
        "(1, {}, {}, '{}', '{}', '{}', {}, {:.4f}, {:.4f}, {:.4f}, 0, 1.25, {}, {:.4f}, 0, {:.4f}, "
        "0)",
        random() % 4 == 0 ? 2 : 1, id, date, random() % 2 == 0 ? "A" : "B",
        random() % 2 == 0 ? "1102" : "5405", random() % 3 == 0 ? "NULL" : "'1.1'", amount,
        amount / 3, amount / 7, random() % 2 == 0 ? "'SC'" : "NULL", amount / 11, amount / 13));
  }
  std::shuffle(rows.begin(), rows.end(), random);
  std::string sql = kInsert;
  for (std::size_t i = 0; i < rows.size(); ++i) sql += (i == 0 ? "" : ", ") + rows[i];
  return sql;
}

livro::EntryPeriod Period(int estab, const char* first, const char* dayAfter) {
  return livro::EntryPeriod{1, estab, first, dayAfter};
}

// Periods asked one after another, as runs ask them: each one's sums are those of its own
// grouped queries, whether its rows were read with earlier periods' or alone.
struct PeriodsCase {
  const char* name;
  int entries;
  std::vector<livro::EntryPeriod> periods;
};

class EntrySumsOfPeriods : public ::testing::TestWithParam<PeriodsCase> {};

TEST_P(EntrySumsOfPeriods, EachPeriodAsItsOwnQueries) {
  const PeriodsCase& c = GetParam();
  livro_test::TestDatabase db;
  db.AddEmpresa(1);
  db.AddEstab(1, 1);
  db.AddEstab(1, 2);
  db.Exec(YearEntries(7, c.entries));
  for (const livro::EntryPeriod& period : c.periods) {
    SCOPED_TRACE(fmt::format("{}:{} {} to {}", period.CodigoEmpresa, period.CodigoEstab,
                             period.First, period.DayAfter));
    const std::optional<livro::EntrySums> sums = SumEntries(db.Db(), period);
    ASSERT_TRUE(sums.has_value());
    const TVariant company(period.CodigoEmpresa), estab(period.CodigoEstab);
    ExpectSameRows(sums->Totals,
                   StoredRows(db.Db(), EntryTotalsSql(),
                              {company, estab, TVariant(period.First), TVariant(period.DayAfter),
                               TVariant("A"), TVariant("B")}));
    ExpectSameRows(sums->States,
                   StoredRows(db.Db(), EntrySumsByStateSql(),
                              {company, estab, TVariant(period.First), TVariant(period.DayAfter)}));
  }
}

std::vector<livro::EntryPeriod> Months(int estab) {
  std::vector<livro::EntryPeriod> months;
  for (int m = 1; m <= 12; ++m) {
    months.push_back(
        livro::EntryPeriod{1, estab, fmt::format("2020-{:02}-01", m),
                           m == 12 ? "2021-01-01" : fmt::format("2020-{:02}-01", m + 1)});
  }
  return months;
}

INSTANTIATE_TEST_SUITE_P(
    Entries, EntrySumsOfPeriods,
    ::testing::Values(
        PeriodsCase{"TheMonthsOfAYear", 3000, Months(1)},
        // More rows than a read holds past its period: the year is read in several pieces.
        PeriodsCase{"TheMonthsOfALargeYear", 40000, Months(1)},
        PeriodsCase{"FromMidMonthToMidMonth",
                    3000,
                    {Period(1, "2020-03-15", "2020-04-15"), Period(1, "2020-04-15", "2020-05-15"),
                     Period(1, "2020-05-15", "2020-12-20"), Period(1, "2020-12-20", "2021-01-03"),
                     Period(1, "2021-01-03", "2021-02-01")}},
        PeriodsCase{"BackwardsAndAgain",
                    3000,
                    {Period(1, "2020-06-01", "2020-07-01"), Period(1, "2020-07-01", "2020-08-01"),
                     Period(1, "2020-03-01", "2020-04-01"), Period(1, "2020-07-10", "2020-07-20"),
                     Period(1, "2020-07-01", "2020-08-01")}},
        PeriodsCase{"TwoEstablishmentsInTurn",
                    3000,
                    {Period(1, "2020-01-01", "2020-02-01"), Period(2, "2020-01-01", "2020-02-01"),
                     Period(1, "2020-02-01", "2020-03-01"), Period(1, "2020-03-01", "2020-04-01"),
                     Period(2, "2020-02-01", "2020-03-01"), Period(2, "2020-03-01", "2020-04-01")}},
        PeriodsCase{
            "AnEmptyPeriodThenTheNext",
            3000,
            {Period(1, "2019-12-01", "2020-01-01"), Period(1, "2020-01-01", "2020-02-01"),
             Period(1, "2020-02-01", "2020-02-01"), Period(1, "2020-02-01", "2020-03-01")}}),
    [](const ::testing::TestParamInfo<PeriodsCase>& p) { return std::string(p.param.name); });

// Rows read with an earlier period are never used once the database has changed: by this
// connection or by another one.
TEST(EntrySums, ARunOfPeriodsSeesTheRowsAsTheyAreNow) {
  livro_test::TestDatabase db;
  db.AddEmpresa(1);
  db.AddEstab(1, 1);
  db.Exec(std::string(kInsert) +
          "(1, 1, 1, '2020-03-02', 'A', '1102', '1.1', 10, 10, 1, 0, 0, 'SC', 5, 1, 0, 0), "
          "(1, 1, 2, '2020-04-02', 'A', '1102', '1.1', 20, 10, 1, 0, 0, 'SC', 5, 1, 0, 0), "
          "(1, 1, 3, '2020-05-02', 'A', '1102', '1.1', 30, 10, 1, 0, 0, 'SC', 5, 1, 0, 0)");
  const livro::EntryPeriod april{1, 1, "2020-04-01", "2020-05-01"};
  const livro::EntryPeriod may{1, 1, "2020-05-01", "2020-06-01"};
  // A file, for a second connection.
  const std::string path =
      (std::filesystem::temp_directory_path() / fmt::format("entry_sums_{}.db", ::getpid()))
          .string();
  std::filesystem::remove(path);
  db.Exec("VACUUM INTO '" + path + "'");
  livro::Database file = livro::Database::OpenFile(path);
  auto contabil = [&](const livro::EntryPeriod& period) {
    const std::optional<livro::EntrySums> sums = SumEntries(file, period);
    EXPECT_TRUE(sums.has_value());
    return sums && !sums->Totals.empty() ? sums->Totals[0][2].AsFloat() : -1.0;
  };
  EXPECT_EQ(contabil(kMarch), 10.0);
  EXPECT_EQ(contabil(april), 20.0);  // read with May
  file.ExecScript("UPDATE LCTOFIS SET VALORCONTABIL = 31 WHERE ID = 3");
  EXPECT_EQ(contabil(may), 31.0);
  EXPECT_EQ(contabil(april), 20.0);
  {
    livro::Database other = file.AnotherConnection()();
    other.ExecScript("UPDATE LCTOFIS SET VALORCONTABIL = 22 WHERE ID = 2");
  }
  EXPECT_EQ(contabil(april), 22.0);
  EXPECT_EQ(contabil(may), 31.0);
  file = livro::Database::OpenMemory();
  std::filesystem::remove(path);
}

}  // namespace
