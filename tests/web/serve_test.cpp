// The local web page's HTTP API, driven over HTTP against a running `livro-icms serve`.
#include <gtest/gtest.h>
#include <httplib.h>
#include <sqlite3.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>
#include <thread>

#include "app/cli_runner.h"
#include "serve_process.h"

namespace {

using nlohmann::json;

// Bounds both a single HTTP read (Client) and a whole print (WaitForPrint). Loops that sleep 100
// ms a turn use kRunSeconds * 10, so 2400 turns, about the same 240 seconds.
constexpr int kRunSeconds = 240;

// The process id in the name keeps two test processes running at the same time from using each
// other's files. Only the name is made here; whoever uses it creates and removes the file.
std::string TempPath(const std::string& name) {
  return (std::filesystem::temp_directory_path() /
          ("livro-web-" + std::to_string(getpid()) + "-" + name))
      .string();
}

// Reads the count from the "Pages:" line of pdfinfo. A missing file, or a pdfinfo that fails,
// leaves no such line and gives -1, which a test for more than 0 pages catches. The path goes to
// the shell in single quotes, so it must not contain one.
int PdfPages(const std::string& path) {
  static const std::regex kPages(R"(Pages:\s+(\d+))");
  const std::string info = Shell("pdfinfo '" + path + "' 2>/dev/null");
  std::smatch m;
  return std::regex_search(info, m, kPages) ? std::stoi(m[1]) : -1;
}

// Gives the bytes of the file as stored, since they are posted as an upload. A file that cannot be
// opened gives an empty string and no failure here.
std::string Fixture(const std::string& name) {
  std::ifstream in(std::string(LIVRO_SOURCE_DIR) + "/tests/efd/fixtures/" + name, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

/// Changes the database with `sql` (the server reads it at each request).
void Execute(const std::string& database, const std::string& sql) {
  sqlite3* raw = nullptr;
  // An ASSERT leaves only this function: the calling test goes on, with the failure recorded, so
  // its later expectations may fail as a consequence.
  ASSERT_EQ(sqlite3_open(database.c_str(), &raw), SQLITE_OK);
  // Owns the connection from here on, so it is also closed when the ASSERT below returns early.
  const std::unique_ptr<sqlite3, int (*)(sqlite3*)> db(raw, sqlite3_close);
  // sqlite3_exec runs every statement of a text separated by semicolons and stops at the first
  // that fails; the faulty-database test passes two in one call.
  ASSERT_EQ(sqlite3_exec(db.get(), sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK)
      << sqlite3_errmsg(db.get());
}

// Tests that run in one process share one database file and one server. What a test writes, such
// as an import or a call of Execute, therefore stays visible to the tests after it, and a print
// left unanswered would hold them up. Tests that print take the print to its end, and the import
// tests compare with a reading taken at their own start.
class ServeApi : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    database_ = TempPath("sample.db");
    // A file left by an earlier process with the same id must go first, so that the sample is
    // written to a fresh path. The server comes last because it is given the finished database.
    std::filesystem::remove(database_);
    Shell(LIVRO_BINARY_DIR "/bin/livro-icms sample-db '" + database_ + "'");
    server_ = std::make_unique<ServeProcess>(database_);
  }
  static void TearDownTestSuite() {
    // The server object goes before the file it was given, so the database is not removed while
    // the fixture still holds its server.
    server_.reset();
    std::filesystem::remove(database_);
  }

  // Makes a new client for each call, with the token as a default header, so tests using it pass
  // the token check without naming it. The long read timeout is needed because previews and checks
  // are answered in the request itself, only after the work is done.
  httplib::Client Client() const {
    httplib::Client client("127.0.0.1", server_->Port());
    client.set_read_timeout(kRunSeconds, 0);
    client.set_default_headers({{"X-Livro-Token", server_->Token()}});
    return client;
  }

  // Sends the body as JSON and checks the status, but only with EXPECT, so the test goes on after
  // a mismatch and still gets the body to look into.
  json Post(const std::string& path, const json& body, int expectedStatus) {
    auto client = Client();
    auto res = client.Post(path.c_str(), body.dump(), "application/json");
    EXPECT_TRUE(res) << path;
    // Without a response there is nothing to dereference below; the null json lets the caller's
    // expectations fail instead of crashing the test.
    if (!res) return json();
    EXPECT_EQ(res->status, expectedStatus) << path << " " << res->body;
    // With exceptions turned off, a body that is not JSON gives a discarded value rather than
    // throwing out of the test.
    return json::parse(res->body, nullptr, false);
  }

  // Used as a snapshot: tests compare the whole list before and after a refused request to show
  // that nothing was written.
  json Establishments() {
    auto res = Client().Get("/api/info");
    EXPECT_TRUE(res);
    return res ? json::parse(res->body)["establishments"] : json();
  }

  /// Polls the print until it stops running; answers its question with `answer` when asked.
  json WaitForPrint(int answer) {
    auto client = Client();
    // The steady clock does not jump when the system time is set, so the limit stays kRunSeconds
    // of real waiting.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kRunSeconds);
    while (std::chrono::steady_clock::now() < deadline) {
      auto res = client.Get("/api/print/status");
      if (!res) return json();
      json status = json::parse(res->body);
      if (status.contains("question")) {
        // Fixes the order of the buttons, on which every answer in these tests rests: 0 is "Sim"
        // and 1 is "Não".
        EXPECT_EQ(status["question"]["buttons"], json({"Sim", "Não"}));
        Post("/api/print/answer", {{"button", answer}}, 200);
      } else if (status["state"] != "running" && status["state"] != "asking") {
        // Any state besides running and asking counts as the end, so failed and cancelled prints
        // come back just like done ones. The caller must check which it got.
        return status;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ADD_FAILURE() << "the print did not end";
    return json();
  }

  // Static because googletest makes a new fixture object for each test, while SetUpTestSuite runs
  // once, before the first of them exists.
  static std::string database_;
  static std::unique_ptr<ServeProcess> server_;
};

std::string ServeApi::database_;
std::unique_ptr<ServeProcess> ServeApi::server_;

// The request most tests start from: both establishments and the whole of 2020. It asks for
// neither terms nor numbering, so a test that needs them adds them through With.
const json kYear = {
    {"establishments", {"1:1", "1:2"}}, {"from", "01/01/2020"}, {"to", "31/12/2020"}};

// Replaces whole top-level values and does not merge inside them: With(kYear, {{"establishments",
// {"1:1"}}}) leaves 1:1 alone in the list, not three entries. The base is taken by value, so the
// shared kYear is not changed.
json With(json base, const json& more) {
  base.update(more);
  return base;
}

// Uses a client without default headers, so each case sends exactly the token it lists. The token
// may come in the query, in a header or in the cookie, and the refusals cover the page, the API
// and a script file alike.
TEST_F(ServeApi, EveryRequestNeedsTheToken) {
  ASSERT_GT(server_->Port(), 0);
  httplib::Client bare("127.0.0.1", server_->Port());
  // Has 64 characters, so it is not refused just for being short. The other near miss is the real
  // token cut to its first 63 characters, which a comparison satisfied with a prefix would let
  // through.
  const std::string wrong(64, 'a');
  struct Case {
    std::string path;
    httplib::Headers headers;
    int status;
  };
  const Case cases[] = {
      {"/", {}, 403},
      {"/api/info", {}, 403},
      {"/app.js", {}, 403},
      {"/?t=" + wrong, {}, 403},
      {"/api/info", {{"X-Livro-Token", wrong}}, 403},
      {"/api/info", {{"X-Livro-Token", server_->Token().substr(0, 63)}}, 403},
      {"/?t=" + server_->Token(), {}, 200},
      {"/api/info", {{"X-Livro-Token", server_->Token()}}, 200},
      {"/style.css", {{"Cookie", "livro_token=" + server_->Token()}}, 200},
  };
  for (const Case& c : cases) {
    auto res = bare.Get(c.path.c_str(), c.headers);
    ASSERT_TRUE(res) << c.path;
    EXPECT_EQ(res->status, c.status) << c.path;
  }
  auto page = bare.Get(("/?t=" + server_->Token()).c_str());
  ASSERT_TRUE(page);
  // HttpOnly keeps the cookie out of reach of scripts in the page, while the browser still sends
  // it with requests for files such as /style.css.
  EXPECT_NE(page->get_header_value("Set-Cookie").find("HttpOnly"), std::string::npos);
}

TEST_F(ServeApi, InfoListsEstablishmentsAndAccountants) {
  auto res = Client().Get("/api/info");
  ASSERT_TRUE(res);
  const json info = json::parse(res->body);
  // Must be an ASSERT: info is const, and indexing a const json array past its end is undefined
  // behaviour, so the test has to stop before the two lines below.
  ASSERT_GE(info["establishments"].size(), 2U);
  EXPECT_EQ(info["establishments"][0]["code"], "1:1");
  EXPECT_EQ(info["establishments"][1]["code"], "1:2");
  EXPECT_FALSE(info["accountants"].empty());
}

TEST_F(ServeApi, FormStateFollowsTheModulesRules) {
  struct Case {
    json choices;
    bool partner, accountant, code, yearEnd;
  };
  // The switch "terms" enables the partner, accountant and year-end fields; the accountant's code
  // needs "accountantSigns" as well. The third row has both and enables everything. The fourth
  // keeps accountantSigns and its code but turns terms off, and all four fields are disabled
  // again.
  const Case cases[] = {
      {{{"terms", false}}, false, false, false, false},
      {{{"terms", true}}, true, true, false, true},
      {{{"terms", true}, {"accountantSigns", true}, {"accountantCode", "1"}},
       true,
       true,
       true,
       true},
      {{{"terms", false}, {"accountantSigns", true}, {"accountantCode", "1"}},
       false,
       false,
       false,
       false},
  };
  for (const Case& c : cases) {
    const json state = Post("/api/form", With(kYear, c.choices), 200);
    const json& e = state["editors"];
    EXPECT_EQ(e["partnerSigns"]["enabled"], c.partner) << c.choices;
    EXPECT_EQ(e["accountantSigns"]["enabled"], c.accountant) << c.choices;
    EXPECT_EQ(e["accountantCode"]["enabled"], c.code) << c.choices;
    EXPECT_EQ(e["fiscalYearEnd"]["enabled"], c.yearEnd) << c.choices;
    EXPECT_EQ(e["terms"]["enabled"], true);
    // A disabled field must say why, so that the page has a text to show beside it.
    if (!c.partner) {
      EXPECT_FALSE(e["partnerSigns"]["reason"].get<std::string>().empty());
    }
    // Holds for the last row too: choices left in disabled fields are not reported as errors.
    EXPECT_TRUE(state["errors"].empty()) << state["errors"];
  }
}

// Sends each wrong choice twice. The form answers 200 and lists the error, since it only describes
// the state of the fields; the print refuses the same choices with 400 and names the same field,
// so no print starts here.
TEST_F(ServeApi, BadFieldsAreNamed) {
  struct Case {
    json choices;
    std::string field;
  };
  // The cases cover a date that does not exist, a number where text is expected, a signature
  // without the code it needs, a code that is not a number, a word in place of a date and a layout
  // that is not known.
  const Case cases[] = {
      {{{"from", "32/13/2020"}}, "from"},
      {{{"to", 7}}, "to"},
      {{{"terms", true}, {"accountantSigns", true}}, "accountantCode"},
      {{{"terms", true}, {"accountantCode", "abc"}}, "accountantCode"},
      {{{"terms", true}, {"fiscalYearEnd", "ontem"}}, "fiscalYearEnd"},
      {{{"layout", "braille"}}, "layout"},
  };
  for (const Case& c : cases) {
    const json state = Post("/api/form", With(kYear, c.choices), 200);
    EXPECT_TRUE(state["errors"].contains(c.field)) << c.choices << " " << state["errors"];
    const json refused = Post("/api/print", With(kYear, c.choices), 400);
    EXPECT_TRUE(refused["errors"].contains(c.field)) << c.choices;
  }
  // 9:9 has the form of a code but is not in the sample, so the list of establishments itself must
  // be named as the wrong field.
  const json unknown = Post("/api/print", With(kYear, {{"establishments", {"9:9"}}}), 400);
  EXPECT_TRUE(unknown["errors"].contains("establishments")) << unknown;
}

TEST_F(ServeApi, BadRequestsAreAnsweredAndTheServerLives) {
  auto client = Client();
  struct Case {
    std::string method, path, body;
    int status;
  };
  // An answer without its button is malformed (400), while a well-formed answer with no question
  // open is a conflict (409). That 409 holds only while no print is asking. The last two bodies, 2
  // MiB and 65 MiB, must be refused for their size with 413.
  const Case cases[] = {
      {"POST", "/api/form", "{not json", 400},
      {"POST", "/api/form", "[1,2]", 400},
      {"POST", "/api/print/answer", "{}", 400},
      {"POST", "/api/print/answer", R"({"button": 0})", 409},
      {"GET", "/api/nothing", "", 404},
      {"GET", "/../../etc/passwd", "", 404},
      {"GET", "/api/preview/page?n=x", "", 400},
      {"POST", "/api/form", std::string(2U * 1024U * 1024U, ' '), 413},
      {"POST", "/api/print", std::string(65U * 1024U * 1024U, 'x'), 413},
  };
  for (const Case& c : cases) {
    auto res = c.method == "GET" ? client.Get(c.path.c_str())
                                 : client.Post(c.path.c_str(), c.body, "application/json");
    // The same client goes through all cases, so a server that died on one of them shows up here
    // as a missing response, with the path that caused it or the one after.
    ASSERT_TRUE(res) << c.path;
    EXPECT_EQ(res->status, c.status) << c.path;
  }
  auto alive = client.Get("/api/info");
  ASSERT_TRUE(alive);
  EXPECT_EQ(alive->status, 200);
}

TEST_F(ServeApi, PrintGivesTheBookOfTheCommandLine) {
  // The command line prints the same choices first, on the same database, and its page count is
  // the measure for the print asked for over HTTP.
  const std::string cliPdf = TempPath("cli.pdf");
  Shell(LIVRO_BINARY_DIR "/bin/livro-icms print --db '" + database_ +
        "' --establishment 1:1 --establishment 1:2 --from 01/01/2020 --to 31/12/2020 "
        "--terms -o '" +
        cliPdf + "' 2>/dev/null");
  const int cliPages = PdfPages(cliPdf);
  // Removed before the ASSERT, so that a failure does not leave the file behind.
  std::filesystem::remove(cliPdf);
  ASSERT_GT(cliPages, 0);

  // 202 means only that the print was accepted; its result comes from polling. The choices do not
  // ask to update the numbering, and the 0 passed below would answer "Sim" if a question came.
  Post("/api/print", With(kYear, {{"terms", true}}), 202);
  const json status = WaitForPrint(0);
  ASSERT_EQ(status["state"], "done") << status;
  // The server makes two books where the command line made one file, yet the total must agree:
  // with 12 pages in the one and 7 in the other, both counts would be 19.
  EXPECT_EQ(status["pageCount"], cliPages);
  EXPECT_FALSE(status["messages"].empty());
  // One book per establishment, in the folder of its establishment, named by CNPJ and period.
  ASSERT_EQ(status["files"].size(), 2U) << status;
  // For establishment 1:2 the path is "1-2_", 14 digits, "/livro_", 14 digits and the period
  // 20200101_20201231. The anchors refuse anything before or after, such as an absolute path.
  const std::regex kBookName(R"(^1-[12]_\d{14}/livro_\d{14}_20200101_20201231\.pdf$)");
  int servedPages = 0;
  for (const json& path : status["files"]) {
    EXPECT_TRUE(std::regex_match(path.get<std::string>(), kBookName)) << path;
    auto file = Client().Get(
        ("/api/books/file?path=" + httplib::detail::encode_query_param(path.get<std::string>()))
            .c_str());
    ASSERT_TRUE(file);
    ASSERT_EQ(file->status, 200) << file->body;
    EXPECT_EQ(file->get_header_value("Content-Type"), "application/pdf");
    const std::string served = TempPath("served.pdf");
    {
      // The block around the stream closes it, and so writes out the last bytes, before pdfinfo
      // opens the file.
      std::ofstream out(served, std::ios::binary);
      out << file->body;
    }
    servedPages += PdfPages(served);
    std::filesystem::remove(served);
  }
  // Adds up the pages of the files as downloaded, which shows that the books arrived whole and not
  // just that the status reported the right number.
  EXPECT_EQ(servedPages, cliPages);
  auto first = Client().Get("/api/print/file");
  ASSERT_TRUE(first);
  EXPECT_EQ(first->status, 200);
  // The books are listed for download later.
  auto books = Client().Get("/api/books");
  ASSERT_TRUE(books);
  // Searching the dumped text works because the paths, already matched against kBookName, hold no
  // character that JSON would escape.
  const json listed = json::parse(books->body)["books"];
  for (const json& path : status["files"]) {
    EXPECT_NE(listed.dump().find(path.get<std::string>()), std::string::npos) << listed;
  }
}

// Leaves a print standing at its question and tries the other operations meanwhile: a second
// print, a check and an import are refused with 409, a preview is not.
TEST_F(ServeApi, NumberingQuestionAnsweredNoCancelsAndASecondPrintWaits) {
  const json establishments = Establishments();
  Post("/api/print", With(kYear, {{"updateNumbering", true}}), 202);
  auto client = Client();
  json status;
  // Polls by itself instead of calling WaitForPrint, which would answer the question at once and
  // end the situation this test needs. It also stops at any end of the print, so the ASSERT below
  // tells the two apart.
  for (int i = 0; i < kRunSeconds * 10; ++i) {
    status = json::parse(client.Get("/api/print/status")->body);
    if (status.contains("question") || (status["state"] != "running")) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ASSERT_TRUE(status.contains("question")) << status;
  EXPECT_NE(status["question"]["text"].get<std::string>().find("atualizar a numeração"),
            std::string::npos);
  const json busy = Post("/api/print", kYear, 409);
  EXPECT_NE(busy["error"].get<std::string>().find("aguarde"), std::string::npos);
  // A preview runs beside the print, in a process of its own.
  EXPECT_EQ(Post("/api/preview", With(kYear, {{"to", "31/01/2020"}}), 200)["state"], "done");
  Post("/api/check", kYear, 409);
  auto import = client.Post("/api/import", httplib::MultipartFormDataItems{
                                               {"files", Fixture("plain_month.txt"), "a.txt", ""}});
  ASSERT_TRUE(import);
  EXPECT_EQ(import->status, 409) << import->body;
  // The list is compared as a whole with the one read before the print, so an establishment added
  // or altered by the refused import would show.
  EXPECT_EQ(Establishments(), establishments) << "the refused import wrote nothing";

  // Button 1 is "Não": the print ends as cancelled, not failed, and there is no file to fetch
  // afterwards.
  Post("/api/print/answer", {{"button", 1}}, 200);
  status = WaitForPrint(1);
  EXPECT_EQ(status["state"], "cancelled") << status;
  auto file = client.Get("/api/print/file");
  ASSERT_TRUE(file);
  EXPECT_EQ(file->status, 404);
}

TEST_F(ServeApi, PreviewDrawsPngPages) {
  // One establishment and one month keep the drawing short. The reply already has the state
  // "done", so no polling is needed before the pages are fetched.
  const json preview =
      Post("/api/preview", With(kYear, {{"establishments", {"1:1"}}, {"to", "31/01/2020"}}), 200);
  ASSERT_EQ(preview["state"], "done") << preview;
  ASSERT_GT(preview["pages"].get<int>(), 0);
  auto client = Client();
  auto page = client.Get("/api/preview/page?n=1");
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  // Compares the eight bytes of the PNG signature, so an error text served with status 200 would
  // not pass as a page.
  EXPECT_EQ(page->body.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
  // Pages count from 1, so pages + 1 is the first that does not exist: with 5 pages, n=6 gives
  // 404. An n that is not a number gives 400 instead.
  auto beyond = client.Get(
      ("/api/preview/page?n=" + std::to_string(preview["pages"].get<int>() + 1)).c_str());
  ASSERT_TRUE(beyond);
  EXPECT_EQ(beyond->status, 404);
}

TEST_F(ServeApi, CheckOfTheSampleIsClean) {
  const json check = Post("/api/check", kYear, 200);
  // The list must be there and be empty: a missing or null "findings" is not equal to
  // json::array().
  EXPECT_EQ(check["findings"], json::array()) << check;
  EXPECT_EQ(check["errorCount"], 0);
  EXPECT_EQ(check["stopsPrint"], false);
  EXPECT_EQ(check["summary"], "Verificação do banco de dados: nenhum erro, nenhum aviso.");
  const json refused = Post("/api/check", With(kYear, {{"from", "32/13/2020"}}), 400);
  EXPECT_TRUE(refused["errors"].contains("from")) << refused;
}

TEST_F(ServeApi, CheckOfAFaultyDatabaseGivesItsFindingAndThePrintIsRefused) {
  // Makes one error and one warning. Entry 115 of establishment 2 gets a code of three digits,
  // which is the error. The code used by the first 2020 entry of establishment 1 is deleted from
  // the CFOP table, which gives warnings only.
  Execute(database_,
          "UPDATE LCTOFIS SET CODIGOCFOP = '540' WHERE CODIGOEMPRESA = 1 AND CODIGOESTAB = 2 "
          "AND ID = 115; DELETE FROM CFOP WHERE CODIGOCFOP = (SELECT CODIGOCFOP FROM LCTOFIS WHERE "
          "CODIGOEMPRESA = 1 AND CODIGOESTAB = 1 AND DATALCTOFIS LIKE '2020-%' "
          "ORDER BY DATALCTOFIS, ID LIMIT 1);");
  const json check = Post("/api/check", kYear, 200);
  EXPECT_EQ(check["stopsPrint"], true);
  // Counts errors alone: the list of findings also holds at least one "aviso", which comes after
  // the error.
  EXPECT_EQ(check["errorCount"], 1);
  ASSERT_FALSE(check["findings"].empty()) << check;
  EXPECT_EQ(check["findings"][0],
            json({{"severity", "erro"},
                  {"text",
                   "erro: LCTOFIS (empresa 1, estab. 2, ID 115): CODIGOCFOP \"540\" não tem 4 nem "
                   "7 dígitos."}}));
  EXPECT_EQ(check["findings"].back()["severity"], "aviso") << check;
  EXPECT_NE(check["summary"].get<std::string>().find("1 erro"), std::string::npos);

  // The print checks the same way: refused, its messages naming the error.
  const json other = Post("/api/check", With(kYear, {{"establishments", {"1:1"}}}), 200);
  // With establishment 1:1 alone the entry with the wrong code is outside the check, so the same
  // database does not stop the print.
  EXPECT_EQ(other["stopsPrint"], false) << other;
  // Still 202, because the check is part of the run: the refusal comes as the state "failed" with
  // its messages, not as the status of this request.
  Post("/api/print", kYear, 202);
  const json status = WaitForPrint(1);
  EXPECT_EQ(status["state"], "failed") << status;
  EXPECT_NE(status["error"].get<std::string>().find("nada foi impresso"), std::string::npos);
  EXPECT_NE(status["messages"].dump().find("CODIGOCFOP"), std::string::npos) << status;
}

TEST_F(ServeApi, ImportAddsTheFilesEstablishment) {
  // Counted here rather than written as a number, so the test does not depend on how many
  // establishments the sample or earlier tests put there.
  const std::size_t before = Establishments().size();
  // In each item the third value is the file name. Where it is empty the item is an ordinary form
  // field, so only the last one is an uploaded file.
  auto res = Client().Post("/api/import",
                           httplib::MultipartFormDataItems{
                               {"reductionColumn", "isentas", "", ""},
                               {"regime", "1", "", ""},
                               {"files", Fixture("plain_month.txt"), "janeiro.txt", "text/plain"}});
  ASSERT_TRUE(res);
  ASSERT_EQ(res->status, 200) << res->body;
  const json result = json::parse(res->body);
  EXPECT_EQ(result["imported"], true);
  EXPECT_EQ(result["errors"], json::array());
  ASSERT_EQ(result["months"].size(), 1U) << result;
  EXPECT_NE(result["months"][0]["text"].get<std::string>().find("01/2024"), std::string::npos);
  const json after = Establishments();
  ASSERT_EQ(after.size(), before + 1);
  bool found = false;
  // The new establishment is found by its federal id, because its code is given by the server;
  // that code must be the one the import reported for the month.
  for (const json& e : after) {
    if (e["federalId"] == "11222333000181") {
      found = true;
      EXPECT_EQ(e["code"], result["months"][0]["code"]);
    }
  }
  EXPECT_TRUE(found) << after;
  // Its establishment is one the form and the check take.
  const json month = {{"establishments", {result["months"][0]["code"]}},
                      {"from", "01/01/2024"},
                      {"to", "31/01/2024"}};
  const json state = Post("/api/form", month, 200);
  EXPECT_TRUE(state["errors"].empty()) << state;
  const json check = Post("/api/check", month, 200);
  EXPECT_EQ(check["errorCount"], 0) << check;
  EXPECT_EQ(check.dump().find("regime de apuração"), std::string::npos)
      << "the regime was not stored: " << check;
}

/// A form field of a multipart body with the boundary "b".
std::string Field(const std::string& name, const std::string& value) {
  // The empty line, two line breaks in a row, ends the part's header. No closing boundary is
  // added, so parts can be put one after the other; the body must then end with "--b--".
  return "--b\r\nContent-Disposition: form-data; name=\"" + name + "\"\r\n\r\n" + value + "\r\n";
}

TEST_F(ServeApi, RefusedImportsChangeNothing) {
  const json before = Establishments();
  const std::string bad = Fixture("bad_date.txt");
  struct Case {
    std::string name;
    std::string body, contentType;
    int status;
    std::string text;  // in the error (or the import's errors)
  };
  // A complete, valid file part without the closing boundary. Joined to a wrong field it shows
  // that the field alone causes the refusal, and that the good file is not imported either.
  std::string plainPart =
      "--b\r\nContent-Disposition: form-data; name=\"files\"; "
      "filename=\"ok.txt\"\r\n\r\n" +
      Fixture("plain_month.txt") + "\r\n";
  // The bodies are written by hand because most of them are broken in ways a client library would
  // not produce. Wrong fields and malformed bodies give 400, readable uploads with bad contents
  // 422, and too large a body 413. An empty expected text matches any message, so those cases
  // check only the status and that nothing changed.
  const Case cases[] = {
      {"a good file and a bad one",
       plainPart +
           "--b\r\nContent-Disposition: form-data; name=\"files\"; "
           "filename=\"../../pasta/bad_date.txt\"\r\n\r\n" +
           bad + "\r\n--b--\r\n",
       "multipart/form-data; boundary=b", 422,
       "bad_date.txt, linha 14, registro C100, campo DT_E_S (11): data \"32012024\" inválida"},
      {"not a file at all",
       "--b\r\nContent-Disposition: form-data; name=\"files\"; filename=\"x.txt\"\r\n\r\n"
       "nada\r\n--b--\r\n",
       "multipart/form-data; boundary=b", 422, "x.txt"},
      {"no file", "--b\r\nContent-Disposition: form-data; name=\"x\"\r\n\r\n1\r\n--b--\r\n",
       "multipart/form-data; boundary=b", 400, "Escolha um ou mais arquivos"},
      {"bad reduction column", plainPart + Field("reductionColumn", "todas") + "--b--\r\n",
       "multipart/form-data; boundary=b", 400, "isentas ou outras"},
      {"regime not a number", plainPart + Field("regime", "um") + "--b--\r\n",
       "multipart/form-data; boundary=b", 400, "não é o número de um regime"},
      {"regime date without a regime", plainPart + Field("regimeFrom", "01/01/2024") + "--b--\r\n",
       "multipart/form-data; boundary=b", 400, "informe também o regime"},
      {"bad regime date",
       plainPart + Field("regime", "1") + Field("regimeFrom", "32/01/2024") + "--b--\r\n",
       "multipart/form-data; boundary=b", 400, "não é uma data"},
      {"field too long", plainPart + Field("regime", std::string(1000, '1')) + "--b--\r\n",
       "multipart/form-data; boundary=b", 400, "longo demais"},
      {"JSON", "{}", "application/json", 400, "multipart"},
      {"no boundary", plainPart, "multipart/form-data", 400, ""},
      {"garbage", "garbage\r\n\r\n--x", "multipart/form-data; boundary=b", 400, "multipart"},
      {"unterminated", plainPart.substr(0, 90), "multipart/form-data; boundary=b", 400, ""},
      {"part without its header end", "--b\r\nContent-Disposition: form-data; name=\"files\"",
       "multipart/form-data; boundary=b", 400, ""},
      {"over 64 MB",
       "--b\r\nContent-Disposition: form-data; name=\"files\"; filename=\"big.txt\"\r\n\r\n" +
           std::string(64U * 1024U * 1024U, 'x') + "\r\n--b--\r\n",
       "multipart/form-data; boundary=b", 413, "64 MB"},
  };
  for (const Case& c : cases) {
    auto res = Client().Post("/api/import", c.body, c.contentType.c_str());
    ASSERT_TRUE(res) << c.name;
    EXPECT_EQ(res->status, c.status) << c.name << " " << res->body;
    const json body = json::parse(res->body, nullptr, false);
    // A refusal may carry one "error" text, a list of "errors" or both; they are joined so that
    // one search covers them. Entries that are not text are passed over.
    std::string told = body.value("error", "");
    for (const json& line : body.value("errors", json::array())) {
      if (line.is_string()) told += "\n" + line.get<std::string>();
    }
    EXPECT_NE(told.find(c.text), std::string::npos) << c.name << " " << res->body;
    EXPECT_EQ(res->body.find("livro-icms-serve-"), std::string::npos)
        << c.name << ": a message names the server's files: " << res->body;
    // Compared after every case, not once at the end, so a write is reported with the name of the
    // case that made it.
    EXPECT_EQ(Establishments(), before) << c.name;
  }
  // The last request is a valid import without a token: it is refused with 403 for that alone.
  httplib::Client bare("127.0.0.1", server_->Port());
  auto refused =
      bare.Post("/api/import", plainPart + "--b--\r\n", "multipart/form-data; boundary=b");
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->status, 403);
  EXPECT_EQ(Establishments(), before);
}

/// The number of entries of the audit log.
std::size_t AuditEntries(httplib::Client& client) {
  auto res = client.Get("/api/audit");
  if (!res || res->status != 200) return 0;
  return json::parse(res->body)["entries"].size();
}

TEST_F(ServeApi, RequestsNotFromThePageAreRefusedAndChangeNothing) {
  auto client = Client();
  const std::size_t audited = AuditEntries(client);
  const std::string port = std::to_string(server_->Port());
  const std::string token = server_->Token();
  // A valid body that asks for numbering. If a refused request did start this print, it would stop
  // at its question and not finish unseen, so the status read after each case would show it.
  const std::string print = With(kYear, {{"updateNumbering", true}}).dump();
  // The length 12 is needed: ten characters of date, the NUL and the x. Without it the string
  // would end at the NUL and the date would be a valid one.
  std::string nul = With(kYear, {{"from", std::string("01/01/2020\0x", 12)}}).dump();
  struct Case {
    std::string name;
    httplib::Headers headers;
    std::string body, contentType;
    int status;
    std::string field;  // the field the refusal names
  };
  // A foreign Host gives 421 and a foreign Origin 403, even with the right token; another port or
  // scheme already makes an Origin foreign. The cookie alone, enough to fetch /style.css, is not
  // enough for a POST. With the header token a body that is not JSON gives 415, and control
  // characters inside JSON give 400 with the field named.
  const Case cases[] = {
      {"foreign Host",
       {{"Host", "evil.example"}, {"X-Livro-Token", token}},
       print,
       "application/json",
       421,
       ""},
      {"foreign Host with the port",
       {{"Host", "evil.example:" + port}, {"X-Livro-Token", token}},
       print,
       "application/json",
       421,
       ""},
      {"foreign Origin",
       {{"Origin", "http://127.0.0.1:1"}, {"X-Livro-Token", token}},
       print,
       "application/json",
       403,
       ""},
      {"Origin of another scheme",
       {{"Origin", "https://127.0.0.1:" + port}, {"X-Livro-Token", token}},
       print,
       "application/json",
       403,
       ""},
      {"text/plain with the cookie",
       {{"Cookie", "livro_token=" + token}},
       print,
       "text/plain",
       403,
       ""},
      {"JSON with the cookie but no header token",
       {{"Cookie", "livro_token=" + token}},
       print,
       "application/json",
       403,
       ""},
      {"text/plain with the header token",
       {{"X-Livro-Token", token}},
       print,
       "text/plain",
       415,
       ""},
      {"form post with the header token",
       {{"X-Livro-Token", token}},
       "a=1",
       "application/x-www-form-urlencoded",
       415,
       ""},
      {"NUL in a date", {{"X-Livro-Token", token}}, nul, "application/json", 400, "from"},
      {"line break in a code",
       {{"X-Livro-Token", token}},
       With(kYear, {{"establishments", {"1:1\n"}}}).dump(),
       "application/json",
       400,
       "establishments"},
      {"C1 control in a field",
       {{"X-Livro-Token", token}},
       With(kYear, {{"fiscalYearEnd", "31/12/2020\u0085"}}).dump(),
       "application/json",
       400,
       "fiscalYearEnd"},
      {"no token at all", {}, print, "application/json", 403, ""},
  };
  // Has no default headers, so what a case lists is all the server gets of token, Host and Origin.
  httplib::Client bare("127.0.0.1", server_->Port());
  for (const Case& c : cases) {
    auto res = bare.Post("/api/print", c.headers, c.body, c.contentType.c_str());
    ASSERT_TRUE(res) << c.name;
    EXPECT_EQ(res->status, c.status) << c.name << " " << res->body;
    if (!c.field.empty()) {
      const json body = json::parse(res->body, nullptr, false);
      EXPECT_TRUE(body.contains("errors") && body["errors"].contains(c.field))
          << c.name << " " << res->body;
      EXPECT_NE(res->body.find("caractere de controle"), std::string::npos) << c.name;
    }
    auto status = client.Get("/api/print/status");
    ASSERT_TRUE(status);
    const json s = json::parse(status->body);
    // A status code alone would not show that nothing happened; this makes sure that no print is
    // in progress after the refusal.
    EXPECT_TRUE(s["state"] != "running" && s["state"] != "asking") << c.name << " started " << s;
  }
  EXPECT_EQ(AuditEntries(client), audited) << "a refused request was recorded as a run";
  // The page's own request with the same body is taken (and answered "Não").
  auto own =
      bare.Post("/api/print", {{"X-Livro-Token", token}, {"Origin", "http://127.0.0.1:" + port}},
                print, "application/json");
  ASSERT_TRUE(own);
  EXPECT_EQ(own->status, 202) << own->body;
  // Refused at its question, the print still adds exactly one entry to the audit log, as the next
  // line checks.
  EXPECT_EQ(WaitForPrint(1)["state"], "cancelled");
  EXPECT_EQ(AuditEntries(client), audited + 1);
}

TEST_F(ServeApi, ABlankFormHasNoErrorsAndACheckNeedsOnlyWhatItReads) {
  // An empty form is what a user sees before filling anything in, so missing dates are not
  // reported there; the preview below requires them.
  const json blank = Post("/api/form", json::object(), 200);
  EXPECT_TRUE(blank["errors"].empty()) << blank;
  // A run needs the dates.
  const json refused = Post("/api/preview", json::object(), 400);
  EXPECT_TRUE(refused["errors"].contains("from") && refused["errors"].contains("to")) << refused;
  // The check reads no signature field: an accountant's signature without its code is fine.
  const json check =
      Post("/api/check", With(kYear, {{"terms", true}, {"accountantSigns", true}}), 200);
  EXPECT_EQ(check["errorCount"], 0) << check;
  // No command-line option in the page's words.
  const json signs =
      Post("/api/form", With(kYear, {{"terms", true}, {"accountantSigns", true}}), 200);
  // The same choices that passed the check just above are an error in the form, because only a
  // print uses the accountant's code.
  ASSERT_TRUE(signs["errors"].contains("accountantCode")) << signs;
  EXPECT_EQ(signs.dump().find("--"), std::string::npos) << signs;
  const json notes = Post("/api/form", With(kYear, {{"partnerSigns", true}}), 200);
  EXPECT_EQ(notes.dump().find("--"), std::string::npos) << notes;
}

TEST_F(ServeApi, AnUnknownDatabaseIsAFieldError) {
  // Unlike a wrong date, which the form answers with 200 and a list of errors, an unknown database
  // is refused with 400, still naming its field.
  const json refused = Post("/api/form", With(kYear, {{"database", "outro.db"}}), 400);
  EXPECT_TRUE(refused["errors"].contains("database")) << refused;
  // %2F is an encoded slash, so the server sees "../etc" as the database and, further down,
  // "../../etc/passwd" as the book. The first is a bad request; the second is answered like a book
  // that does not exist.
  auto info = Client().Get("/api/info?db=..%2Fetc");
  ASSERT_TRUE(info);
  EXPECT_EQ(info->status, 400);
  auto book = Client().Get("/api/books/file?path=..%2F..%2Fetc%2Fpasswd");
  ASSERT_TRUE(book);
  EXPECT_EQ(book->status, 404);
}

// Starts a server of its own, since stopping the fixture's would break the tests that share it.
TEST(Serve, CtrlCStopsTheServerCleanly) {
  const std::string database = TempPath("stop.db");
  Shell(LIVRO_BINARY_DIR "/bin/livro-icms sample-db '" + database + "'");
  ServeProcess server(database);
  ASSERT_GT(server.Port(), 0);
  EXPECT_EQ(server.Interrupt(30), 0);
  httplib::Client client("127.0.0.1", server.Port());
  // After the interrupt the port must no longer answer, so the request gives no response at all
  // rather than an error status.
  EXPECT_FALSE(client.Get("/"));
  std::filesystem::remove(database);
}

TEST(Serve, AMissingDatabaseIsAUsageError) {
  const std::string out =
      Shell(LIVRO_BINARY_DIR "/bin/livro-icms serve --db /nao/existe.db 2>&1; echo $?");
  EXPECT_NE(out.find("não existe"), std::string::npos) << out;
  EXPECT_NE(out.find("\n2\n"), std::string::npos) << out;
}

}  // namespace
