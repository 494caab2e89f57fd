// `print --sign` and `print --manifest`: the run signs its PDFs and writes its manifest before its
// outputs take their names; a refused certificate leaves no file; `verify --manifest` names the
// file that changed.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "../app/cli_runner.h"
#include "support/test_folder.h"
#include "test_pki.h"

namespace {

namespace fs = std::filesystem;

// Runs the command-line program and checks what a signed print with a manifest leaves on disk.
// SetUp gives each test a fresh folder with its own sample database, and Print builds the command
// line the tests share. The parameterised test prints, puts each book to pdfsig and to the
// program's own verify, reads the manifest, then damages the books and verifies again, so its
// steps depend on their order. The other test offers certificates that are refused and compares
// the earlier book and the database with their former state.
int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

struct RunCase {
  const char* name;
  const char* options;            // besides the range, the database, --sign and --manifest
  std::vector<const char*> pdfs;  // the signed books it writes, in the manifest's order
};

// GoogleTest finds this by argument-dependent lookup and shows the case's name instead of the
// bytes of the struct.
void PrintTo(const RunCase& c, std::ostream* out) {
  *out << c.name;
}

class PrintSigning : public ::testing::TestWithParam<RunCase> {
 protected:
  void SetUp() override {
    // Without the partner certificate no run can sign, so the test stops here and not later with a
    // less clear message.
    ASSERT_FALSE(pki().partner.empty());
    folder_ = livro_test::FreshTestFolder("livro-print-sign");
    ASSERT_EQ(RunCli("sample-db " + Db()).status, 0);
  }
  static const livro_test::TestPki& pki() { return livro_test::ProcessPki(); }
  std::string Db() const { return (folder_ / "sample.db").string(); }
  // Leaves out -o, so the caller must put the output path in options. The manifest path is fixed,
  // and the tests rely on that when they look for the file in folder_.
  std::string Print(const std::string& options, const std::string& certificate,
                    const std::string& passwordFile) const {
    return "print --db " + Db() + " --from 01/01/2020 --to 31/03/2020 -q --sign " + certificate +
           " --password-file " + passwordFile + " --manifest " +
           (folder_ / "livro.manifest.json").string() + " " + options;
  }
  fs::path folder_;
};

TEST_P(PrintSigning, SignsEachBookAndListsItInTheManifest) {
  const RunCase& c = GetParam();
  const std::string options = std::string(c.options) + " -o " + (folder_ / "livro.pdf").string();
  const CliResult run = RunCli(Print(options + " --update-numbering --yes", pki().partner.string(),
                                     pki().passwordFile.string()));
  ASSERT_EQ(run.status, 0) << run.err;
  for (const char* pdf : c.pdfs) {
    const std::string path = (folder_ / pdf).string();
    const std::string pdfsig = Shell("pdfsig " + path + " 2>/dev/null");
    // Exactly one: none would mean an unsigned or broken book, two that it was signed twice. The
    // next count shows that the signature covers the file to its end.
    EXPECT_EQ(Count(pdfsig, "Signature is Valid."), 1) << pdf << "\n" << pdfsig;
    EXPECT_EQ(Count(pdfsig, "Total document signed"), 1) << pdf << "\n" << pdfsig;
    EXPECT_EQ(RunCli("verify " + path).status, 0) << pdf;
  }
  // A leading dot marks a temporary; by the time the program ends, books and manifest must have
  // their final names.
  for (const fs::directory_entry& entry : fs::directory_iterator(folder_))
    EXPECT_NE(entry.path().filename().string()[0], '.') << "no temporary left behind";

  const std::string manifestPath = (folder_ / "livro.manifest.json").string();
  const nlohmann::json manifest = nlohmann::json::parse(ReadFile(manifestPath));
  ASSERT_EQ(manifest["outputs"].size(), c.pdfs.size()) << manifest.dump(2);
  // Order counts, since entry i is compared with pdfs[i]. A SHA-256 digest has 32 bytes, hence 64
  // hex digits.
  for (std::size_t i = 0; i < c.pdfs.size(); ++i) {
    EXPECT_EQ(manifest["outputs"][i]["file"], c.pdfs[i]);
    EXPECT_EQ(manifest["outputs"][i]["sha256"].get<std::string>().size(), 64u);
  }
  EXPECT_EQ(manifest["program"]["name"], "livro-icms");
  EXPECT_FALSE(manifest["module"]["version"].get<std::string>().empty());
  EXPECT_EQ(manifest["database"], Db());
  // The command line gave 01/01/2020; the manifest holds the ISO form.
  EXPECT_EQ(manifest["parameters"]["from"], "2020-01-01");
  EXPECT_FALSE(manifest["parameters"].contains("passwordFile"));
  // The database has its own key at the top level, so it must not be repeated among the
  // parameters.
  EXPECT_FALSE(manifest["parameters"].contains("database"));
  EXPECT_EQ(manifest["establishments"], 3);
  EXPECT_GT(manifest["pages"].get<int>(), 0);
  EXPECT_TRUE(manifest["numbering_stored"].get<bool>());
  EXPECT_FALSE(manifest["numbering"].empty());

  // Verifying before the damage shows that the later failure comes from the changes and not from
  // the manifest itself.
  const CliResult same = RunCli("verify --manifest " + manifestPath);
  EXPECT_EQ(same.status, 0) << same.out;
  EXPECT_EQ(Count(same.out, ": confere\n"), static_cast<int>(c.pdfs.size())) << same.out;

  // One byte of the first book changed, the last one gone: each named.
  const fs::path first = folder_ / c.pdfs.front();
  std::string bytes = ReadFile(first.string());
  // Flipping one bit keeps the size, so a comparison of file sizes would miss it.
  bytes[bytes.size() / 2] ^= 0x01;
  // The unnamed stream closes at the end of the statement, so the bytes are written out before the
  // next run reads them.
  std::ofstream(first, std::ios::binary) << bytes;
  // With a single book, first and last are the same file, and removing it would replace the
  // expected ALTERADO with a missing file.
  if (c.pdfs.size() > 1) fs::remove(folder_ / c.pdfs.back());
  const CliResult changed = RunCli("verify --manifest " + manifestPath);
  EXPECT_EQ(changed.status, 1) << changed.out;
  EXPECT_NE(changed.out.find(std::string(c.pdfs.front()) + ": ALTERADO\n"), std::string::npos)
      << changed.out;
  if (c.pdfs.size() > 1) {
    EXPECT_NE(changed.out.find(std::string(c.pdfs.back()) + ": NÃO ENCONTRADO\n"),
              std::string::npos)
        << changed.out;
  }
}

INSTANTIATE_TEST_SUITE_P(Runs, PrintSigning,
                         ::testing::Values(RunCase{"OneProcess", "--jobs 1", {"livro.pdf"}},
                                           RunCase{"WorkersJoined", "--jobs 2", {"livro.pdf"}},
                                           RunCase{"WorkersSplit",
                                                   "--jobs 2 --split",
                                                   {"livro-0001-0001.pdf", "livro-0001-0002.pdf",
                                                    "livro-0002-0001.pdf"}}),
                         [](const ::testing::TestParamInfo<RunCase>& param) {
                           return std::string(param.param.name);
                         });

// A certificate the run refuses ends it before anything is printed: the earlier book stays as it
// was, no manifest is written, no numbering is stored.
TEST_F(PrintSigning, ARefusedCertificateLeavesTheEarlierBook) {
  const fs::path book = folder_ / "livro.pdf";
  std::ofstream(book) << "o livro anterior";
  std::ofstream(folder_ / "errada.txt") << "nao-e-esta\n";
  struct Case {
    std::string certificate, passwordFile, message;
  };
  // Each case has one reason to be refused: a wrong password with the good certificate, or the
  // right password with a bad certificate.
  const std::vector<Case> cases = {
      {pki().partner.string(), (folder_ / "errada.txt").string(), "senha do certificado incorreta"},
      {pki().expired.string(), pki().passwordFile.string(), "o certificado está vencido"},
      {pki().noSigningUse.string(), pki().passwordFile.string(),
       "o certificado não serve para assinar"},
  };
  const std::string before = DumpDatabase(Db());
  for (const Case& c : cases) {
    // Asking for the numbering to be stored gives the comparison of database dumps its meaning: a
    // run that went too far would change the dump.
    const CliResult run = RunCli(
        Print("--update-numbering --yes -o " + book.string(), c.certificate, c.passwordFile));
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_EQ(ReadFile(book.string()), "o livro anterior");
    EXPECT_FALSE(fs::exists(folder_ / "livro.manifest.json"));
  }
  EXPECT_EQ(DumpDatabase(Db()), before) << "nothing stored";
  // Here the certificate is good and the clash lies in the options, so the exit code is 2 and not
  // the 1 of a refused certificate.
  const CliResult text = RunCli(Print("-o " + (folder_ / "livro.txt").string(),
                                      pki().partner.string(), pki().passwordFile.string()));
  EXPECT_EQ(text.status, 2) << text.err;
  EXPECT_NE(text.err.find("--sign: só o livro em PDF pode ser assinado"), std::string::npos);
}

}  // namespace
