// The page's preview answers at once: its first page is served while the rest of the book is
// still being laid out, a page asked for before it exists is waited for, and the whole preview
// has the command line's pages.
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <nlohmann/json.hpp>
#include <regex>
#include <thread>

#include "app/cli_runner.h"
#include "serve_process.h"
#include "support/test_folder.h"

namespace fs = std::filesystem;

namespace {

using nlohmann::json;

constexpr int kRunSeconds = 240;
// The preview's process waits, once its first page is handed over, until this file exists.
constexpr const char* kTestHold = "LIVRO_ICMS_INTERNAL_TEST_HOLD";
const std::string kPng("\x89PNG\r\n\x1a\n", 8);

int PdfPages(const std::string& path) {
  static const std::regex kPages(R"(Pages:\s+(\d+))");
  const std::string info = Shell("pdfinfo '" + path + "' 2>/dev/null");
  std::smatch m;
  return std::regex_search(info, m, kPages) ? std::stoi(m[1]) : -1;
}

httplib::Client Client(const ServeProcess& server) {
  httplib::Client client("127.0.0.1", server.Port());
  client.set_read_timeout(kRunSeconds, 0);
  client.set_default_headers({{"X-Livro-Token", server.Token()}});
  return client;
}

json Status(const ServeProcess& server) {
  auto res = Client(server).Get("/api/preview/status");
  return res ? json::parse(res->body) : json();
}

/// The status once `done(status)` holds.
template <typename Done>
json WaitFor(const ServeProcess& server, const Done& done) {
  json s;
  for (int i = 0; i < kRunSeconds * 20; ++i) {
    s = Status(server);
    if (done(s)) return s;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ADD_FAILURE() << "waited in vain: " << s;
  return s;
}

/// The status code and body of page `n`.
std::pair<int, std::string> PageOf(const ServeProcess& server, int n) {
  auto res = Client(server).Get(("/api/preview/page?n=" + std::to_string(n)).c_str());
  return res ? std::make_pair(res->status, res->body) : std::make_pair(0, std::string());
}

TEST(ServePreview, TheFirstPageIsServedWhileTheRestIsLaidOut) {
  const fs::path dir = livro_test::FreshTestFolder("livro-web-preview");
  const std::string database = (dir / "amostra.db").string();
  ASSERT_EQ(RunCli("sample-db '" + database + "'").status, 0);
  const std::string cli = (dir / "cli.pdf").string();
  ASSERT_EQ(RunCli("print --db '" + database + "' --from 01/01/2020 --to 31/12/2020 --terms -o '" +
                   cli + "'")
                .status,
            0);
  const int cliPages = PdfPages(cli);
  ASSERT_GT(cliPages, 2);

  const std::string hold = (dir / "continuar").string();
  setenv(kTestHold, hold.c_str(), 1);
  ServeProcess server(database, (dir / "livros").string());
  unsetenv(kTestHold);
  ASSERT_GT(server.Port(), 0);
  const json year = {{"from", "01/01/2020"}, {"to", "31/12/2020"}, {"terms", true}};
  auto started = Client(server).Post("/api/preview/start", year.dump(), "application/json");
  ASSERT_TRUE(started);
  ASSERT_EQ(started->status, 202) << started->body;

  // The first page comes while the preview's process still lays out the book.
  const json first =
      WaitFor(server, [](const json& s) { return s["pages"] > 0 || s["state"] != "running"; });
  ASSERT_EQ(first["state"], "running") << first;
  EXPECT_EQ(first["pages"], 1);
  const auto page1 = PageOf(server, 1);
  EXPECT_EQ(page1.first, 200);
  EXPECT_EQ(page1.second.substr(0, 8), kPng);
  const json meanwhile = Status(server);
  EXPECT_EQ(meanwhile["state"], "running") << meanwhile;
  EXPECT_EQ(meanwhile["pages"], 1);

  // A page asked for before it is laid out is waited for, and served once it is.
  auto page2 = std::async(std::launch::async, [&server] { return PageOf(server, 2); });
  std::ofstream(hold).put('\n');
  const auto second = page2.get();
  EXPECT_EQ(second.first, 200) << second.second;
  EXPECT_EQ(second.second.substr(0, 8), kPng);

  const json done = WaitFor(server, [](const json& s) { return s["state"] != "running"; });
  ASSERT_EQ(done["state"], "done") << done;
  EXPECT_EQ(done["pages"], cliPages);
  EXPECT_EQ(PageOf(server, cliPages).first, 200);
  EXPECT_EQ(PageOf(server, cliPages + 1).first, 404);
  EXPECT_EQ(server.Interrupt(kRunSeconds), 0);
  fs::remove_all(dir);
}

}  // namespace
