// TkDatabaseTransaction: the write lock between two connections, savepoints inside a transaction.
#include "host/db/transaction.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

namespace {

// Uses a file on disk because two connections have to open the same database. The process id in
// its name keeps test processes running at the same time apart.
class Transactions : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ =
        (std::filesystem::temp_directory_path() / ("livro-txn-" + std::to_string(getpid()) + ".db"))
            .string();
    std::filesystem::remove(path_);
    // This connection closes when SetUp returns, so each test starts with the table in place and
    // only its own connections open.
    TkDatabase db = TkDatabase::OpenFile(path_);
    db.ExecScript("create table T (A integer primary key)");
  }
  void TearDown() override { std::filesystem::remove(path_); }

  long long Count(TkDatabase& db) {
    auto rows = ExecutarSQL("select count(*) as N from T", {}, true, false, -1, {}, &db);
    rows->First();
    return rows->Fields(0).AsInteger();
  }

  std::string path_;
};

TEST_F(Transactions, AWriteTransactionKeepsASecondWriterOutUntilItEnds) {
  TkDatabase first = TkDatabase::OpenFile(path_);
  TkDatabase second = TkDatabase::OpenFile(path_);
  // Without waiting time the second writer fails at once. The lock is held by this same thread, so
  // waiting could not help.
  second.SetBusyTimeout(0);
  {
    TkDatabaseTransaction lock(first, TkTransactionKind::Write);
    EXPECT_TRUE(first.InWriteTransaction());
    try {
      TkDatabaseTransaction other(second, TkTransactionKind::Write);
      FAIL() << "the second writer was let in";
    } catch (const EDatabaseError& e) {
      EXPECT_NE(e.Message().find("está em uso por outro programa"), std::string::npos)
          << e.Message();
    }
    // The constructor threw, and it must not leave a transaction open on second, or the later
    // attempt would not start from a clean state.
    EXPECT_FALSE(second.InTransaction());
    first.ExecScript("insert into T values (1)");
    lock.Commit();
  }
  // Succeeds only because Commit has released the lock, and the row written by first is now
  // visible to second.
  TkDatabaseTransaction now(second, TkTransactionKind::Write);
  EXPECT_EQ(Count(second), 1);
}

TEST_F(Transactions, ASavepointNotCommittedUndoesOnlyItsOwnWrites) {
  TkDatabase db = TkDatabase::OpenFile(path_);
  {
    TkDatabaseTransaction outer(db, TkTransactionKind::Write);
    db.ExecScript("insert into T values (1)");
    {
      // Inside outer this becomes a savepoint. Leaving the block without Commit undoes the 2,
      // while the next block commits its 3. With the 1 written by outer, two rows remain.
      TkDatabaseTransaction inner(db, TkTransactionKind::Write);
      db.ExecScript("insert into T values (2)");
    }
    {
      TkDatabaseTransaction inner(db, TkTransactionKind::Write);
      db.ExecScript("insert into T values (3)");
      inner.Commit();
    }
    EXPECT_TRUE(db.InWriteTransaction());
    outer.Commit();
  }
  EXPECT_FALSE(db.InTransaction());
  EXPECT_EQ(Count(db), 2);
}

TEST_F(Transactions, AnOuterTransactionNotCommittedUndoesItsCommittedSavepoints) {
  TkDatabase db = TkDatabase::OpenFile(path_);
  {
    TkDatabaseTransaction outer(db, TkTransactionKind::Write);
    // Destroyed before outer, as it is declared later. Its Commit only hands the row to outer,
    // which ends without one, so the count is 0.
    TkDatabaseTransaction inner(db, TkTransactionKind::Write);
    db.ExecScript("insert into T values (1)");
    inner.Commit();
  }
  EXPECT_EQ(Count(db), 0);
}

TEST_F(Transactions, RowsAreLockedInsideAWriteTransactionOnly) {
  TkDatabase db = TkDatabase::OpenFile(path_);
  EXPECT_THROW(db.LockRowsForUpdate("T", TSqlExpr("A = ?", {1})), Exception);
  TkDatabaseTransaction lock(db, TkTransactionKind::Write);
  // The table is empty, so the condition matches no row; that is not an error.
  EXPECT_NO_THROW(db.LockRowsForUpdate("T", TSqlExpr("A = ?", {1})));
}

}  // namespace
