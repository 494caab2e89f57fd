// The numbering rules without a database: book months, next sheet, first sheet of a period.
#include "host/fiscal/book_numbering.h"

#include <gtest/gtest.h>

#include "host/base/exception.h"

namespace {

TDateTime D(int year, int month, int day) {
  return EncodeDate(year, month, day);
}

// Segment numbers are only compared, never checked as exact values. Dates between two listed
// months share one number, and it must rise at each listed month, including from December to
// January of the next year.
TEST(BookMonths, SegmentsStartOnTheListedMonths) {
  const livro::BookMonths months("1;7");
  EXPECT_EQ(months.Segment(D(2020, 1, 1)), months.Segment(D(2020, 6, 30)));
  EXPECT_LT(months.Segment(D(2020, 6, 30)), months.Segment(D(2020, 7, 1)));
  EXPECT_EQ(months.Segment(D(2020, 7, 1)), months.Segment(D(2020, 12, 31)));
  EXPECT_LT(months.Segment(D(2020, 12, 31)), months.Segment(D(2021, 1, 1)));
}

// Each entry between semicolons stands alone: a rejected one is skipped without spoiling its
// neighbours, so "abc;7" still breaks in July, while "07" and " 7" don't count as 7.
TEST(BookMonths, OnlyPlainMonthNumbersCount) {
  EXPECT_TRUE(livro::BookMonths("1;7").Contains(7));
  EXPECT_FALSE(livro::BookMonths("1;7").Contains(6));
  EXPECT_FALSE(livro::BookMonths("07").Contains(7));
  struct Case {
    const char* Text;
    bool BreaksInJuly;
  };
  const Case cases[] = {{"7", true},   {"1;7", true}, {"07", false}, {" 7", false},   {"7;", true},
                        {";;7", true}, {"13", false}, {"", false},   {"abc;7", true}, {"0", false}};
  for (const Case& c : cases) {
    const livro::BookMonths months(c.Text);
    // June 30 and July 31 lie on either side of July 1, so the number rises between them only if 7
    // was accepted.
    EXPECT_EQ(months.Segment(D(2020, 7, 31)) > months.Segment(D(2020, 6, 30)), c.BreaksInJuly)
        << "'" << c.Text << "'";
  }
  EXPECT_TRUE(livro::BookMonths("").Empty());
  // A list whose entries are all rejected is as empty as a blank one.
  EXPECT_TRUE(livro::BookMonths("07;13").Empty());
}

TEST(NextSheet, MovesToTheNextBookAfterTheLastSheet) {
  livro::BookSettings settings;
  settings.FolhaFinal = 3;
  EXPECT_EQ(NextSheet({1, 2}, settings), (livro::LivroFolha{1, 3}));
  EXPECT_EQ(NextSheet({1, 3}, settings), (livro::LivroFolha{2, 1}));
  // A sheet already past the limit also moves on: 9 with a limit of 3 gives book 2, sheet 1.
  EXPECT_EQ(NextSheet({1, 9}, settings), (livro::LivroFolha{2, 1}));
  // Zero means no limit set, so sheet 9 is followed by 10 in the same book.
  settings.FolhaFinal = 0;
  EXPECT_EQ(NextSheet({1, 9}, settings), (livro::LivroFolha{1, 10}));
}

TEST(FirstSheetOfPeriod, ANewBookStartsAtSheetOneElseTheNextSheet) {
  livro::BookSettings settings;
  settings.FolhaFinal = 10;
  EXPECT_EQ(FirstSheetOfPeriod({1, 4}, true, settings), (livro::LivroFolha{2, 1}));
  EXPECT_EQ(FirstSheetOfPeriod({1, 4}, false, settings), (livro::LivroFolha{1, 5}));
  // Without a new book the period still can't continue in a full one: sheet 10 of 10 leads to book
  // 2.
  EXPECT_EQ(FirstSheetOfPeriod({1, 10}, false, settings), (livro::LivroFolha{2, 1}));
}

TEST(NextSheet, NumbersPastTheLargestTheBookPrintsRestartAtOne) {
  livro::BookSettings settings;
  settings.FolhaFinal = 3;
  const int maior = livro::LivroFolha::kMaiorNumero;
  EXPECT_EQ(NextSheet({maior - 1, 3}, settings), (livro::LivroFolha{maior, 1}));
  EXPECT_EQ(NextSheet({maior, 3}, settings), (livro::LivroFolha{1, 1}));
  EXPECT_EQ(FirstSheetOfPeriod({maior, 1}, true, settings), (livro::LivroFolha{1, 1}));
  EXPECT_EQ(NextBookNumber(maior - 1), maior);
  EXPECT_EQ(NextBookNumber(maior), 1);
  // Without a limit of its own a book is full at 999.998: its closing term states 999.999.
  for (const int folhaFinal : {0, -1, maior, maior + 1}) {
    SCOPED_TRACE(folhaFinal);
    settings.FolhaFinal = folhaFinal;
    EXPECT_EQ(LastSheetOfBook(settings), maior - 1);
    EXPECT_EQ(NextSheet({1, maior - 2}, settings), (livro::LivroFolha{1, maior - 1}));
    EXPECT_EQ(NextSheet({1, maior - 1}, settings), (livro::LivroFolha{2, 1}));
  }
  // The blank back of a book's last page stays in its book, up to 999.999.
  EXPECT_EQ(NextSheetSameBook({1, maior - 1}), (livro::LivroFolha{1, maior}));
  // No settings are passed here, so FolhaFinal can't end the book; only the largest number does.
  EXPECT_EQ(NextSheetSameBook({1, maior}), (livro::LivroFolha{2, 1}));
  EXPECT_EQ(NextSheetSameBook({maior, maior}), (livro::LivroFolha{1, 1}));
  EXPECT_EQ(NextSheetSameBook({1, 3}), (livro::LivroFolha{1, 4}));
}

TEST(NumeroLivroFolha, WritesThousandsSeparators) {
  EXPECT_EQ(NumeroLivroFolha(0), "0");
  EXPECT_EQ(NumeroLivroFolha(999), "999");
  EXPECT_EQ(NumeroLivroFolha(1000), "1.000");
  EXPECT_EQ(NumeroLivroFolha(999999), "999.999");
  // Written as a subtraction because 2147483648 doesn't fit in a 32-bit int. For the same reason
  // the function can't simply negate its argument.
  EXPECT_EQ(NumeroLivroFolha(-2147483647 - 1), "-2.147.483.648");
}

}  // namespace
