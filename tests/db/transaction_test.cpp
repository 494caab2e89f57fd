// DatabaseTransaction: the write lock between two connections, savepoints inside a transaction.
#include "host/db/transaction.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

namespace {

// Every test starts from a new file holding an empty table T and opens its own connections on
// path_. The process id in the file name keeps runs in parallel processes apart.
class Transactions : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ =
        (std::filesystem::temp_directory_path() / ("livro-txn-" + std::to_string(getpid()) + ".db"))
            .string();
    // A run that died before TearDown may have left a file of this name, and creating T again in
    // it would fail.
    std::filesystem::remove(path_);
    livro::Database db = livro::Database::OpenFile(path_);
    db.ExecScript("create table T (A integer primary key)");
  }
  void TearDown() override { std::filesystem::remove(path_); }

  // Reads through the connection it is given, so it also sees rows that connection has not
  // committed yet. A count(*) gives exactly one row even for an empty table, so First needs no
  // check.
  long long Count(livro::Database& db) {
    auto rows = ExecutarSQL("select count(*) as N from T", {}, true, false, -1, {}, &db);
    rows->First();
    return rows->Fields(0).AsInteger();
  }

  std::string path_;
};

TEST_F(Transactions, AWriteTransactionKeepsASecondWriterOutUntilItEnds) {
  livro::Database first = livro::Database::OpenFile(path_);
  livro::Database second = livro::Database::OpenFile(path_);
  // Without waiting, the refusal comes at once. The lock is held by this same thread, so no wait
  // could see it released.
  second.SetBusyTimeout(0);
  {
    livro::DatabaseTransaction lock(first, livro::TransactionKind::Write);
    EXPECT_TRUE(first.InWriteTransaction());
    try {
      // The constructor itself must throw: the lock is asked for here, before any statement
      // writes.
      livro::DatabaseTransaction other(second, livro::TransactionKind::Write);
      FAIL() << "the second writer was let in";
    } catch (const EDatabaseError& e) {
      EXPECT_NE(e.Message().find("está em uso por outro programa"), std::string::npos)
          << e.Message();
    }
    // A constructor that throws gets no destructor call, so it must leave the connection without
    // an open transaction by itself.
    EXPECT_FALSE(second.InTransaction());
    first.ExecScript("insert into T values (1)");
    lock.Commit();
  }
  livro::DatabaseTransaction now(second, livro::TransactionKind::Write);
  EXPECT_EQ(Count(second), 1);
}

TEST_F(Transactions, ASavepointNotCommittedUndoesOnlyItsOwnWrites) {
  livro::Database db = livro::Database::OpenFile(path_);
  {
    livro::DatabaseTransaction outer(db, livro::TransactionKind::Write);
    db.ExecScript("insert into T values (1)");
    {
      // The connection is already in a transaction, so this one is a savepoint. Its block ends
      // without Commit, which drops row 2 and keeps row 1.
      livro::DatabaseTransaction inner(db, livro::TransactionKind::Write);
      db.ExecScript("insert into T values (2)");
    }
    {
      livro::DatabaseTransaction inner(db, livro::TransactionKind::Write);
      db.ExecScript("insert into T values (3)");
      inner.Commit();
    }
    // Committing the savepoint must not end the outer transaction. Rows 1 and 3 reach the file
    // with outer.Commit(), hence the count of 2.
    EXPECT_TRUE(db.InWriteTransaction());
    outer.Commit();
  }
  EXPECT_FALSE(db.InTransaction());
  EXPECT_EQ(Count(db), 2);
}

TEST_F(Transactions, AnOuterTransactionNotCommittedUndoesItsCommittedSavepoints) {
  livro::Database db = livro::Database::OpenFile(path_);
  {
    livro::DatabaseTransaction outer(db, livro::TransactionKind::Write);
    // Declared after outer, so destroyed before it: the savepoint is finished when the outer
    // transaction rolls back.
    livro::DatabaseTransaction inner(db, livro::TransactionKind::Write);
    db.ExecScript("insert into T values (1)");
    inner.Commit();
  }
  EXPECT_EQ(Count(db), 0);
}

TEST_F(Transactions, RowsAreLockedInsideAWriteTransactionOnly) {
  livro::Database db = livro::Database::OpenFile(path_);
  // T is empty, so no row matches here or below. Only the state of the transaction decides between
  // the exception and success.
  EXPECT_THROW(db.LockRowsForUpdate("T", TSqlExpr("A = ?", {1})), Exception);
  livro::DatabaseTransaction lock(db, livro::TransactionKind::Write);
  EXPECT_NO_THROW(db.LockRowsForUpdate("T", TSqlExpr("A = ?", {1})));
}

}  // namespace
