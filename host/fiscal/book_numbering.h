// The numbering rules of a bound book: next sheet, full books and book-month breaks (no database).
#pragma once

#include <set>
#include <string>

#include "host/base/date_time.h"

namespace livro {

/// A book and sheet number pair.
struct LivroFolha {
  /// The largest book or sheet number the book prints; past it the numbering restarts at 1.
  static constexpr int kMaiorNumero = 999999;
  /// The last sheet a page of a book takes: the closing term states the sheet after the book's
  /// last page as its sheet count, and that one is kMaiorNumero at most.
  static constexpr int kUltimaFolhaDePagina = kMaiorNumero - 1;
  int Livro = 0;
  int Folha = 0;
  bool operator==(const LivroFolha&) const = default;
  auto operator<=>(const LivroFolha&) const = default;
};

}  // namespace livro

/// "999.999": a book or sheet number written with the thousands separator.
std::string NumeroLivroFolha(int n);

namespace livro {

/// The months in which a new book begins ("INCLIVROMES": month numbers 1 to 12 separated by ";").
/// A piece counts only when it is a month number written without leading zeros or blanks ("7",
/// not "07" nor " 7"); other pieces are ignored.
class BookMonths {
 public:
  BookMonths() = default;
  explicit BookMonths(const std::string& incLivroMes);
  bool Empty() const { return months_.empty(); }
  /// `month` (1 to 12) is a listed month.
  bool Contains(int month) const { return months_.count(month) != 0; }
  /// The listed months as "1;7".
  std::string Text() const;
  /// The book-month segment of `date`: months of the list cut the calendar into segments, each
  /// running from the first day of a listed month up to the day before the next listed month.
  /// Returned as year * 12 + month (0-based) of the segment's first month; 0 for an empty list.
  int Segment(TDateTime date) const;

 private:
  std::set<int> months_;
};

/// Settings of one book numbering (a CONTROLELIVRO row, or its defaults).
struct BookSettings {
  static constexpr int kFolhaFinalPadrao = 500;
  std::string TextoFolha = "Folha";
  int FolhaFinal = kFolhaFinalPadrao;  // sheet at which a book is full; <= 0: never full
  bool TodasPaginas = false;
  bool FrenteVerso = false;
  int LivroInicial = 1;
  int FolhaInicial = 1;
  BookMonths Months;
};

}  // namespace livro

/// The sheet at which a book of `settings` is full: FOLHAFINAL, and never past
/// LivroFolha::kUltimaFolhaDePagina (also when FOLHAFINAL sets no limit).
int LastSheetOfBook(const livro::BookSettings& settings);

/// The number of the book after `livro`: 1 after LivroFolha::kMaiorNumero (the numbering
/// restarts).
int NextBookNumber(int livro);

/// The sheet after `previous` in the same book; sheet 1 of the next book when `previous` is at
/// or past the book's last sheet (LastSheetOfBook), so that sheet numbers restart at 1 after
/// 999.999 in a new book; the book after 999.999 is book 1.
livro::LivroFolha NextSheet(const livro::LivroFolha& previous, const livro::BookSettings& settings);

/// The sheet after `previous` in its book, also past the book's last sheet (a blank back page);
/// past kMaiorNumero, sheet 1 of the next book.
livro::LivroFolha NextSheetSameBook(const livro::LivroFolha& previous);

/// The first sheet of a period that follows the page `previous`: sheet 1 of the next book when
/// `newBook`, else NextSheet.
livro::LivroFolha FirstSheetOfPeriod(const livro::LivroFolha& previous, bool newBook,
                                     const livro::BookSettings& settings);
