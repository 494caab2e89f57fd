// `print --auth-space`: the opening term leaves the top of its page free for the authentication of
// the book (label and stamp) and still fits its page; a band the term cannot fit below is refused.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "cli_runner.h"
#include "support/test_folder.h"

namespace fs = std::filesystem;
using json = nlohmann::json;

namespace {

constexpr double kMmPerPoint = 25.4 / 72;
constexpr double kMmPerTextLine = 25.4 / 6;
// Every section the term prints: both signatures and the end of the financial year.
constexpr const char* kFullTerm =
    "print --quiet --from 01/01/2020 --to 31/03/2020 --terms --partner-signs --accountant-signs "
    "--accountant-code 1 --fiscal-year-end 31/12/2020";

class AuthSpaceRun : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = livro_test::FreshTestFolder("livro-auth-space"); }
  void TearDown() override { fs::remove_all(dir_); }
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }

  std::vector<json> Pages() const {
    std::vector<json> pages;
    std::istringstream in(ReadFile(Path("pages.jsonl")));
    for (std::string line; std::getline(in, line);) pages.push_back(json::parse(line));
    return pages;
  }

  fs::path dir_;
};

/// Millimetres from the top of the page to the first text, and from the last text's foot to
/// the bottom of the page.
struct Extent {
  double top = 1e9;
  double bottom = 1e9;
};

bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

Extent TextExtent(const json& page) {
  Extent e;
  const bool text = page["mode"] == "text";
  const double height = page["height"].get<double>();
  for (const json& t : page["texts"]) {
    if (text) {
      const double line = t["line"].get<double>();
      e.top = std::min(e.top, line * kMmPerTextLine);
      e.bottom = std::min(e.bottom, (height - line - 1) * kMmPerTextLine);
    } else {
      const double y = t["y"].get<double>();
      e.top = std::min(e.top, y * kMmPerPoint);
      e.bottom = std::min(e.bottom, (height - y - t["size"].get<double>()) * kMmPerPoint);
    }
  }
  return e;
}

TEST_F(AuthSpaceRun, TheOpeningTermLeavesTheBandFreeAndFitsItsPage) {
  struct Case {
    const char* output;
    const char* option;  // "": the default
    double band;         // millimetres
  };
  const Case cases[] = {
      {"livro.pdf", " --auth-space 0", 0},
      {"livro.pdf", "", 70},
      {"livro.pdf", " --auth-space 72", 72},
      {"livro.txt", " --auth-space 0", 0},
      {"livro.txt", "", 70},
      {"livro.txt", " --auth-space 110", 110},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.output) + c.option);
    const CliResult r = RunCli(std::string(kFullTerm) + c.option + " -o " + Path(c.output) +
                               " --dump-pages " + Path("pages.jsonl"));
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<json> pages = Pages();
    ASSERT_GE(pages.size(), 3u);
    int openings = 0, closings = 0;
    for (std::size_t i = 0; i + 1 < pages.size(); ++i) {
      const std::string label = pages[i]["label"];
      const Extent extent = TextExtent(pages[i]);
      if (EndsWith(label, "Termo de abertura")) {
        ++openings;
        SCOPED_TRACE(label);
        // The dump gives places to a thousandth of a point.
        EXPECT_GE(extent.top + 0.001, c.band);
        EXPECT_GT(extent.bottom, 0.0) << "the term runs past its page";
        // The term is on one page: the book's first sheet follows it (after the blank back of
        // the term's sheet when both sides are printed).
        std::size_t next = i + 1;
        while (next + 1 < pages.size() && pages[next]["label"] == "") ++next;
        EXPECT_TRUE(EndsWith(pages[next]["label"], "Folha 1")) << pages[next]["label"];
      } else if (EndsWith(label, "Termo de encerramento")) {
        ++closings;
        EXPECT_LT(extent.top, 20.0) << "the closing term keeps the top of its page";
      }
    }
    EXPECT_GT(openings, 1);
    EXPECT_EQ(closings, openings);
  }
}

TEST_F(AuthSpaceRun, ABandTheTermCannotFitBelowIsRefused) {
  struct Case {
    const char* args;
    int status;
    const char* message;
  };
  const Case cases[] = {
      {" --auth-space 120 -o livro.pdf", 1,
       "O termo de abertura não cabe na página com o espaço de 120 mm para a autenticação no alto "
       "da página: cabem até "},
      {" --auth-space 190 -o livro.txt", 1, "O termo de abertura não cabe na página com o espaço "},
      {" --auth-space 201 -o livro.pdf", 2,
       "--auth-space: '201' deve ser um número inteiro de 0 a "
       "200"},
      {" --auth-space -5 -o livro.pdf", 2, "--auth-space"},
      {" --auth-space 7cm -o livro.pdf", 2, "deve ser um número inteiro de 0 a 200"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    const std::string args = std::string(c.args);
    const std::string output = args.substr(args.rfind(' ') + 1);
    const CliResult r =
        RunCli(std::string(kFullTerm) + args.substr(0, args.rfind(' ') + 1) + Path(output));
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(Path(output))) << "a refused run left its book";
  }
}

}  // namespace
