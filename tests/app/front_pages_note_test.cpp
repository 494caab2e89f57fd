// The note that only the fronts of the sheets are numbered: once a run, also with workers, and
// not when the book says it is printed on both sides or numbers every page.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "cli_runner.h"
#include "host/db/database.h"
#include "support/test_folder.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kNota =
    "livro-icms: só a frente das folhas é numerada: imprima em frente e verso e marque "
    "FRENTEVERSO = '1' no controle do livro (CONTROLELIVRO), ou numere todas as páginas com "
    "TODASPAGINAS = '1'; impressas só de um lado, metade das páginas fica sem número de folha.\n";

int Count(const std::string& text, const std::string& part) {
  int n = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

struct NoteCase {
  const char* Name;
  const char* Setup;  // SQL run on the sample database before the print
  std::string Options;
  int Notes;
};

class FrontPagesNote : public ::testing::TestWithParam<NoteCase> {};

TEST_P(FrontPagesNote, IsGivenOnceARun) {
  const NoteCase& c = GetParam();
  const fs::path root = livro_test::FreshTestFolder("livro-frentes");
  const std::string db = (root / "livro.db").string();
  ASSERT_EQ(RunCli("sample-db '" + db + "'").status, 0);
  livro::Database::OpenFile(db).ExecScript(c.Setup);
  const CliResult r = RunCli("print --db '" + db + "' --from 01/01/2020 --to 31/03/2020 -o '" +
                             (root / "l.txt").string() + "' " + c.Options);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Count(r.err, kNota), c.Notes) << r.err;
  fs::remove_all(root);
}

// In the sample, establishment 3 has no numbering set up (the defaults number only the fronts,
// one-sided), establishment 2 prints on both sides and establishment 1 numbers every page.
INSTANTIATE_TEST_SUITE_P(
    Runs, FrontPagesNote,
    ::testing::Values(NoteCase{"DefaultsOfOneBook", "", "", 1},
                      NoteCase{"TwoBooksWithTheDefaults",
                               "delete from CONTROLELIVRO where CODIGOESTAB = 2", "", 1},
                      NoteCase{"Workers", "delete from CONTROLELIVRO where CODIGOESTAB = 2",
                               "--jobs 3", 1},
                      NoteCase{"EveryBookSaysHowItIsPrinted",
                               "insert into CONTROLELIVRO (CODIGOEMPRESA, CODIGOESTAB, TIPOLIVRO, "
                               "FRENTEVERSO) values (1, 3, 6, '1')",
                               "", 0},
                      NoteCase{"OnlyABookThatSaysIt", "", "--establishment 1:2", 0}),
    [](const ::testing::TestParamInfo<NoteCase>& p) { return std::string(p.param.Name); });

}  // namespace
