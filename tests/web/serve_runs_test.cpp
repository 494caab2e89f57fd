// The server's runs end to end: on a PostgreSQL database the same pages as the command line, and a
// stop signal during a numbering print leaving the book and its numbering, or neither.
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <sstream>
#include <thread>

#include "app/cli_runner.h"
#include "host/db/database.h"
#include "serve_process.h"
#include "support/postgres_database.h"
#include "support/test_folder.h"

namespace fs = std::filesystem;

namespace {

using nlohmann::json;

// Drives a real server process over HTTP and compares what it leaves behind: pages with those of
// the command line, stored numbering with the books on disk. Page posts the choices and polls the
// run's status, answering its question where numbering is updated. The helpers then read the
// output folder and the database directly, not through the server. The signal and restart tests
// stop the server before reading them, so that no run is still changing either side.
constexpr int kRunSeconds = 240;

// The shared choices are constant; a test copies them before adding establishments or
// updateNumbering.
const json kYear = {{"from", "01/01/2020"}, {"to", "31/12/2020"}, {"terms", true}};

// Makes one shell word of a path with spaces. The text itself must hold no single quote, which
// would end the word.
std::string Quoted(const std::string& text) {
  return "'" + text + "'";
}

// A client of one server that sends the server's token with every request. The read timeout is as
// long as a whole run because the preview request answers only when its pages are ready.
class Page {
 public:
  explicit Page(const ServeProcess& server) : client_("127.0.0.1", server.Port()) {
    client_.set_read_timeout(kRunSeconds, 0);
    client_.set_default_headers({{"X-Livro-Token", server.Token()}});
  }

  // A missing answer fails the test and gives a null value. A body that is not JSON gives a
  // discarded value instead of an exception, so the caller's own check reports it.
  json Post(const std::string& path, const json& body, int expectedStatus) {
    auto res = client_.Post(path.c_str(), body.dump(), "application/json");
    EXPECT_TRUE(res) << path;
    if (!res) return json();
    EXPECT_EQ(res->status, expectedStatus) << path << " " << res->body;
    return json::parse(res->body, nullptr, false);
  }

  json Status() {
    auto res = client_.Get("/api/print/status");
    return res ? json::parse(res->body) : json();
  }

  /// Polls until the print asks its question (true) or ends (false).
  bool WaitForQuestion() {
    // 240*20 rounds of 50 ms make 240 seconds, plus the time of the requests. The question is
    // looked for before the state, since a print that asks is in state "asking" and would
    // otherwise pass for ended.
    for (int i = 0; i < kRunSeconds * 20; ++i) {
      const json s = Status();
      if (s.contains("question")) return true;
      if (s["state"] != "running") return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

  // A print that is asking has not ended, so a question left unanswered uses up the whole wait of
  // about 240 seconds and fails the test.
  json WaitForEnd() {
    for (int i = 0; i < kRunSeconds * 10; ++i) {
      const json s = Status();
      if (s["state"] != "running" && s["state"] != "asking") return s;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ADD_FAILURE() << "the print did not end";
    return json();
  }

  std::string Get(const std::string& path) {
    auto res = client_.Get(path.c_str());
    EXPECT_TRUE(res && res->status == 200) << path;
    return res ? res->body : "";
  }

 private:
  httplib::Client client_;
};

std::string PdfText(const std::string& pdf) {
  return Shell("pdftotext -layout " + Quoted(pdf) + " - 2>/dev/null");
}

// Gives -1 when pdfinfo reports no page count, so a missing or broken file matches no real count
// and fails a check for more than zero.
int PdfPages(const std::string& path) {
  static const std::regex kPages(R"(Pages:\s+(\d+))");
  const std::string info = Shell("pdfinfo " + Quoted(path) + " 2>/dev/null");
  std::smatch m;
  return std::regex_search(info, m, kPages) ? std::stoi(m[1]) : -1;
}

/// The books of the output folder (staging left aside), by path.
std::vector<std::string> Books(const fs::path& output) {
  std::vector<std::string> books;
  std::error_code ec;
  // The error code replaces exceptions: an output folder that does not exist yet gives an empty
  // list, which the tests read as no books.
  for (fs::recursive_directory_iterator it(output, ec), end; it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    // Dotted folders such as .em-andamento are not entered, so an unfinished book is not counted
    // as one in place.
    if (it->is_directory() && name[0] == '.') {
      it.disable_recursion_pending();
      continue;
    }
    if (it->is_regular_file() && name[0] != '.') books.push_back(it->path().string());
  }
  // Directory order is not defined; callers that pick a book by its index need the sorted one.
  std::sort(books.begin(), books.end());
  return books;
}

/// Files left in the staging folder.
std::size_t StagingEntries(const fs::path& output) {
  std::error_code ec;
  std::size_t n = 0;
  // A staging folder that was never created counts as zero, the same as an empty one.
  for (fs::directory_iterator it(output / ".em-andamento", ec), end; it != end; it.increment(ec)) {
    ++n;
  }
  return n;
}

// Opens its own connection for each count, so it sees what is stored and not what a server holds
// in memory.
long long NumberingRows(const std::string& database) {
  livro::Database db = livro::Database::Open(database);
  const auto rows = StoredRows(db, "select count(*) from CONTROLELIVROPERIODO", {});
  return std::stoll(rows.at(0).at(0).AsString());
}

/// The establishments ("EMP-EST") with numbering stored from 2020 on.
std::set<std::string> NumberedIn2020(const std::string& database) {
  livro::Database db = livro::Database::Open(database);
  std::set<std::string> numbered;
  for (const auto& row : StoredRows(db,
                                    "select distinct CODIGOEMPRESA, CODIGOESTAB from "
                                    "CONTROLELIVROPERIODO where DATAINICIAL >= '2020-01-01'",
                                    {})) {
    numbered.insert(row[0].AsString() + "-" + row[1].AsString());
  }
  return numbered;
}

/// The establishments ("EMP-EST") of the books' folders.
std::set<std::string> BookEstablishments(const std::vector<std::string>& books) {
  // The folder 1-2_12345678000276 gives "1-2", the form NumberedIn2020 builds from the database,
  // so the two sets compare directly. Several books of one establishment count once.
  std::set<std::string> found;
  for (const std::string& b : books) {
    const std::string folder = fs::path(b).parent_path().filename().string();
    found.insert(folder.substr(0, folder.find('_')));
  }
  return found;
}

// The command line's output is the reference: the same database, period and establishments must
// give the same page total in the preview and in the print, and the same text book by book.
TEST(ServePostgres, PreviewsAndPrintsTheCommandLinesPages) {
  LIVRO_NEED_POSTGRES();
  const fs::path dir = livro_test::FreshTestFolder("livro-web-pg");
  PostgresTestDatabase pg;
  const CliResult sample = RunCli("sample-db " + Quoted(pg.Conninfo()));
  ASSERT_EQ(sample.status, 0) << sample.err;

  // The command line's books, one per establishment.
  const std::string cli = (dir / "cli" / "livro.pdf").string();
  fs::create_directories(dir / "cli");
  // With --split each establishment gets its own PDF, as the server's print does, so the books can
  // be paired and their pages added up.
  const CliResult printed =
      RunCli("print --db " + Quoted(pg.Conninfo()) +
             " --establishment 1:1 --establishment 1:2 --from 01/01/2020 --to 31/12/2020 --terms "
             "--split -o " +
             Quoted(cli));
  ASSERT_EQ(printed.status, 0) << printed.err;
  const std::vector<std::string> cliBooks = Books(dir / "cli");
  ASSERT_EQ(cliBooks.size(), 2U);
  int cliPages = 0;
  for (const std::string& b : cliBooks) cliPages += PdfPages(b);

  ServeProcess server(pg.Conninfo(), (dir / "livros").string());
  ASSERT_GT(server.Port(), 0);
  Page page(server);
  const json info = json::parse(page.Get("/api/info"));
  ASSERT_GE(info["establishments"].size(), 2U) << info;
  EXPECT_EQ(info["database"], pg.Name());
  EXPECT_EQ(info.dump().find("password"), std::string::npos);

  const json choices = [] {
    json c = kYear;
    c["establishments"] = {"1:1", "1:2"};
    return c;
  }();
  // The preview answers 200 with its result; the print below answers 202 as soon as it has started
  // and has to be polled.
  const json preview = page.Post("/api/preview", choices, 200);
  ASSERT_EQ(preview["state"], "done") << preview;
  EXPECT_EQ(preview["pages"], cliPages);

  page.Post("/api/print", choices, 202);
  const json status = page.WaitForEnd();
  ASSERT_EQ(status["state"], "done") << status;
  EXPECT_EQ(status["pageCount"], cliPages);
  ASSERT_EQ(status["files"].size(), 2U) << status;
  for (std::size_t i = 0; i < 2; ++i) {
    // Each book has the command line's pages, in its establishment's folder.
    const std::string served = (dir / "livros" / pg.Name() / status["files"][i]).string();
    ASSERT_TRUE(fs::is_regular_file(served)) << served;
    // Three characters are enough for "1-1" and "1-2"; an establishment with more digits would be
    // cut. The sorted command line list has the book of 1:1 first.
    const std::string establishment = status["files"][i].get<std::string>().substr(0, 3);
    const std::string& mine = establishment == "1-1" ? cliBooks[0] : cliBooks[1];
    EXPECT_EQ(PdfText(served), PdfText(mine)) << served;
  }
  server.Interrupt(30);
  fs::remove_all(dir);
}

/// When the signal comes: before the question is answered, or that long after the answer "Sim".
class SignalDuringNumbering : public ::testing::TestWithParam<int> {};

// Stops the server at different moments of a numbering print and accepts two outcomes: rows stored
// and their books in place, or no rows and no books. Which one comes depends on the machine's
// speed, so the test derives it from the database.
TEST_P(SignalDuringNumbering, LeavesTheBookAndItsNumberingOrNeither) {
  const fs::path dir = livro_test::FreshTestFolder("livro-web-signal");
  const std::string database = (dir / "amostra.db").string();
  const CliResult sample = RunCli("sample-db " + Quoted(database));
  ASSERT_EQ(sample.status, 0) << sample.err;
  // The sample already holds numbering of earlier periods, so the rows are compared as a
  // difference.
  const long long before = NumberingRows(database);
  ASSERT_TRUE(NumberedIn2020(database).empty());
  const fs::path output = dir / "livros";
  {
    ServeProcess server(database, output.string());
    ASSERT_GT(server.Port(), 0);
    Page page(server);
    json choices = kYear;
    choices["updateNumbering"] = true;
    page.Post("/api/print", choices, 202);
    ASSERT_TRUE(page.WaitForQuestion());
    const int delay = GetParam();
    // A negative delay leaves the question open, and the signal then has to end the print without
    // storing anything. From 0 up, button 0 is pressed and the signal follows after that many
    // milliseconds.
    if (delay >= 0) {
      page.Post("/api/print/answer", {{"button", 0}}, 200);
      std::this_thread::sleep_for(std::chrono::milliseconds(delay));
    }
    // A zero status means the server ended by itself; death by SIGINT would give 128 + 2 = 130.
    // The wait is long because a run that is already storing may finish first.
    EXPECT_EQ(server.Interrupt(kRunSeconds), 0);
  }
  const long long stored = NumberingRows(database) - before;
  const std::vector<std::string> books = Books(output);
  // Holds for both outcomes: a finished run has moved its books out of staging and an abandoned
  // one has cleaned up.
  EXPECT_EQ(StagingEntries(output), 0U) << "a print was left half way";
  if (GetParam() < 0) {
    EXPECT_EQ(stored, 0) << "the question was answered for the user";
    EXPECT_TRUE(books.empty());
  } else if (stored > 0) {
    // The run finished: the book of every establishment numbered is in its folder.
    EXPECT_EQ(BookEstablishments(books), NumberedIn2020(database))
        << "numbering stored without its book";
    for (const std::string& b : books) EXPECT_GT(PdfPages(b), 0) << b;
  } else {
    EXPECT_TRUE(books.empty()) << "books without their numbering";
  }
  fs::remove_all(dir);
}

// -1 comes before the answer; the others spread the signal from the instant of the answer to a
// full second later, to meet the run in different stages.
INSTANTIATE_TEST_SUITE_P(Serve, SignalDuringNumbering, ::testing::Values(-1, 0, 20, 150, 1000));

}  // namespace

namespace {

// Shows that books already numbered outlive a failed move: they stay in staging, and the next
// start completes the move once the obstacle is gone.
TEST(ServeOutputs, ABookThatCannotGoInPlaceIsKeptForTheNextStart) {
  const fs::path dir = livro_test::FreshTestFolder("livro-web-unsettled");
  const std::string database = (dir / "amostra.db").string();
  ASSERT_EQ(RunCli("sample-db " + Quoted(database)).status, 0);
  const fs::path output = dir / "livros";
  fs::create_directories(output);
  // A file where the database's folder of books goes: the books cannot be put in place.
  std::ofstream(output / "amostra.db").put('x');
  {
    ServeProcess server(database, output.string());
    ASSERT_GT(server.Port(), 0);
    Page page(server);
    json choices = kYear;
    choices["updateNumbering"] = true;
    page.Post("/api/print", choices, 202);
    ASSERT_TRUE(page.WaitForQuestion());
    page.Post("/api/print/answer", {{"button", 0}}, 200);
    const json status = page.WaitForEnd();
    EXPECT_EQ(status["state"], "failed") << status;
    // The print counts as failed, but its message must tell the user that the books follow when
    // the server starts again.
    EXPECT_NE(status["error"].get<std::string>().find("quando o servidor iniciar de novo"),
              std::string::npos)
        << status;
    EXPECT_EQ(server.Interrupt(kRunSeconds), 0);
  }
  // The numbering was stored although the print failed. Without this check the comparison after
  // the restart could succeed with two empty sets.
  const std::set<std::string> numbered = NumberedIn2020(database);
  ASSERT_FALSE(numbered.empty());
  EXPECT_GT(StagingEntries(output), 0U) << "the books of a stored numbering were removed";
  // The obstacle must go before the second server starts, since the books are moved during its
  // start.
  fs::remove(output / "amostra.db");
  // The next start puts them in place: the book of every establishment numbered.
  ServeProcess again(database, output.string());
  ASSERT_GT(again.Port(), 0);
  // No polling is needed: the constructor returned after the address was printed, and by then the
  // books must be in place and staging empty.
  EXPECT_EQ(BookEstablishments(Books(output)), numbered);
  EXPECT_EQ(StagingEntries(output), 0U);
  EXPECT_EQ(again.Interrupt(kRunSeconds), 0);
  fs::remove_all(dir);
}

}  // namespace
