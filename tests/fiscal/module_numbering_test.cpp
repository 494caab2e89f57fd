// The module's print run with the real book control and terms sub-report: pages, terms and the
// stored numbering agree, in both passes and in a later run.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "support/case_name.h"
#include "support/report_harness.h"

namespace livro_test {
namespace {

/// "book/sheet" of every numbered page header of a pass.
std::string PageNumbers(const std::vector<TraceLine>& trace, int pass) {
  // Section 1 of the main report is the page header. Headers without a book number are left out,
  // so the text lists numbered pages in the order they were traced.
  std::string text;
  for (const TraceLine& line : OfSection(Select(trace, pass, "main"), 1)) {
    if (line.Param("pNumLivro").empty()) continue;
    const std::string livro = line.Param("pNumLivro").substr(std::string("Livro: ").size());
    const std::string folha = line.Param("pNumFolha").substr(std::string("Folha: ").size());
    // Going through an integer drops leading zeros, so the expected texts hold plain numbers.
    text += (text.empty() ? "" : " ") + std::to_string(std::stoi(livro)) + "/" +
            std::to_string(std::stoi(folha));
  }
  return text;
}

/// "kind:book/sheets" of every term of a pass.
std::string Terms(const std::vector<TraceLine>& trace, int pass) {
  // Section 2 of the terms report carries one term per line. Kind 2 is the closing term and kind 1
  // the opening one; the numbers are compared as the report received them, without conversion.
  std::string text;
  for (const TraceLine& line : OfSection(Select(trace, pass, "terms"), 2)) {
    text += (text.empty() ? "" : " ") + line.Param("pTermo") + ":" + line.Param("pNumeroLivro") +
            "/" + line.Param("pNumeroFolha");
  }
  return text;
}

// Each period ends on the day before the next month's first: for May, 1 June less one day is 31
// May. The last month can be 11 at most, because month + 1 is used within 2020.
void MonthlyPeriods(TestDatabase& db, int firstMonth, int lastMonth) {
  for (int month = firstMonth; month <= lastMonth; ++month) {
    db.AddPeriodo(1, 1, Dt(2020, month, 1), IncDay(Dt(2020, month + 1, 1), -1));
  }
}

// What the runs share. The book control, the options and the periods differ by test, so the caller
// adds them after this and before Run.
void Prepare(ReportHarness& h, TDateTime from, TDateTime to) {
  h.SetEstablishments({EstablishmentRow{}});
  h.SetRange(from, to);
  h.SetParam("pImprimirTermos", "1");
  h.SetParam("pAtualizarControleLivro", "1");
  h.UI.Answer(0);
  h.Db.AddEmpresa(1);
  h.Db.AddEstab(1, 1);
}

// The limit is three sheets a book, and months 1 and 7 begin a new one. May and June fill books 1
// and 2 and put one sheet in book 3; July then opens book 4 although book 3 has room.
TEST(ModuleNumbering, FullBooksAndBookMonthsGiveTheSameNumbersInPagesTermsAndStore) {
  ReportHarness h;
  Prepare(h, Dt(2020, 5, 1), Dt(2020, 8, 31));
  h.Db.AddControleLivro(1, 1, "1;7", 3);
  h.Db.AddOpcao(1, 1, Dt(2020, 1, 1), 1);
  MonthlyPeriods(h.Db, 5, 8);
  h.Run();

  const auto trace = h.Trace();
  // Books fill at sheet 3; July starts a book of its own.
  const std::string pages = "1/1 1/2 1/3 2/1 2/2 2/3 3/1 4/1 4/2 4/3 5/1 5/2 5/3 6/1";
  EXPECT_EQ(PageNumbers(trace, 2), pages);
  // The first pass must number like the drawing pass, since an opening term states its book's
  // sheet count before the pages of that book are drawn.
  EXPECT_EQ(PageNumbers(trace, 1), pages);
  // Every opening term of the drawing pass states what its book's closing term states.
  EXPECT_EQ(Terms(trace, 2),
            "1:1/4 2:1/4 1:2/4 2:2/4 1:3/2 2:3/2 1:4/4 2:4/4 1:5/4 2:5/4 1:6/2 2:6/2");
  for (const TraceLine& line : OfSection(Select(trace, 2, "terms"), 2)) {
    // The caption pads the book number to four digits, so book 1 reads "Livro nº 0001". The
    // subtraction needs a number of four digits at most.
    EXPECT_EQ(line.Param("pNumeroLivroTermo"),
              "Livro nº " + std::string(4 - line.Param("pNumeroLivro").size(), '0') +
                  line.Param("pNumeroLivro"));
  }

  auto stored = ExecutarSQL(
      "select DATAINICIAL, NUMLIVROINICIAL, FOLHAINICIAL, NUMLIVRO, FOLHAFINAL, COMTERMOS from "
      "CONTROLELIVROPERIODO order by DATAINICIAL",
      {});
  std::vector<std::string> rows;
  for (stored->First(); !stored->Eof(); stored->Next()) {
    std::string row;
    for (int i = 0; i < stored->FieldCount(); ++i) {
      row += (i ? "|" : "") + stored->Fields(i).AsString();
    }
    rows.push_back(row);
  }
  // Each row holds the first and last book and sheet of its month. May runs from 1/1 to 2/1 and
  // June goes on at 2/2; June ends at 3/1, and July starts at 4/1 because it opens a book.
  EXPECT_EQ(rows, (std::vector<std::string>{"01/05/2020|1|1|2|1|1", "01/06/2020|2|2|3|1|1",
                                            "01/07/2020|4|1|5|1|1", "01/08/2020|5|2|6|1|1"}));
}

TEST(ModuleNumbering, ALaterRunReprintsStoredPeriodsAndContinuesAfterThem) {
  // The first run lives in a lambda so that its harness is gone before the second one is built;
  // just the page text leaves it.
  const std::string firstRun = [] {
    ReportHarness h;
    Prepare(h, Dt(2020, 5, 1), Dt(2020, 6, 30));
    h.Db.AddControleLivro(1, 1, "1;7", 3);
    h.Db.AddOpcao(1, 1, Dt(2020, 1, 1), 1);
    MonthlyPeriods(h.Db, 5, 6);
    h.Run();
    return PageNumbers(h.Trace(), 2);
  }();
  EXPECT_EQ(firstRun, "1/1 1/2 1/3 2/1 2/2 2/3 3/1");

  ReportHarness h;
  Prepare(h, Dt(2020, 5, 1), Dt(2020, 8, 31));
  h.Db.AddControleLivro(1, 1, "1;7", 3);
  h.Db.AddOpcao(1, 1, Dt(2020, 1, 1), 1);
  MonthlyPeriods(h.Db, 5, 8);
  // May and June are stored by hand with the numbers a run gives them: 1/1 to 2/1 and 2/2 to 3/1.
  // The run below must reprint them so and number July from there.
  h.Db.Exec(
      "insert into CONTROLELIVROPERIODO (CODIGOEMPRESA, CODIGOESTAB, TIPOLIVRO, DATAINICIAL, "
      "DATAFINAL, NUMLIVROINICIAL, FOLHAINICIAL, NUMLIVRO, FOLHAFINAL, COMTERMOS) values "
      "(1, 1, 6, '2020-05-01', '2020-05-31', 1, 1, 2, 1, '1'),"
      "(1, 1, 6, '2020-06-01', '2020-06-30', 2, 2, 3, 1, '1');");
  h.Run();
  EXPECT_EQ(PageNumbers(h.Trace(), 2), "1/1 1/2 1/3 2/1 2/2 2/3 3/1 4/1 4/2 4/3 5/1 5/2 5/3 6/1");
  // Two stored rows plus July and August. A higher count would mean that a reprinted month was
  // stored again.
  EXPECT_EQ(h.Db.CountOf("select count(*) from CONTROLELIVROPERIODO"), 4);
  EXPECT_EQ(h.Db.CountOf("select count(*) from CONTROLELIVROPERIODO where "
                         "DATAINICIAL = '2020-05-01' and NUMLIVRO = 2 and FOLHAFINAL = 1"),
            1);
}

/// Every term of the drawing pass agrees with the pages around it: a closing term states the book
/// of the page before it and that page's sheet plus one; an opening term states the book of the
/// page after it. Returns the "book/sheet" of the numbered pages.
std::string CheckTermsAgreeWithPages(const std::vector<TraceLine>& trace) {
  struct Numbered {
    int Livro = 0, Folha = 0;
  };
  // Pages and terms are taken in one sequence, because each term is judged by the numbered page
  // before or after it.
  std::vector<TraceLine> lines = Select(trace, 2, "");
  // Without any terms the checks on them in the loop would pass for nothing.
  EXPECT_FALSE(Select(trace, 2, "terms").empty());
  std::optional<Numbered> last;
  std::vector<std::string> pendingOpenings;  // book numbers of opening terms not yet followed
  for (const TraceLine& line : lines) {
    if (line.Report == "terms" && line.Section == 2) {
      if (line.Param("pTermo") == "2") {
        EXPECT_TRUE(last.has_value());
        // EXPECT_TRUE does not stop the function, so the value is tested again before it is read.
        if (last) {
          EXPECT_EQ(line.Param("pNumeroLivro"), std::to_string(last->Livro));
          // The stated count is the last sheet plus one: a book whose last page is sheet 3 closes
          // with 4.
          EXPECT_EQ(line.Param("pNumeroFolha"), std::to_string(last->Folha + 1));
        }
      } else {
        // An opening term can be checked only when the next numbered page arrives, so its book
        // number waits here.
        pendingOpenings.push_back(line.Param("pNumeroLivro"));
      }
    } else if (line.Report == "main" && line.Section == 1 && !line.Param("pNumLivro").empty()) {
      Numbered page{
          std::stoi(line.Param("pNumLivro").substr(7)),
          std::stoi(line.Param("pNumFolha").substr(line.Param("pNumFolha").find(": ") + 2))};
      // A change of book needs exactly one opening term since the previous page.
      if (last && page.Livro != last->Livro) {
        EXPECT_EQ(pendingOpenings.size(), 1u) << "book " << page.Livro << " begins without terms";
      }
      // The reverse: an opening term between two pages must bring the next book, at sheet 1. The
      // first page has no predecessor and is left out of both checks.
      if (last && !pendingOpenings.empty()) {
        EXPECT_EQ(page.Livro, last->Livro + 1) << "terms without a new book";
        EXPECT_EQ(page.Folha, 1);
      }
      for (const std::string& opening : pendingOpenings) {
        EXPECT_EQ(opening, std::to_string(page.Livro))
            << "opening term before sheet " << page.Folha;
      }
      // Cleared at each numbered page, so that an opening term is matched with the first page
      // after it and no later one.
      pendingOpenings.clear();
      last = page;
    }
  }
  return PageNumbers(trace, 2);
}

struct AgreementCase {
  const char* Name;
  // The months that begin a new book, separated by semicolons; empty when books end only by being
  // full.
  const char* IncLivroMes;
  // The last sheet of a full book. The cases with 500 never reach it.
  int FolhaFinal;
  bool TodasPaginas;
  bool FrenteVerso;
  int SkippedMonth;  // a month under another regime (0: none)
  const char* Pages;
};

class TermsAgreeWithPages : public ::testing::TestWithParam<AgreementCase> {};

TEST_P(TermsAgreeWithPages, InTheDrawingPass) {
  const AgreementCase& c = GetParam();
  ReportHarness h;
  Prepare(h, Dt(2020, 5, 1), Dt(2020, 8, 31));
  h.Db.AddControleLivro(1, 1, c.IncLivroMes, c.FolhaFinal, c.TodasPaginas, c.FrenteVerso);
  h.Db.AddOpcao(1, 1, Dt(2020, 1, 1), 1);
  if (c.SkippedMonth != 0) {
    // An option holds from its date until the next one, so the regime must be set back from the
    // following month. The skipped month can therefore be 11 at most.
    h.Db.AddOpcao(1, 1, Dt(2020, c.SkippedMonth, 1), 2);
    h.Db.AddOpcao(1, 1, Dt(2020, c.SkippedMonth + 1, 1), 1);
  }
  MonthlyPeriods(h.Db, 5, 8);
  h.Run();
  EXPECT_EQ(CheckTermsAgreeWithPages(h.Trace()), c.Pages);
  // The check of the terms reads the drawing pass alone; the first pass is compared by its page
  // numbers.
  EXPECT_EQ(PageNumbers(h.Trace(), 1), c.Pages);
}

// With June skipped, July stays in book 1; with July itself skipped, its new book begins in
// August. In the last case August opens book 4 although book 3 holds two of its five sheets.
INSTANTIATE_TEST_SUITE_P(
    Books, TermsAgreeWithPages,
    ::testing::Values(
        AgreementCase{"SkippedBeforeABookMonth", "7", 500, false, false, 6,
                      "1/1 1/2 1/3 1/4 1/5 1/6 1/7 1/8 1/9"},
        AgreementCase{"SkippedBookMonth", "1;7", 500, false, false, 7,
                      "1/1 1/2 1/3 1/4 1/5 1/6 2/1 2/2 2/3"},
        AgreementCase{
            "FullBooksEveryPage", "", 4, true, false, 0,
            "1/1 1/2 1/3 1/4 2/1 2/2 2/3 2/4 3/1 3/2 3/3 3/4 4/1 4/2 4/3 4/4 5/1 5/2 5/3 5/4 "
            "6/1 6/2 6/3 6/4"},
        AgreementCase{"BothSidesAndBookMonth", "8", 5, false, true, 0,
                      "1/1 1/2 1/3 1/4 1/5 2/1 2/2 2/3 2/4 2/5 3/1 3/2 4/1 4/2 4/3"}),
    CaseName());

}  // namespace
}  // namespace livro_test
