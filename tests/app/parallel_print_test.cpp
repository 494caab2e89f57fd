// A run in worker processes (--jobs 4) against the same run in one process (--jobs 1): the same
// pages, trace, messages and stored numbering, with and without --split, terms and the store.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <regex>
#include <string>

#include "cli_runner.h"
#include "host/db/database.h"
#include "support/test_folder.h"

namespace fs = std::filesystem;

namespace {

struct ParallelCase {
  const char* name;
  const char* output;  // file name of -o
  std::string options;
};

// What a run left in its folder: each file by name, as text that compares what matters.
using Outputs = std::map<std::string, std::string>;

std::string Quote(const fs::path& p) {
  return "'" + p.string() + "'";
}

// A PDF as its pages' text (page by page: pdftotext ends each with a form feed), page count,
// metadata, outline (titles, levels and target pages) and page labels.
std::string DescribePdf(const fs::path& pdf) {
  const std::string q = Quote(pdf);
  return Shell("pdfinfo " + q + " | grep -E '^(Pages|Title|Author|Subject|Creator|PDF version):'") +
         Shell("pdftotext -layout " + q + " -") +
         Shell("qpdf --json --json-key=outlines --json-key=pagelabels " + q +
               " | grep -v -E '\"(object|dest)\"|[0-9]+ 0 R'");
}

Outputs Collect(const fs::path& dir) {
  Outputs outputs;
  for (const auto& entry : fs::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    if (name == "livro.db" || livro_test::IsWalCompanion(name)) continue;
    outputs[name] = entry.path().extension() == ".pdf" ? DescribePdf(entry.path())
                                                       : ReadFile(entry.path().string());
  }
  return outputs;
}

// Two folders with copies of one database: one run in each.
class ParallelPrint : public ::testing::TestWithParam<ParallelCase> {
 protected:
  void SetUp() override {
    root_ = livro_test::FreshTestFolder("livro-jobs");
    fs::create_directories(root_ / "one");
    fs::create_directories(root_ / "four");
    const std::string db = (root_ / "one" / "livro.db").string();
    ASSERT_EQ(RunCli("sample-db " + db).status, 0);
    // Two books without their numbering set up: the run adds it and says so, in list order.
    {
      // Closed before the copy: in WAL mode the change is in the database file only then.
      livro::Database handle = livro::Database::OpenFile(db);
      handle.ExecScript("delete from CONTROLELIVRO where CODIGOESTAB in (2, 4)");
    }
    fs::copy_file(db, root_ / "four" / "livro.db");
  }
  void TearDown() override { fs::remove_all(root_); }

  // Runs the print in `folder` with --jobs `jobs`; the messages with the folder named "F".
  CliResult Run(const std::string& folder, int jobs, const ParallelCase& c) {
    const fs::path dir = root_ / folder;
    CliResult r =
        RunCli("print --db " + Quote(dir / "livro.db") +
               " --from 01/01/2020 --to 31/03/2020 --trace " + Quote(dir / "t.jsonl") + " -o " +
               Quote(dir / c.output) + " --jobs " + std::to_string(jobs) + " " + c.options);
    for (auto at = r.err.find(dir.string()); at != std::string::npos;
         at = r.err.find(dir.string())) {
      r.err.replace(at, dir.string().size(), "F");
    }
    // The leak checker's note of each process of a sanitized build.
    static const std::regex kLeakNote("-{10,}\nSuppressions used:\n[\\s\\S]*?-{10,}\n\n?");
    r.err = std::regex_replace(r.err, kLeakNote, "");
    return r;
  }

  fs::path root_;
};

TEST_P(ParallelPrint, GivesWhatOneProcessGives) {
  const ParallelCase& c = GetParam();
  const CliResult one = Run("one", 1, c);
  const CliResult four = Run("four", 4, c);
  ASSERT_EQ(one.status, 0) << one.err;
  EXPECT_EQ(four.status, one.status) << four.err;
  EXPECT_EQ(four.err, one.err);
  const Outputs a = Collect(root_ / "one");
  const Outputs b = Collect(root_ / "four");
  ASSERT_GT(a.size(), 1u);
  ASSERT_EQ(a.size(), b.size());
  for (const auto& [name, text] : a) {
    ASSERT_EQ(b.count(name), 1u) << name << " is missing";
    EXPECT_TRUE(b.at(name) == text) << name << " differs";
  }
  EXPECT_TRUE(DumpDatabase((root_ / "one" / "livro.db").string()) ==
              DumpDatabase((root_ / "four" / "livro.db").string()))
      << "the stored numbering differs";
}

const std::string kStore = " --update-numbering --yes";

// One establishment's data fails its worker: the run fails as one process does, with its
// message, no file left (no output, trace or part) and nothing stored.
TEST_F(ParallelPrint, AFailingWorkerFailsTheRunLeavingNothing) {
  const ParallelCase c{"Failing", "l.pdf", "--no-check --terms" + kStore};
  for (const char* folder : {"one", "four"}) {
    livro::Database::OpenFile((root_ / folder / "livro.db").string())
        .ExecScript("update APURACAOICMS set VALOR = '12,5' where CODIGOESTAB = 2");
  }
  const std::string before = DumpDatabase((root_ / "four" / "livro.db").string());
  const CliResult one = Run("one", 1, c);
  const CliResult four = Run("four", 4, c);
  EXPECT_EQ(one.status, 1) << one.err;
  EXPECT_EQ(four.status, 1) << four.err;
  EXPECT_NE(four.err.find("tabela APURACAOICMS, coluna VALOR"), std::string::npos) << four.err;
  EXPECT_NE(four.err.find(one.err.substr(one.err.rfind("livro-icms: "))), std::string::npos)
      << four.err << "\n---\n"
      << one.err;
  EXPECT_EQ(Collect(root_ / "four"), Outputs{});
  EXPECT_TRUE(DumpDatabase((root_ / "four" / "livro.db").string()) == before)
      << "the database changed";
}

INSTANTIATE_TEST_SUITE_P(
    Outputs, ParallelPrint,
    ::testing::Values(ParallelCase{"Text", "l.txt", ""},
                      ParallelCase{"TextTermsStore", "l.txt", "--terms" + kStore},
                      ParallelCase{"TextSplitTermsStore", "l.txt", "--split --terms" + kStore},
                      ParallelCase{"TextSplitStore", "l.txt", "--split" + kStore},
                      ParallelCase{"PdfTerms", "l.pdf", "--terms"},
                      ParallelCase{"PdfStore", "l.pdf", kStore},
                      ParallelCase{"PdfSplitTermsStore", "l.pdf", "--split --terms" + kStore},
                      ParallelCase{"PngTermsStore", "l.png", "--terms" + kStore},
                      ParallelCase{"PngSplit", "l.png", "--split"}),
    [](const ::testing::TestParamInfo<ParallelCase>& p) { return std::string(p.param.name); });

}  // namespace
