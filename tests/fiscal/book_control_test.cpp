// Book control: settings, the numbering rules and the store of the numbering, on SQLite.
#include "host/fiscal/book_control.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <utility>
#include <vector>

#include "books_fixture.h"
#include "host/base/exception.h"
#include "host/fiscal/book_control_store.h"
#include "host/fiscal/book_numbering.h"
#include "support/controle_livro_row.h"

using books_test::BookDatabase;
using books_test::D;
using books_test::EndOfMonth;
using livro_test::ControleLivro;

namespace {

// Asks the book control for the book and sheet of one page after another and compares the run with
// what the database already holds. A test fills a BookDatabase, creates a control, picks company,
// establishment and dates with SetScope, and takes its sheets with PegarLivroFolha. The control
// keeps the numbers in memory for each scope until InserirPeriodoBanco stores them together.
// Periods already stored get their stored sheets back, and a run that no longer matches them is
// stopped with the table unchanged. The database has to exist before the control, because creating
// one without it raises.
constexpr int kTipoLivro = 6;

/// Pages asked for one period: the period's end date and how many numbered pages it prints.
struct PeriodPages {
  // Usually the last day of the period, but a day inside it is accepted too: 10 February counts as
  // February.
  TDateTime Date;
  int Pages;
};

/// Monthly ICMS assessment periods of 2020 and 2021 for an establishment.
std::string MonthlyPeriods(int empresa, int estab) {
  // The result is 24 insert statements, one a month, for one establishment. An establishment
  // without such rows falls back to calendar months.
  std::string sql;
  for (int year : {2020, 2021}) {
    for (int month = 1; month <= 12; ++month) {
      sql += "insert into PERIODOAPURADOFIS values (" + std::to_string(empresa) + ", " +
             std::to_string(estab) + ", 1, '" + DateToISO(D(year, month, 1)) + "', '" +
             DateToISO(EndOfMonth(year, month)) + "');\n";
    }
  }
  return sql;
}

// A scope must be set before numbers are asked for. The same control can move between
// establishments and come back, and it then goes on where that scope stood. The book type is the 6
// that the inserted rows carry.
void SetScope(TkDMControleLivro& control, int empresa, int estab, TDateTime from, TDateTime to) {
  control.SetCodigoEmpresa(empresa);
  control.SetCodigoEstab(estab);
  control.SetDataInicial(from);
  control.SetDataFinal(to);
  control.SetTipoLivro(kTipoLivro);
}

// Pages are asked for in print order, period after period, since each number depends on those
// before it. If the control raises, the sheets collected so far are lost with the exception, so
// tests that need them run the loop themselves.
std::vector<livro::LivroFolha> Number(TkDMControleLivro& control,
                                      const std::vector<PeriodPages>& periods) {
  std::vector<livro::LivroFolha> sheets;
  // Both are written by each call and not read by it, so their starting values do not matter.
  int livro = 0, folha = 0;
  for (const PeriodPages& period : periods) {
    for (int page = 0; page < period.Pages; ++page) {
      control.PegarLivroFolha(livro, folha, period.Date);
      sheets.push_back({livro, folha});
    }
  }
  return sheets;
}

std::string Text(const std::vector<livro::LivroFolha>& sheets) {
  std::string text;
  for (const livro::LivroFolha& s : sheets) {
    // Book and sheet are written as in "3/20", with a space between sheets, so a whole run
    // compares as one string.
    text += (text.empty() ? "" : " ") + std::to_string(s.Livro) + "/" + std::to_string(s.Folha);
  }
  return text;
}

class BookControlTest : public ::testing::Test {
 protected:
  // Only establishments 1 and 2 get assessment periods. Tests that use 3 or 9 depend on their
  // having none.
  void SetUp() override { db.Exec(MonthlyPeriods(1, 1) + MonthlyPeriods(1, 2)); }
  // googletest builds a new fixture for each test, so every test starts with its own database.
  // Controls are locals of the test body and are gone before it is.
  BookDatabase db;
};

TEST_F(BookControlTest, WithoutImplantationTheDefaultsHold) {
  auto control = CriarControleLivro();
  SetScope(*control, 1, 1, D(2020, 1, 1), D(2020, 12, 31));
  EXPECT_FALSE(control->GetExisteNumeracaoLivro());
  EXPECT_EQ(control->TextoFolha(), "Folha");
  EXPECT_EQ(control->FolhaFinalLivro(), 500);
  EXPECT_FALSE(control->GetImpressaoTodasPaginas());
  EXPECT_FALSE(control->GetFrenteVerso());
  // February goes on at sheet 3: a new period does not start a new book or a new count by itself.
  EXPECT_EQ(Text(Number(*control, {{EndOfMonth(2020, 1), 2}, {EndOfMonth(2020, 2), 1}})),
            "1/1 1/2 1/3");
}

TEST_F(BookControlTest, SettingsComeFromTheImplantationRow) {
  // Establishment 1 gets every setting and establishment 2 only one, so a value carried over from
  // the first scope would show up in the second.
  db.Exec(ControleLivro()
              .IncLivroMes("1;7")
              .FolhaFinal(40)
              .TextoFolha("Página")
              .TodasPaginas()
              .FrenteVerso()
              .Inicio(3, 20)
              .Sql() +
          ControleLivro(1, 2).FrenteVerso().Sql());
  auto control = CriarControleLivro();
  SetScope(*control, 1, 1, D(2020, 1, 1), D(2020, 12, 31));
  EXPECT_TRUE(control->GetExisteNumeracaoLivro());
  EXPECT_EQ(control->TextoFolha(), "Página");
  EXPECT_EQ(control->FolhaFinalLivro(), 40);
  EXPECT_TRUE(control->GetImpressaoTodasPaginas());
  EXPECT_TRUE(control->GetFrenteVerso());
  EXPECT_EQ(Text(Number(*control, {{EndOfMonth(2020, 1), 1}})), "3/20");

  // Changing the scope on the same control has to read the settings again: the every-page setting
  // of establishment 1 must not remain here.
  SetScope(*control, 1, 2, D(2020, 1, 1), D(2020, 12, 31));
  EXPECT_TRUE(control->GetExisteNumeracaoLivro());
  EXPECT_FALSE(control->GetImpressaoTodasPaginas());
  EXPECT_TRUE(control->GetFrenteVerso());

  // Establishment 3 has no row, so the control must report that no numbering exists even though
  // the two scopes before it had one.
  SetScope(*control, 1, 3, D(2020, 1, 1), D(2020, 12, 31));
  EXPECT_FALSE(control->GetExisteNumeracaoLivro());
}

struct NumberingCase {
  const char* Name;
  std::string Setup;  // CONTROLELIVRO and CONTROLELIVROPERIODO rows of establishment 1/1
  // Stored periods before this date are what the run continues from. With sheets 4 to 6 stored for
  // February, a run from 1 March begins at 7.
  TDateTime From;     // first date of the run
  // A period may be left out, and the gap matters. With July listed, printing May and then July
  // stays in book 1, while with months 1 and 7 listed, June followed by August moves to book 2.
  std::vector<PeriodPages> Periods;
  const char* Expected;
  // The default lets most cases leave it out. Quarterly cases turn it off because the monthly rows
  // would otherwise stand beside their own.
  bool Monthly = true;  // monthly assessment periods of 2020 and 2021 (else Setup gives them)
};

// CONTROLELIVROPERIODO columns: company, establishment, type, first date, last date, NUMLIVRO
// (book of the last page), NUMLIVROINICIAL (book of the first page), FOLHAINICIAL, FOLHAFINAL,
// COMTERMOS.
const NumberingCase kNumberingCases[] = {
    {"no stored period: first book and sheet of the implantation",
     ControleLivro().Inicio(2, 7).Sql(),
     D(2020, 3, 1),
     {{EndOfMonth(2020, 3), 2}},
     "2/7 2/8"},
    {"continues after the last period stored before the run",
     "insert into CONTROLELIVROPERIODO values (1, 1, 6, '2020-01-01', '2020-01-31', 1, null, 1, 3, "
     "'0');"
     "insert into CONTROLELIVROPERIODO values (1, 1, 6, '2020-02-01', '2020-02-29', 1, null, 4, 6, "
     "'0');",
     D(2020, 3, 1),
     {{EndOfMonth(2020, 3), 2}, {EndOfMonth(2020, 4), 1}},
     "1/7 1/8 1/9"},
    {"continues in the book the stored period ended in",
     ControleLivro().Sql() + "insert into CONTROLELIVROPERIODO values (1, 1, 6, '2020-02-01', "
                             "'2020-02-29', 2, 1, 499, 2, "
                             "'1');",
     D(2020, 3, 1),
     {{EndOfMonth(2020, 3), 1}},
     "2/3"},
    {"continues after a stored period inside the range that is not printed",
     "insert into CONTROLELIVROPERIODO values (1, 1, 6, '2020-02-01', '2020-02-29', 1, null, 5, 8, "
     "'0');",
     D(2020, 1, 1),
     {{EndOfMonth(2020, 3), 1}},
     "1/9"},
    {"a full book continues as the next book at sheet 1, also inside a period",
     ControleLivro().FolhaFinal(3).Sql(),
     D(2020, 1, 1),
     {{EndOfMonth(2020, 1), 2}, {EndOfMonth(2020, 2), 3}, {EndOfMonth(2020, 3), 1}},
     "1/1 1/2 1/3 2/1 2/2 2/3"},
    {"a stored period that filled its book continues as the next book",
     ControleLivro().FolhaFinal(3).Sql() + "insert into CONTROLELIVROPERIODO values (1, 1, 6, "
                                           "'2020-02-01', '2020-02-29', 1, null, 1, 3, "
                                           "'0');",
     D(2020, 3, 1),
     {{EndOfMonth(2020, 3), 1}},
     "2/1"},
    {"a FOLHAFINAL of 0 never fills a book",
     ControleLivro().FolhaFinal(0).Sql(),
     D(2020, 1, 1),
     {{EndOfMonth(2020, 1), 3}},
     "1/1 1/2 1/3"},
    {"a listed month starts the next book; the months after it stay in it",
     ControleLivro().IncLivroMes("1;7").Sql(),
     D(2020, 6, 1),
     {{EndOfMonth(2020, 6), 2}, {EndOfMonth(2020, 7), 1}, {EndOfMonth(2020, 8), 1}},
     "1/1 1/2 2/1 2/2"},
    {"January of the next year starts the next book",
     ControleLivro().IncLivroMes("1;7").Sql(),
     D(2020, 11, 1),
     {{EndOfMonth(2020, 11), 1}, {EndOfMonth(2020, 12), 1}, {EndOfMonth(2021, 1), 2}},
     "1/1 1/2 2/1 2/2"},
    {"a single listed month breaks once a year",
     ControleLivro().IncLivroMes("7").Sql(),
     D(2020, 12, 1),
     {{EndOfMonth(2020, 12), 1},
      {EndOfMonth(2021, 1), 1},
      {EndOfMonth(2021, 6), 1},
      {EndOfMonth(2021, 7), 1}},
     "1/1 1/2 1/3 2/1"},
    {"a month written with a leading zero never breaks",
     ControleLivro().IncLivroMes("07").Sql(),
     D(2020, 6, 1),
     {{EndOfMonth(2020, 6), 1}, {EndOfMonth(2020, 7), 1}},
     "1/1 1/2"},
    {"a run that begins in a listed month starts the book after the stored one",
     ControleLivro().IncLivroMes("1;7").Sql() + "insert into CONTROLELIVROPERIODO values (1, 1, 6, "
                                                "'2020-06-01', '2020-06-30', 1, null, 1, 4, "
                                                "'1');",
     D(2020, 7, 1),
     {{EndOfMonth(2020, 7), 1}},
     "2/1"},
    {"a run that begins after a listed month continues the stored book",
     ControleLivro().IncLivroMes("1;7").Sql() + "insert into CONTROLELIVROPERIODO values (1, 1, 6, "
                                                "'2020-07-01', '2020-07-31', 2, null, 1, 4, "
                                                "'1');",
     D(2020, 8, 1),
     {{EndOfMonth(2020, 8), 1}},
     "2/5"},
    {"a reprint of stored periods gets their stored numbers, new periods follow",
     "insert into CONTROLELIVROPERIODO values (1, 1, 6, '2020-01-01', '2020-01-31', 2, null, 5, 7, "
     "'0');"
     "insert into CONTROLELIVROPERIODO values (1, 1, 6, '2020-02-01', '2020-02-29', 2, null, 8, 9, "
     "'0');",
     D(2020, 1, 1),
     {{EndOfMonth(2020, 1), 3}, {EndOfMonth(2020, 2), 2}, {EndOfMonth(2020, 3), 1}},
     "2/5 2/6 2/7 2/8 2/9 2/10"},
    {"a reprint of a period that crossed a full book starts in its first book",
     ControleLivro().FolhaFinal(3).Sql() + "insert into CONTROLELIVROPERIODO values (1, 1, 6, "
                                           "'2020-01-01', '2020-01-31', 2, 1, 3, 1, "
                                           "'0');",
     D(2020, 1, 1),
     {{EndOfMonth(2020, 1), 2}, {EndOfMonth(2020, 2), 1}},
     "1/3 2/1 2/2"},
    {"a period not printed before a listed month decides the break: the book goes on",
     ControleLivro().IncLivroMes("7").Sql(),
     D(2020, 5, 1),
     {{EndOfMonth(2020, 5), 1}, {EndOfMonth(2020, 7), 1}},
     "1/1 1/2"},
    {"a listed month that is not printed still starts the next book",
     ControleLivro().IncLivroMes("1;7").Sql(),
     D(2020, 6, 1),
     {{EndOfMonth(2020, 6), 1}, {EndOfMonth(2020, 8), 1}},
     "1/1 2/1"},
    {"quarterly periods break before a period that ends in a listed month",
     ControleLivro().IncLivroMes("1;7;9").Sql() +
         "insert into PERIODOAPURADOFIS values (1, 1, 1, '2020-01-01', '2020-03-31'),"
         "(1, 1, 1, '2020-04-01', '2020-06-30'), (1, 1, 1, '2020-07-01', '2020-09-30'),"
         "(1, 1, 1, '2020-10-01', '2020-12-31'), (1, 1, 1, '2021-01-01', '2021-03-31');",
     D(2020, 1, 1),
     {{D(2020, 3, 31), 1},
      {D(2020, 6, 30), 1},
      {D(2020, 9, 30), 1},
      {D(2020, 12, 31), 1},
      {D(2021, 3, 31), 1}},
     "1/1 1/2 2/1 2/2 2/3",
     false},
    {"without assessment periods the calendar's book-month segments decide",
     ControleLivro().IncLivroMes("7").Sql(),
     D(2020, 6, 1),
     {{EndOfMonth(2020, 6), 1}, {EndOfMonth(2020, 8), 1}, {EndOfMonth(2020, 9), 1}},
     "1/1 2/1 2/2",
     false},
    {"an activity that ends inside a period numbers it as that period",
     "",
     D(2020, 1, 1),
     {{EndOfMonth(2020, 1), 1}, {D(2020, 2, 10), 2}},
     "1/1 1/2 1/3"},
};

// googletest finds this overload through the type's namespace and prints the case name on failure
// in place of the raw bytes of the struct.
void PrintTo(const NumberingCase& c, std::ostream* os) {
  *os << c.Name;
}

// Each row of the table becomes a test of its own with a fresh database, so one failing rule does
// not hide the others.
class NumberingRules : public ::testing::TestWithParam<NumberingCase> {};

TEST_P(NumberingRules, HandOutTheSheetsOfABoundBook) {
  const NumberingCase& c = GetParam();
  BookDatabase db;
  if (c.Monthly) db.Exec(MonthlyPeriods(1, 1));
  db.Exec(c.Setup);
  auto control = CriarControleLivro();
  // The end lies at or after the last period of every case, so only the first date shapes the
  // result.
  SetScope(*control, 1, 1, c.From, D(2021, 12, 31));
  // For quarterly periods the month a period ends in is what counts. With months 1, 7 and 9
  // listed, July to September ends in 9 and starts book 2, while January to March 2021 ends in 3
  // and stays in it, although it contains January.
  EXPECT_EQ(Text(Number(*control, c.Periods)), c.Expected) << c.Name;
}

// No name function is given, so the tests are numbered and PrintTo supplies the readable name.
INSTANTIATE_TEST_SUITE_P(BookControl, NumberingRules, ::testing::ValuesIn(kNumberingCases));

struct StoredSheetsCase {
  const char* Name;
  std::string Setup;  // CONTROLELIVRO and CONTROLELIVROPERIODO rows of establishment 1/1
  std::vector<PeriodPages> Periods;
  // This can be shorter than the pages asked for, because a call that raises hands out no sheet.
  const char* Numbers;             // the sheets handed out before the check or the error
  // The parts are searched for one by one, so a case names only the wording it cares about.
  std::vector<const char*> Error;  // parts of the error; none: the reprint is accepted
};

void PrintTo(const StoredSheetsCase& c, std::ostream* os) {
  *os << c.Name;
}

// A surplus page is still numbered: with two sheets stored for January, a third page gets 1/3 and
// the error comes once the period is over. An unstored period running into stored sheets is
// stopped sooner: with February stored from 1/3, January's third page already raises, leaving 1/1
// and 1/2.
const StoredSheetsCase kStoredSheetsCases[] = {
    {"the same page count reprints the stored sheets",
     "insert into CONTROLELIVROPERIODO values (1, 1, 6, '2020-01-01', '2020-01-31', 1, null, 1, 2, "
     "'0');",
     {{EndOfMonth(2020, 1), 2}, {EndOfMonth(2020, 2), 1}},
     "1/1 1/2 1/3",
     {}},
    {"more pages than stored stop the run when the next period begins",
     "insert into CONTROLELIVROPERIODO values (1, 1, 6, '2020-01-01', '2020-01-31', 1, null, 1, 2, "
     "'0');",
     {{EndOfMonth(2020, 1), 3}, {EndOfMonth(2020, 2), 1}},
     "1/1 1/2 1/3",
     {"O período 01/01/2020 a 31/01/2020 tem numeração gravada em 2 folhas (livro 0001, folha "
      "0001 a livro 0001, folha 0002), mas a impressão dele agora ocupa 3 folhas.",
      "Nada foi impresso nem gravado.",
      "livro-icms numbering reset --db BANCO --establishment 1:1 --from 01/01/2020",
      "--update-numbering"}},
    {"more pages in the last period stop the run at the end",
     "insert into CONTROLELIVROPERIODO values (1, 1, 6, '2020-01-01', '2020-01-31', 1, null, 1, 2, "
     "'0');",
     {{EndOfMonth(2020, 1), 3}},
     "1/1 1/2 1/3",
     {"agora ocupa 3 folhas"}},
    {"fewer pages than stored stop the run",
     "insert into CONTROLELIVROPERIODO values (1, 1, 6, '2020-01-01', '2020-01-31', 1, null, 1, 3, "
     "'0');"
     "insert into CONTROLELIVROPERIODO values (1, 1, 6, '2020-02-01', '2020-02-29', 1, null, 4, 4, "
     "'0');",
     {{EndOfMonth(2020, 1), 2}, {EndOfMonth(2020, 2), 1}},
     "1/1 1/2",
     {"3 folhas (livro 0001, folha 0001 a livro 0001, folha 0003)", "agora ocupa 2 folhas",
      "--from 01/01/2020"}},
    {"stored sheets across a full book are named by their ends",
     ControleLivro().FolhaFinal(3).Sql() + "insert into CONTROLELIVROPERIODO values (1, 1, 6, "
                                           "'2020-01-01', '2020-01-31', 2, 1, 3, 1, "
                                           "'0');",
     {{EndOfMonth(2020, 1), 3}},
     "1/3 2/1 2/2",
     {"tem numeração gravada em livro 0001, folha 0003 a livro 0002, folha 0001, mas",
      "agora ocupa 3 folhas"}},
    {"an unstored period before a stored one stops before it reaches the stored sheets",
     "insert into CONTROLELIVROPERIODO values (1, 1, 6, '2020-02-01', '2020-02-29', 1, null, 3, 4, "
     "'0');",
     {{EndOfMonth(2020, 1), 3}, {EndOfMonth(2020, 2), 2}},
     "1/1 1/2",
     {"A numeração do período 01/01/2020 a 31/01/2020, que não tem numeração gravada, chega ao "
      "livro 0001, folha 0003 e usa folhas já gravadas para o período 01/02/2020 a 29/02/2020 (a "
      "partir do livro 0001, folha 0003).",
      "--from 01/01/2020"}},
    {"an unstored period before a stored one that fits in front of it",
     "insert into CONTROLELIVROPERIODO values (1, 1, 6, '2020-02-01', '2020-02-29', 1, null, 3, 4, "
     "'0');",
     {{EndOfMonth(2020, 1), 2}, {EndOfMonth(2020, 2), 2}},
     "1/1 1/2 1/3 1/4",
     {}},
};

class StoredSheets : public ::testing::TestWithParam<StoredSheetsCase> {};

// A reprint takes exactly the stored sheets of a period, or the run stops before anything is
// printed or stored: no sheet number is given twice.
TEST_P(StoredSheets, AReprintKeepsThemOrStopsTheRun) {
  const StoredSheetsCase& c = GetParam();
  BookDatabase db;
  db.Exec(MonthlyPeriods(1, 1));
  db.Exec(c.Setup);
  // Taken before the control exists, this copy shows at the end that a refused run changed no row.
  const std::vector<std::string> stored = db.Rows("select * from CONTROLELIVROPERIODO");
  auto control = CriarControleLivro();
  SetScope(*control, 1, 1, D(2020, 1, 1), D(2021, 12, 31));
  std::vector<livro::LivroFolha> sheets;
  std::string error;
  try {
    // The loop is written out here, not left to Number, so that the sheets handed out before an
    // exception can still be compared.
    int livro = 0, folha = 0;
    for (const PeriodPages& period : c.Periods) {
      for (int page = 0; page < period.Pages; ++page) {
        control->PegarLivroFolha(livro, folha, period.Date);
        sheets.push_back({livro, folha});
      }
    }
    // The page count of a period is checked when the next one begins. Nothing follows the last
    // period, so without this call a wrong count there would go unnoticed.
    control->ConferirNumeracaoGravada();
  } catch (const Exception& e) {
    error = e.Message();
  }
  EXPECT_EQ(Text(sheets), c.Numbers);
  // An accepted reprint ends here; the checks below expect the store to refuse the numbering,
  // which holds only for the cases with an error.
  if (c.Error.empty()) {
    EXPECT_EQ(error, "");
    return;
  }
  for (const char* part : c.Error) EXPECT_NE(error.find(part), std::string::npos) << error;
  // The store refuses the numbering too.
  EXPECT_THROW(control->InserirPeriodoBanco(false), Exception);
  EXPECT_EQ(db.Rows("select * from CONTROLELIVROPERIODO"), stored);
}

INSTANTIATE_TEST_SUITE_P(BookControl, StoredSheets, ::testing::ValuesIn(kStoredSheetsCases));

struct RangeCase {
  const char* Name;
  std::string Setup;
  // One page is enough, since the bad number is met as soon as the first sheet is worked out.
  int Pages;          // pages asked for January 2020
  const char* Error;  // part of the error
};

void PrintTo(const RangeCase& c, std::ostream* os) {
  *os << c.Name;
}

class NumberRange : public ::testing::TestWithParam<RangeCase> {};

// Numbers read from the database past what the book prints are refused with a clear error.
TEST_P(NumberRange, NumbersStayInsideWhatTheBookPrints) {
  const RangeCase& c = GetParam();
  BookDatabase db;
  db.Exec(MonthlyPeriods(1, 1));
  db.Exec(c.Setup);
  auto control = CriarControleLivro();
  SetScope(*control, 1, 1, D(2020, 1, 1), D(2021, 12, 31));
  std::string error;
  try {
    // The sheets are not looked at; only the exception matters here.
    Number(*control, {{EndOfMonth(2020, 1), c.Pages}});
  } catch (const Exception& e) {
    error = e.Message();
  }
  // If nothing was raised, the text is empty and the search finds nothing, so a number that slips
  // through fails the test too.
  EXPECT_NE(error.find(c.Error), std::string::npos) << error;
}

// The first case uses the largest 32-bit int, so counting on from it before the range check would
// overflow. The stored sheet of 1.000.000 is just one past the largest allowed.
INSTANTIATE_TEST_SUITE_P(
    BookControl, NumberRange,
    ::testing::Values(
        RangeCase{"first book past the largest",
                  ControleLivro().FolhaFinal(3).Inicio(2147483647, 1).Sql(), 1,
                  "CONTROLELIVRO, empresa 1, estabelecimento 1): LIVROINICIAL 2.147.483.647 está "
                  "fora da faixa de números que o livro imprime (0 a 999.999)."},
        RangeCase{"negative first sheet", ControleLivro().FolhaFinal(3).Inicio(1, -5).Sql(), 1,
                  "FOLHAINICIAL -5 está fora da faixa"},
        RangeCase{"a stored sheet past the largest",
                  "insert into CONTROLELIVROPERIODO values (1, 1, 6, '2019-12-01', '2019-12-31', "
                  "1, null, 1, 1000000, '0');",
                  1, "FOLHAFINAL 1.000.000 está fora da faixa"}),
    [](const ::testing::TestParamInfo<RangeCase>& p) {
      // googletest accepts only letters, digits and underscores in a test name, so spaces are
      // dropped: "negative first sheet" becomes "negativefirstsheet".
      std::string name;
      for (const char ch : std::string(p.param.Name)) {
        // The cast is needed because isalnum is undefined for negative values, which a plain char
        // may hold.
        if (std::isalnum(static_cast<unsigned char>(ch)) != 0) name += ch;
      }
      return name;
    });

// Past 999.999 the numbering starts again at 1: sheets in a new book (a book is full at sheet
// 999.998, its closing term states 999.999), books after book 999.999 from book 1.
TEST(BookControlRestart, NumbersPastTheLargestStartAgainAtOne) {
  struct Case {
    const char* Name;
    std::string Setup;
    int Pages;
    const char* Sheets;
    int Full;  // the sheet at which a book is full, as the report asks for it
  };
  // With a limit of 2, book 999.999 takes two sheets and the third page opens book 1. A limit of 0
  // or of 1.000.000 ends at sheet 999.998 in the same way, so a start at 999.997 gives two sheets
  // before book 2.
  const Case cases[] = {
      {"the largest book fills up", ControleLivro().FolhaFinal(2).Inicio(999999, 1).Sql(), 4,
       "999999/1 999999/2 1/1 1/2", 2},
      {"a book that never fills", ControleLivro().FolhaFinal(0).Inicio(1, 999997).Sql(), 3,
       "1/999997 1/999998 2/1", 999998},
      {"the largest book never fills", ControleLivro().FolhaFinal(0).Inicio(999999, 999998).Sql(),
       2, "999999/999998 1/1", 999998},
      {"a limit past the largest", ControleLivro().FolhaFinal(1000000).Inicio(3, 999998).Sql(), 2,
       "3/999998 4/1", 999998},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    BookDatabase db;
    db.Exec(MonthlyPeriods(1, 1));
    db.Exec(c.Setup);
    auto control = CriarControleLivro();
    SetScope(*control, 1, 1, D(2020, 1, 1), D(2021, 12, 31));
    EXPECT_EQ(Text(Number(*control, {{EndOfMonth(2020, 1), c.Pages}})), c.Sheets);
    // The control returns the limit it works with, not the stored one: a row holding 0 gives
    // 999.998.
    EXPECT_EQ(control->FolhaFinalLivro(), c.Full);
  }
}

TEST_F(BookControlTest, AFreshModuleHandsOutTheSameNumbers) {
  // May left book 3 at sheet 2, with four sheets to a book. June fills it with 3/3 and 3/4. July
  // is a listed month and the book is full as well, yet the number rises only once, to 4.
  db.Exec(
      ControleLivro().IncLivroMes("1;7").FolhaFinal(4).Sql() +
      "insert into CONTROLELIVROPERIODO values (1, 1, 6, '2020-05-01', '2020-05-31', 3, null, 1, "
      "2, '1');");
  const std::vector<PeriodPages> first = {
      {EndOfMonth(2020, 6), 2}, {EndOfMonth(2020, 7), 3}, {EndOfMonth(2020, 8), 3}};
  const std::vector<PeriodPages> second = {{EndOfMonth(2020, 6), 1}, {EndOfMonth(2020, 7), 2}};
  // Nothing is stored between the passes, so the second control starts from the same rows. A
  // difference could come only from state left over outside the control.
  auto pass = [&] {
    auto control = CriarControleLivro();
    SetScope(*control, 1, 1, D(2020, 6, 1), D(2020, 12, 31));
    std::string text = Text(Number(*control, first));
    // The second establishment has no settings row, so its July does not break and it simply
    // counts 1/1 to 1/3.
    SetScope(*control, 1, 2, D(2020, 6, 1), D(2020, 12, 31));
    text += " | " + Text(Number(*control, second));
    return text;
  };
  const std::string firstPass = pass();
  EXPECT_EQ(firstPass, "3/3 3/4 4/1 4/2 4/3 4/4 5/1 5/2 | 1/1 1/2 1/3");
  EXPECT_EQ(pass(), firstPass);
}

TEST_F(BookControlTest, EachScopeKeepsItsOwnNumbering) {
  auto control = CriarControleLivro();
  int livro = 0, folha = 0;
  SetScope(*control, 1, 1, D(2020, 1, 1), D(2020, 12, 31));
  control->PegarLivroFolha(livro, folha, EndOfMonth(2020, 1));
  control->PegarLivroFolha(livro, folha, EndOfMonth(2020, 1));
  SetScope(*control, 1, 2, D(2020, 1, 1), D(2020, 12, 31));
  control->PegarLivroFolha(livro, folha, EndOfMonth(2020, 1));
  EXPECT_EQ(livro::LivroFolha(livro, folha), livro::LivroFolha(1, 1));
  // Back in the first scope the count must go on at 3. Nothing has been stored, so it can come
  // only from what the control kept.
  SetScope(*control, 1, 1, D(2020, 1, 1), D(2020, 12, 31));
  livro = 0;  // the caller's numbers are not read
  control->PegarLivroFolha(livro, folha, EndOfMonth(2020, 2));
  EXPECT_EQ(livro::LivroFolha(livro, folha), livro::LivroFolha(1, 3));
}

TEST_F(BookControlTest, StoresEveryScopeOfTheRunAndTheMissingImplantations) {
  // Establishment 1 alone has a settings row, with five sheets to a book. The other two must
  // receive theirs from the store.
  db.Exec(ControleLivro().IncLivroMes("7").FolhaFinal(5).TextoFolha("Pág.").TodasPaginas().Sql());
  auto control = CriarControleLivro();
  SetScope(*control, 1, 1, D(2020, 1, 1), D(2020, 3, 31));
  // January takes sheets 1 to 3. February takes 1/4 and 1/5 and then 2/1, so its row below begins
  // in book 1 at sheet 4 and ends in book 2 at sheet 1.
  Number(*control, {{EndOfMonth(2020, 1), 3}, {EndOfMonth(2020, 2), 3}});
  SetScope(*control, 1, 2, D(2020, 1, 1), D(2020, 3, 31));
  Number(*control, {{EndOfMonth(2020, 1), 1}});
  SetScope(*control, 1, 3, D(2020, 1, 1), D(2020, 3, 31));  // no period: implantation only
  // This question is all that is asked about establishment 3, and it is enough for the scope to
  // get a settings row below.
  EXPECT_FALSE(control->GetExisteNumeracaoLivro());
  // One call stores all three scopes, not just the current one. The argument ends up in COMTERMOS:
  // true gives the 1 in the rows below, and false gives 0 in the next test.
  control->InserirPeriodoBanco(true);

  EXPECT_EQ(db.Rows("select CODIGOESTAB, DATAINICIAL, DATAFINAL, NUMLIVROINICIAL, FOLHAINICIAL, "
                    "NUMLIVRO, FOLHAFINAL, COMTERMOS from CONTROLELIVROPERIODO order by "
                    "CODIGOESTAB, DATAINICIAL"),
            (std::vector<std::string>{"1|01/01/2020|31/01/2020|1|1|1|3|1",
                                      "1|01/02/2020|29/02/2020|1|4|2|1|1",
                                      "2|01/01/2020|31/01/2020|1|1|1|1|1"}));
  // The existing row of establishment 1 keeps its values. The added ones hold the defaults: no
  // listed months, 500 sheets and the word "Folha".
  EXPECT_EQ(db.Rows("select CODIGOESTAB, INCLIVROMES, FOLHAFINAL, TEXTOFOLHA, TODASPAGINAS, "
                    "FRENTEVERSO, LIVROINICIAL, FOLHAINICIAL from CONTROLELIVRO order by "
                    "CODIGOESTAB"),
            (std::vector<std::string>{"1|7|5|Pág.|1|0|1|1", "2|null|500|Folha|0|0|1|1",
                                      "3|null|500|Folha|0|0|1|1"}));

  // A later run continues from what was stored.
  auto next = CriarControleLivro();
  // A new control knows nothing of the first run, so sheet 2 of book 2 proves that February's end
  // was read from the database.
  SetScope(*next, 1, 1, D(2020, 3, 1), D(2020, 3, 31));
  EXPECT_EQ(Text(Number(*next, {{EndOfMonth(2020, 3), 1}})), "2/2");
  SetScope(*next, 1, 3, D(2020, 3, 1), D(2020, 3, 31));
  EXPECT_TRUE(next->GetExisteNumeracaoLivro());
}

TEST_F(BookControlTest, StoredPeriodsAreNotWrittenAgain) {
  db.Exec(
      "insert into CONTROLELIVROPERIODO values (1, 1, 6, '2020-01-01', '2020-01-31', 1, null, 1, "
      "2, '1');");
  auto control = CriarControleLivro();
  SetScope(*control, 1, 1, D(2020, 1, 1), D(2020, 2, 29));
  Number(*control, {{EndOfMonth(2020, 1), 2}, {EndOfMonth(2020, 2), 1}});
  // January was stored with COMTERMOS 1 and this call passes false. The 1 that remains in the
  // check below shows the stored row was left alone, while the new February row gets 0.
  control->InserirPeriodoBanco(false);
  control->InserirPeriodoBanco(false);  // nothing new: no second row, no error
  EXPECT_EQ(db.Rows("select DATAINICIAL, FOLHAINICIAL, FOLHAFINAL, COMTERMOS from "
                    "CONTROLELIVROPERIODO order by DATAINICIAL"),
            (std::vector<std::string>{"01/01/2020|1|2|1", "01/02/2020|3|3|0"}));
}

// Where the book stands after a period is stored beside its numbering and read by the run that
// continues the book; a database made before CONTROLELIVROPOSICAO reads every position as a
// front and gains the table, its stored rows intact, with the next numbering stored.
TEST_F(BookControlTest, WhereTheBookStandsIsStoredAndADatabaseWithoutItIsUpgraded) {
  // Dropping the table imitates the older database. The settings row names only its key and
  // FOLHAFINAL, so the remaining columns keep what the table gives them.
  db.Exec(
      "drop table CONTROLELIVROPOSICAO;"
      "insert into CONTROLELIVRO (CODIGOEMPRESA, CODIGOESTAB, TIPOLIVRO, FOLHAFINAL) values "
      "(1, 1, 6, 50);"
      "insert into CONTROLELIVROPERIODO values (1, 1, 6, '2020-01-01', '2020-01-31', 1, null, 1, "
      "2, '1');");
  {
    auto control = CriarControleLivro();
    SetScope(*control, 1, 1, D(2020, 2, 1), D(2020, 3, 31));
    EXPECT_FALSE(control->ContinuaNoVerso(EndOfMonth(2020, 2))) << "derived as before: a front";
    Number(*control, {{EndOfMonth(2020, 2), 1}});
    // The mark belongs to the period just printed and speaks about the next one: true for February
    // makes March begin on a back.
    control->MarcarVersoSeguinte(EndOfMonth(2020, 2), true);
    // March prints no numbered page (a back): only where the book stands is stored for it.
    control->MarcarVersoSeguinte(EndOfMonth(2020, 3), false);
    // Storing creates the missing table and writes the positions along with the numbering. Before
    // this call the control had to answer without it.
    control->InserirPeriodoBanco(true);
  }
  EXPECT_EQ(db.Rows("select DATAINICIAL, FOLHAINICIAL, FOLHAFINAL from CONTROLELIVROPERIODO "
                    "order by DATAINICIAL"),
            (std::vector<std::string>{"01/01/2020|1|2", "01/02/2020|3|3"}));
  // March has a row here but none among the periods above, since a position is stored even when no
  // numbered page was printed.
  EXPECT_EQ(db.Rows("select DATAINICIAL, DATAFINAL, VERSOSEGUINTE from CONTROLELIVROPOSICAO "
                    "order by DATAINICIAL"),
            (std::vector<std::string>{"01/02/2020|29/02/2020|1", "01/03/2020|31/03/2020|0"}));

  // The control that set the marks is gone by now, so the answers below come from the database.
  auto control = CriarControleLivro();
  SetScope(*control, 1, 1, D(2020, 3, 1), D(2020, 4, 30));
  EXPECT_TRUE(control->ContinuaNoVerso(EndOfMonth(2020, 3))) << "after February: its back";
  EXPECT_FALSE(control->ContinuaNoVerso(EndOfMonth(2020, 4))) << "after March: a front";

  // A reset deletes the positions with the periods.
  livro::BookControlStore store(db.Db());
  // The braces give company, establishment and book type. Both positions begin on or after 1
  // February, so the table ends up empty.
  store.DeleteFrom({1, 1, 6}, D(2020, 2, 1));
  EXPECT_TRUE(db.Rows("select * from CONTROLELIVROPOSICAO").empty());
}

TEST_F(BookControlTest, StoresNothingWhenAnyRowFails) {
  // The trigger refuses only establishment 2, so rows of establishment 1 may already have been
  // inserted when the error comes.
  db.Exec(
      "create trigger FALHA before insert on CONTROLELIVROPERIODO when NEW.CODIGOESTAB = 2 "
      "begin select raise(abort, 'falha simulada'); end;");
  auto control = CriarControleLivro();
  SetScope(*control, 1, 1, D(2020, 1, 1), D(2020, 1, 31));
  Number(*control, {{EndOfMonth(2020, 1), 2}});
  SetScope(*control, 1, 2, D(2020, 1, 1), D(2020, 1, 31));
  Number(*control, {{EndOfMonth(2020, 1), 1}});
  EXPECT_THROW(control->InserirPeriodoBanco(true), Exception);
  EXPECT_TRUE(db.Rows("select * from CONTROLELIVROPERIODO").empty());
  // Settings rows are undone together with the periods: a failure anywhere leaves neither table
  // partly filled.
  EXPECT_TRUE(db.Rows("select * from CONTROLELIVRO").empty());

  // The failure left the module as it was: once the cause is gone, everything is stored.
  db.Exec("drop trigger FALHA;");
  // The same control is used without numbering again, so it must still hold both scopes as
  // unsaved. Had the failed call marked them as stored, the counts below would fall short of 2.
  control->InserirPeriodoBanco(true);
  EXPECT_EQ(db.Rows("select count(*) from CONTROLELIVROPERIODO"), std::vector<std::string>{"2"});
  EXPECT_EQ(db.Rows("select count(*) from CONTROLELIVRO"), std::vector<std::string>{"2"});
}

TEST_F(BookControlTest, WithoutAssessmentPeriodsThePeriodIsTheCalendarMonth) {
  auto control = CriarControleLivro();
  // Establishment 9 has no rows in PERIODOAPURADOFIS, so the bounds of each period have to come
  // from the calendar.
  SetScope(*control, 1, 9, D(2020, 1, 1), D(2020, 2, 29));
  EXPECT_EQ(Text(Number(*control, {{D(2020, 1, 31), 2}, {D(2020, 2, 29), 1}})), "1/1 1/2 1/3");
  control->InserirPeriodoBanco(false);
  // Only the last days were passed in. The first days stored here were worked out from the month.
  EXPECT_EQ(db.Rows("select DATAINICIAL, DATAFINAL, FOLHAINICIAL, FOLHAFINAL from "
                    "CONTROLELIVROPERIODO order by DATAINICIAL"),
            (std::vector<std::string>{"01/01/2020|31/01/2020|1|2", "01/02/2020|29/02/2020|3|3"}));
}

TEST(BookControlNoDatabase, CreatingRaises) {
  // CriarControleLivro takes no argument and finds its database through this shared object, so
  // clearing it there leaves the control without one.
  kDMSQLDataSet().SetDatabase(nullptr);
  EXPECT_THROW(CriarControleLivro(), Exception);
}

}  // namespace
