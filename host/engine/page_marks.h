// Marks on drawn pages: the engine watches the printed sections and says on which page an
// establishment, a book, a period and a block of the period begin.
#pragma once

#include <string>

#include "host/data/client_dataset.h"
#include "host/engine/page.h"
#include "host/engine/params.h"

namespace livro {

/// Which fields of the establishment list and which report parameters name the parts of the book.
/// An empty name leaves that part unmarked.
struct BookPartNames {
  std::string CompanyField, EstablishmentField, EstablishmentNameField;  // establishment list
  std::string BookParam;         // main report: the book shown in the page header ("Livro: 0003")
  std::string SheetParam;        // main report: the sheet in the page header ("Folha: 0001")
  std::string PeriodStartParam;  // main report: the period of the page
  std::string PeriodEndParam;
  std::string MovementParam;    // main report header: a text there begins a block (entries)
  int TitleSection = 0;         // main report: printing this section begins a block...
  std::string TitleParam;       // ...named by this parameter
  std::string TermsBookParam;   // sub-report: the book its page belongs to
  std::string TermsTitleParam;  // sub-report: the title of the term, a block of the book
};

/// Follows the sections of one pass and writes marks, label and owner on the drawn pages.
class PageMarker {
 public:
  explicit PageMarker(BookPartNames structure) : structure_(std::move(structure)) {}

  /// Forgets what the previous pass printed.
  void StartPass() { seen_ = {}; }
  /// Section `section` of the main report (`mainReport`) or of a sub-report was just printed on
  /// `page`, with `params` as they are now; `establishments` is the run's list (may be null),
  /// whose current row is the establishment being printed; `header` tells a page header.
  void Section(bool mainReport, int section, bool header, const TkpqPowerParam& params,
               TkClientDataSet* establishments, Page& page);

 private:
  struct Seen {
    bool any = false;
    int company = 0, establishment = 0;
    std::string book, period, block;
  };
  void MarkEstablishment(TkClientDataSet* establishments, Page& page);
  void MarkBook(const std::string& book, Page& page);
  void Mark(MarkLevel level, const std::string& title, Page& page);

  BookPartNames structure_;
  Seen seen_;
};

}  // namespace livro

/// A title as read, without letter spacing: "E N T R A D A S" gives "ENTRADAS", "I C M S  -  SÃO
/// PAULO" gives "ICMS - SÃO PAULO".
std::string PlainTitle(const std::string& text);
