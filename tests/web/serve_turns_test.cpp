// Several prints of the server at once: prints of two databases in progress together, each giving
// the command line's book and numbering; two numbering prints of one database taking turns in
// the order they were asked for, the one waiting naming the one that holds the database.
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <thread>

#include "app/cli_runner.h"
#include "host/db/database.h"
#include "serve_process.h"
#include "support/test_folder.h"

namespace fs = std::filesystem;

namespace {

using nlohmann::json;

// Limits each HTTP read, each wait for a state of a print and the time a server gets to stop after
// an interrupt.
constexpr int kRunSeconds = 240;

// Protects spaces and other special characters from the shell. A single quote inside the text
// would end the quoting, so paths and passwords given here must not contain one.
std::string Quoted(const std::string& text) {
  return "'" + text + "'";
}

/// One account's page: the local page (its token) or an office session (its cookie and token).
class Page {
 public:
  Page(const ServeProcess& server, bool office)
      : client_((office ? "https://127.0.0.1:" : "http://127.0.0.1:") +
                std::to_string(server.Port())) {
    client_.set_read_timeout(kRunSeconds, 0);
    // The office server of these tests uses a certificate signed by itself, which no authority
    // vouches for; with verification on, every request would fail.
    client_.enable_server_certificate_verification(false);
    // The local page can use the token at once. An office page has none yet and must call Login
    // before its other requests.
    if (!office) client_.set_default_headers({{"X-Livro-Token", server.Token()}});
  }

  void Login(const std::string& user, const std::string& password) {
    auto res = client_.Post("/api/login", json{{"user", user}, {"password", password}}.dump(),
                            "application/json");
    ASSERT_TRUE(res);
    ASSERT_EQ(res->status, 200) << res->body;
    const std::string cookie = res->get_header_value("Set-Cookie");
    // Keeps the cookie only up to the first semicolon, dropping attributes that are meant for the
    // browser: "a=b; HttpOnly" becomes "a=b". Cookie and token together then go with every later
    // request of this page.
    client_.set_default_headers({{"Cookie", cookie.substr(0, cookie.find(';'))},
                                 {"X-Livro-Token", json::parse(res->body)["token"]}});
  }

  json Post(const std::string& path, const json& body, int expectedStatus) {
    auto res = client_.Post(path.c_str(), body.dump(), "application/json");
    EXPECT_TRUE(res) << path;
    if (!res) return json();
    EXPECT_EQ(res->status, expectedStatus) << path << " " << res->body;
    return json::parse(res->body, nullptr, false);
  }

  json Status(const std::string& database) {
    auto res = client_.Get(("/api/print/status?db=" + database).c_str());
    return res ? json::parse(res->body) : json();
  }

  /// Polls the account's print of `database` until `done(status)`; the last status read.
  template <typename Done>
  json WaitFor(const std::string& database, const Done& done) {
    json s;
    // 4800 turns of 50 ms make 240 seconds, plus the time of the requests. When they run out the
    // failure is recorded and the last status returned, so the caller's own checks still run.
    for (int i = 0; i < kRunSeconds * 20; ++i) {
      s = Status(database);
      if (done(s)) return s;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ADD_FAILURE() << "waited in vain: " << s;
    return s;
  }

  // Also returns when the print ends without asking, so that a failed print does not cost the
  // whole waiting time. Callers must therefore check that the result contains a question.
  json WaitForQuestion(const std::string& database) {
    return WaitFor(database, [](const json& s) {
      return s.contains("question") || (s["state"] != "running" && s["state"] != "waiting");
    });
  }

  // Does not answer questions: a print left asking is polled until the time runs out. Post the
  // answer first; a status that still says "asking" just after it does no harm.
  json WaitForEnd(const std::string& database) {
    return WaitFor(database, [](const json& s) {
      return s["state"] != "running" && s["state"] != "waiting" && s["state"] != "asking";
    });
  }

 private:
  httplib::Client client_;
};

std::string PdfText(const std::string& pdf) {
  // The final "-" sends the text to standard output, where Shell collects it, and -layout keeps
  // the arrangement of the page, so moved columns count as a difference.
  return Shell("pdftotext -layout " + Quoted(pdf) + " - 2>/dev/null");
}

/// The books under `folder` by establishment ("1-2"): the command line's split names
/// (livro-0001-0002.pdf) or the server's folders (1-2_<CNPJ>/...), these of the period
/// `period` ("20200101_20201231") only.
std::map<std::string, std::string> BooksByEstablishment(const fs::path& folder,
                                                        const std::string& period) {
  // The zeros before each number are left out of the groups: livro-0001-0002.pdf gives 1 and 2, so
  // the key "1-2", the same as from a server folder named 1-2_ and so on.
  static const std::regex kSplit(R"(^livro-0*(\d+)-0*(\d+)\.pdf$)");
  std::map<std::string, std::string> books;
  std::error_code ec;
  // The forms taking an error code do not throw: a folder that does not exist gives an empty map,
  // which the callers notice by its size.
  for (fs::recursive_directory_iterator it(folder, ec), end; it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    // Folders whose name starts with a dot are not entered, so no PDF inside them is taken for a
    // finished book.
    if (it->is_directory() && name[0] == '.') {
      it.disable_recursion_pending();
      continue;
    }
    if (!it->is_regular_file() || it->path().extension() != ".pdf") continue;
    std::smatch m;
    // Split names carry no period, so they are taken without that test. This is why PrintOnCopy
    // gives each period its own folder: two periods in one folder would have the same file names.
    if (std::regex_match(name, m, kSplit)) {
      books[m[1].str() + "-" + m[2].str()] = it->path().string();
    } else if (name.find(period) != std::string::npos) {
      const std::string parent = it->path().parent_path().filename().string();
      books[parent.substr(0, parent.find('_'))] = it->path().string();
    }
  }
  return books;
}

/// The numbering stored, one line a row.
std::string Numbering(const std::string& database) {
  livro::Database db = livro::Database::Open(database);
  std::string text;
  // The fixed order of the rows lets two databases be compared as plain text, whatever order their
  // rows were written in.
  for (const auto& row : StoredRows(db,
                                    "select CODIGOEMPRESA, CODIGOESTAB, DATAINICIAL, DATAFINAL, "
                                    "NUMLIVRO, FOLHAINICIAL, FOLHAFINAL from CONTROLELIVROPERIODO "
                                    "order by 1, 2, 3",
                                    {})) {
    for (const auto& value : row) text += value.AsString() + " ";
    text += "\n";
  }
  return text;
}

/// The command line's books of each of `runs` (its period, "20200101_20201231", and its
/// arguments) in turn on a copy of `database` in `folder`, each period's in a folder of its own;
/// gives the copy.
std::string PrintOnCopy(const std::string& database, const fs::path& folder,
                        const std::vector<std::pair<std::string, std::string>>& runs) {
  const std::string copy = (folder / "copia.db").string();
  fs::create_directories(folder);
  // Works on a copy so that the original keeps its numbering untouched for the server, which must
  // start from the same state.
  fs::copy_file(database, copy);
  // The order of the runs matters: each one stores its numbering in the same copy, and the next
  // continues from it.
  for (const auto& [period, args] : runs) {
    fs::create_directories(folder / period);
    const CliResult r = RunCli("print --db " + Quoted(copy) + " --split --yes -o " +
                               Quoted((folder / period / "livro.pdf").string()) + " " + args);
    EXPECT_EQ(r.status, 0) << r.err;
  }
  return copy;
}

/// The served books of `period` have the text of the command line's.
void ExpectSameBooks(const fs::path& served, const fs::path& cli, const std::string& period) {
  const auto servedBooks = BooksByEstablishment(served, period);
  const auto cliBooks = BooksByEstablishment(cli / period, period);
  // Without this, two empty folders would compare as equal and the test would pass having compared
  // nothing.
  ASSERT_FALSE(cliBooks.empty());
  // Equal counts here and every command-line establishment found below together mean that the
  // server made the same set of books, none missing and none extra.
  ASSERT_EQ(servedBooks.size(), cliBooks.size()) << served;
  for (const auto& [establishment, book] : cliBooks) {
    ASSERT_EQ(servedBooks.count(establishment), 1U) << establishment;
    EXPECT_EQ(PdfText(servedBooks.at(establishment)), PdfText(book)) << establishment;
  }
}

// Must ask for the same as kYearArgs, or the books could not be equal. Neither names
// establishments, so both sides leave that choice to the program.
const json kNumberedYear = {
    {"from", "01/01/2020"}, {"to", "31/12/2020"}, {"terms", true}, {"updateNumbering", true}};
constexpr const char* kYearArgs = "--from 01/01/2020 --to 31/12/2020 --terms --update-numbering";
constexpr const char* kYear = "20200101_20201231";

TEST(ServeTurns, PrintsOfTwoDatabasesRunTogetherAndGiveTheCommandLinesBooks) {
  const fs::path dir = livro_test::FreshTestFolder("livro-web-together");
  // The keys are the names by which requests choose a database, here the file names; the loop
  // below fills in the full paths.
  std::map<std::string, std::string> databases = {{"a.db", ""}, {"b.db", ""}};
  for (auto& [id, path] : databases) {
    path = (dir / id).string();
    ASSERT_EQ(RunCli("sample-db " + Quoted(path)).status, 0);
  }
  // The command line's books and numbering, on copies.
  std::map<std::string, std::string> copies;
  // Done before the server starts, because its prints change the numbering of the originals.
  for (const auto& [id, path] : databases) {
    copies[id] = PrintOnCopy(path, dir / ("cli-" + id), {{kYear, kYearArgs}});
  }
  const fs::path output = dir / "livros";
  ServeProcess server({"--db", databases["a.db"], "--db", databases["b.db"], "--port", "0",
                       "--output", output.string()},
                      false);
  ASSERT_GT(server.Port(), 0);
  Page page(server, false);
  for (const char* id : {"a.db", "b.db"}) {
    json choices = kNumberedYear;
    choices["database"] = id;
    page.Post("/api/print", choices, 202);
    // Waits for the first print's question before asking for the second, so at the end of the loop
    // both stand at a question and neither can finish by itself.
    ASSERT_TRUE(page.WaitForQuestion(id).contains("question")) << id;
  }
  // Both prints are half way at once: each asks its question, holding its own database.
  const json both = page.Status("a.db");
  ASSERT_EQ(both["state"], "asking") << both;
  // The status of one database lists the account's runs on both of them.
  ASSERT_EQ(both["runs"].size(), 2U) << both;
  for (const json& run : both["runs"]) EXPECT_EQ(run["state"], "asking") << run;

  // The second ends while the first still waits for its answer.
  page.Post("/api/print/answer", {{"button", 0}, {"database", "b.db"}}, 200);
  EXPECT_EQ(page.WaitForEnd("b.db")["state"], "done");
  // The print asked for first is still open after the second has ended, which could not be so if
  // prints of different databases waited for each other.
  EXPECT_EQ(page.Status("a.db")["state"], "asking");
  page.Post("/api/print/answer", {{"button", 0}, {"database", "a.db"}}, 200);
  EXPECT_EQ(page.WaitForEnd("a.db")["state"], "done");

  for (const auto& [id, path] : databases) {
    ExpectSameBooks(output / id, dir / ("cli-" + id), kYear);
    // The books may agree while the stored numbering does not, so the table of the original is
    // compared with that of the copy as well.
    EXPECT_EQ(Numbering(path), Numbering(copies[id])) << id;
  }
  // The server is stopped before the folder with its databases and books is removed.
  EXPECT_EQ(server.Interrupt(kRunSeconds), 0);
  fs::remove_all(dir);
}

TEST(ServeTurns, NumberingPrintsOfOneDatabaseTakeTurns) {
  const fs::path dir = livro_test::FreshTestFolder("livro-web-turns");
  const std::string database = (dir / "escritorio.db").string();
  ASSERT_EQ(RunCli("sample-db " + Quoted(database)).status, 0);
  // Prints the two halves of the year one after the other on one copy. This is the result the
  // server must reach although the second print is asked for before the first has ended.
  const std::string copy = PrintOnCopy(
      database, dir / "cli",
      {{"20200101_20200630", "--from 01/01/2020 --to 30/06/2020 --terms --update-numbering"},
       {"20200701_20201231", "--from 01/07/2020 --to 31/12/2020 --terms --update-numbering"}});
  const std::string cert = (dir / "certificado.pem").string();
  const std::string key = (dir / "chave.pem").string();
  Shell("openssl req -x509 -newkey rsa:2048 -nodes -keyout " + Quoted(key) + " -out " +
        Quoted(cert) +
        " -days 1 -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 >/dev/null 2>&1");
  const std::string users = (dir / "contas").string();
  const std::map<std::string, std::string> passwords = {{"maria", "senha-da-maria-1"},
                                                        {"ana", "senha-da-ana-333"}};
  // The password goes in through standard input, not as an argument of the command; the role given
  // is the one these numbering prints are made with.
  for (const auto& [name, password] : passwords) {
    Shell("printf '%s\\n' " + Quoted(password) +
          " | " LIVRO_BINARY_DIR "/bin/livro-icms user add " + name + " --users " + Quoted(users) +
          " --role numerar >/dev/null 2>&1");
  }
  const fs::path output = dir / "livros";
  ServeProcess server({"--db", database, "--listen", "127.0.0.1:0", "--tls-cert", cert, "--tls-key",
                       key, "--users", users, "--output", output.string()},
                      true);
  ASSERT_GT(server.Port(), 0);
  // Two clients, each with its own session, so the server sees the prints as coming from two
  // accounts.
  Page maria(server, true), ana(server, true);
  maria.Login("maria", passwords.at("maria"));
  ana.Login("ana", passwords.at("ana"));
  const std::string id = "escritorio.db";

  json first = kNumberedYear;
  first["to"] = "30/06/2020";
  maria.Post("/api/print", first, 202);
  // The second print is asked for only once the first stands at its question; otherwise it would
  // not be certain which of them holds the database.
  ASSERT_TRUE(maria.WaitForQuestion(id).contains("question"));
  json second = kNumberedYear;
  second["from"] = "01/07/2020";
  // The request is accepted with 202 even though the print cannot start; the reply itself already
  // says that it waits and for whom.
  const json waiting = ana.Post("/api/print", second, 202);
  // Ana's print waits for the database, naming whose print holds it.
  EXPECT_EQ(waiting["state"], "waiting") << waiting;
  EXPECT_EQ(waiting["holder"], "impressão com numeração de maria") << waiting;
  EXPECT_NE(waiting["waitingFor"].get<std::string>().find("maria"), std::string::npos);
  const json runs = ana.Status(id)["runs"];
  // The runs are listed in the order they were asked for, and Ana's account sees Maria's print as
  // well as its own.
  ASSERT_EQ(runs.size(), 2U) << runs;
  EXPECT_EQ(runs[0]["user"], "maria");
  EXPECT_EQ(runs[0]["state"], "asking");
  EXPECT_EQ(runs[1]["user"], "ana");
  EXPECT_EQ(runs[1]["state"], "waiting");

  maria.Post("/api/print/answer", {{"button", 0}}, 200);
  EXPECT_EQ(maria.WaitForEnd(id)["state"], "done");
  // Only now does Ana's print begin, continuing from the numbering Maria's stored.
  ASSERT_TRUE(ana.WaitForQuestion(id).contains("question"));
  ana.Post("/api/print/answer", {{"button", 0}}, 200);
  EXPECT_EQ(ana.WaitForEnd(id)["state"], "done");

  for (const char* period : {"20200101_20200630", "20200701_20201231"}) {
    // Both periods lie in the same output folder of the server, so the period picks out the books
    // of each half.
    ExpectSameBooks(output / id, dir / "cli", period);
  }
  // Equal only if the second print went on from what the first had stored, as the command line did
  // when it ran the halves in turn.
  EXPECT_EQ(Numbering(database), Numbering(copy));
  EXPECT_EQ(server.Interrupt(kRunSeconds), 0);
  fs::remove_all(dir);
}

}  // namespace
