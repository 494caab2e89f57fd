// The numbering rules of a bound book: next sheet, full books and book-month breaks.
#include "host/fiscal/book_numbering.h"

#include <algorithm>
#include <cstddef>

#include "host/base/strings.h"

namespace {

// Works out the sheet that follows a given one. FirstSheetOfPeriod adds the book break to
// NextSheet, which applies the book's limit before passing on to NextSheetSameBook; new books come
// from NextBook. BookMonths turns a date into a number that changes when a listed month begins.
constexpr int kMonthsPerYear = 12;
constexpr char kMonthSeparator = ';';

livro::LivroFolha NextBook(const livro::LivroFolha& previous) {
  return {NextBookNumber(previous.Livro), 1};
}

}  // namespace

std::string NumeroLivroFolha(int n) {
  const std::string digits = IntToStr(n < 0 ? -static_cast<long long>(n) : n);
  std::string text = n < 0 ? "-" : "";
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A dot goes in where a multiple of three digits remains: 1234567 becomes 1.234.567.
    if (i > 0 && (digits.size() - i) % 3 == 0) text += '.';
    text += digits[i];
  }
  return text;
}

std::string livro::BookMonths::Text() const {
  std::string text;
  for (const int month : months_) {
    if (!text.empty()) text += ';';
    text += IntToStr(month);
  }
  return text;
}

livro::BookMonths::BookMonths(const std::string& incLivroMes) {
  std::size_t start = 0;
  while (start <= incLivroMes.size()) {
    std::size_t end = incLivroMes.find(kMonthSeparator, start);
    if (end == std::string::npos) end = incLivroMes.size();
    const std::string piece = incLivroMes.substr(start, end - start);
    const int month = StrToIntDef(piece, 0);
    // Unparsable text becomes 0 and is dropped; "07" parses as 7 but fails the comparison with
    // "7".
    if (month >= 1 && month <= kMonthsPerYear && IntToStr(month) == piece) months_.insert(month);
    start = end + 1;
  }
}

int livro::BookMonths::Segment(TDateTime date) const {
  if (months_.empty()) return 0;
  int year = 0, month = 0, day = 0;
  DecodeDate(date, year, month, day);
  // The latest listed month at or before `month`, else the last listed month of the year before.
  auto it = months_.upper_bound(month);
  // With month 7 alone, March 2024 counts to July 2023: 2023 * 12 + 6 = 24282, the same as August
  // 2023.
  if (it == months_.begin()) return (year - 1) * kMonthsPerYear + (*months_.rbegin() - 1);
  --it;
  return year * kMonthsPerYear + (*it - 1);
}

int LastSheetOfBook(const livro::BookSettings& settings) {
  if (settings.FolhaFinal <= 0) return livro::LivroFolha::kUltimaFolhaDePagina;
  return std::min(settings.FolhaFinal, livro::LivroFolha::kUltimaFolhaDePagina);
}

int NextBookNumber(int livro) {
  return livro >= livro::LivroFolha::kMaiorNumero ? 1 : livro + 1;
}

livro::LivroFolha NextSheet(const livro::LivroFolha& previous,
                            const livro::BookSettings& settings) {
  // At least, not equal: with 500 sheets a book, a back numbered 501 is also followed by sheet 1
  // of the next book.
  if (previous.Folha >= LastSheetOfBook(settings)) return NextBook(previous);
  return NextSheetSameBook(previous);
}

livro::LivroFolha NextSheetSameBook(const livro::LivroFolha& previous) {
  // The settings' limit is not applied here; a sheet may pass it until kMaiorNumero, where the
  // next book starts regardless.
  if (previous.Folha >= livro::LivroFolha::kMaiorNumero) return NextBook(previous);
  return {previous.Livro, previous.Folha + 1};
}

livro::LivroFolha FirstSheetOfPeriod(const livro::LivroFolha& previous, bool newBook,
                                     const livro::BookSettings& settings) {
  if (newBook) return NextBook(previous);
  return NextSheet(previous, settings);
}
