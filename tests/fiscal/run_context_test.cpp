// What a run sets in the host stays in its run context: another context, the process's own and
// threads bound to another context never see it.
#include "host/base/run_context.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>

#include "books_fixture.h"
#include "host/base/exception.h"
#include "host/db/database.h"
#include "host/engine/host_ui.h"
#include "host/engine/layout.h"
#include "host/fiscal/book_control_store.h"

namespace {

class QuietUI final : public livro::HostUserInterface {
 public:
  int MessageDlg(const std::string&, TMsgDlgType, const std::vector<std::string>&) override {
    return 0;
  }
  void ShowMessage(const std::string&) override {}
  void ShowProgress(int, int) override {}
};

struct Setting {
  const char* name;
  std::function<void()> set;    // sets it in the context bound to the thread
  std::function<bool()> holds;  // the bound context holds it
};

TEST(RunContext, WhatARunSetsStaysInItsContext) {
  livro::Database db = livro::Database::OpenMemory();
  db.ExecScript(books_test::ReadSchema());
  QuietUI ui;
  int recorded = 0;
  const std::string folder = "/tmp/layouts-of-one-run";
  const Setting settings[] = {
      {"default connection", [&] { kDMSQLDataSet().SetDatabase(&db); },
       [&] { return kDMSQLDataSet().HasDatabase() && &kDMSQLDataSet().Database() == &db; }},
      {"layout directory", [&] { SetLayoutDirectory(folder); },
       [&] {
         try {
           return LayoutDirectory() == folder;
         } catch (const Exception&) {
           return false;
         }
       }},
      {"host UI", [&] { SetHostUI(&ui); }, [&] { return &HostUI() == &ui; }},
      {"numbering recorder",
       [&] {
         SetNumberingRecorder([&](const std::vector<livro::BookScopeKey>&,
                                  const std::vector<livro::BookPeriodRow>&, bool) { ++recorded; });
       },
       [&] {
         // Without a recorder the implantation goes to the database instead.
         recorded = 0;
         livro::BookControlStore(db).Write({{1, 1, 6}}, {}, false);
         return recorded == 1;
       }},
  };
  for (const Setting& s : settings) {
    SCOPED_TRACE(s.name);
    livro::RunContext run, other;
    {
      const livro::RunContextScope bound(run);
      s.set();
      EXPECT_TRUE(s.holds());
      {
        const livro::RunContextScope inner(other);
        EXPECT_FALSE(s.holds());
      }
      EXPECT_TRUE(s.holds()) << "the binding before the inner one did not come back";
    }
    EXPECT_FALSE(s.holds()) << "the process's own context sees the run's setting";
    bool onThread = false, onOtherThread = true;
    std::thread([&] {
      const livro::RunContextScope bound(run);
      onThread = s.holds();
    }).join();
    std::thread([&] {
      const livro::RunContextScope bound(other);
      onOtherThread = s.holds();
    }).join();
    EXPECT_TRUE(onThread);
    EXPECT_FALSE(onOtherThread);
  }
}

// One part of each type in a context, the same object every time it is asked for.
TEST(RunContext, APartIsMadeOnceAndBelongsToItsContext) {
  struct Counter {
    int value = 0;
  };
  livro::RunContext a, b;
  ++a.Part<Counter>().value;
  ++a.Part<Counter>().value;
  EXPECT_EQ(a.Part<Counter>().value, 2);
  EXPECT_EQ(b.Part<Counter>().value, 0);
  EXPECT_EQ(&a.Part<Counter>(), &a.Part<Counter>());
}

}  // namespace
