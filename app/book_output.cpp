// Outputs of the print command and what their PDFs say about themselves.
#include "app/book_output.h"

#include <map>
#include <utility>

#include "host/base/date_time.h"
#include "host/base/strings.h"
#include "host/db/database.h"
#include "host/render/split_output.h"

namespace {

constexpr const char* kBookTitle = "Livro Registro de Apuração do ICMS";

// Company holds the company's name, not its code.
struct Establishment {
  std::string Name;
  std::string Company;
};

// Names of the establishments of the list and of their companies, by codes.
class BookNames {
 public:
  // Moves the list's own cursor through all its rows and puts it back on the first. A company's
  // name is queried once, when its code first appears.
  explicit BookNames(TkClientDataSet& list) {
    std::map<int, std::string> companies;
    for (list.First(); !list.Eof(); list.Next()) {
      const int company = list.FieldByName("CodigoEmpresa").AsInteger();
      const int establishment = list.FieldByName("CodigoEstab").AsInteger();
      if (!companies.count(company)) companies[company] = CompanyName(company);
      byCodes_[{company, establishment}] = {list.FieldByName("NomeEstab").AsString(),
                                            companies[company]};
    }
    list.First();
    companyCount_ = companies.size();
  }

  // Codes that are not in the list leave `info` as it came.
  livro::PdfMetadata ForEstablishment(int company, int establishment,
                                      livro::PdfMetadata info) const {
    const auto found = byCodes_.find({company, establishment});
    if (found == byCodes_.end()) return info;
    info.Title = std::string(kBookTitle) + " — " + found->second.Name;
    info.Author = found->second.Company;
    return info;
  }

  // A single establishment gets its own title. With several, the title gives their number, as in
  // "… — 3 estabelecimentos", and the author is set just when they share one company; otherwise
  // the author already in `info` stays.
  livro::PdfMetadata ForAll(livro::PdfMetadata info) const {
    if (byCodes_.size() == 1) {
      const auto& [codes, names] = *byCodes_.begin();
      return ForEstablishment(codes.first, codes.second, std::move(info));
    }
    info.Title = std::string(kBookTitle) + " — " + IntToStr(static_cast<int>(byCodes_.size())) +
                 " estabelecimentos";
    // A count of one company implies at least one establishment, so begin() is valid here, also
    // for an empty list, which has a count of 0.
    if (companyCount_ == 1) info.Author = byCodes_.begin()->second.Company;
    return info;
  }

 private:
  static std::string CompanyName(int company) {
    auto rows = ExecutarSQL(
        "select NOMEEMPRESA as NomeEmpresa from EMPRESA where CODIGOEMPRESA = :CodigoEmpresa",
        {company});
    // A company without a row in EMPRESA gets an empty name, and so an empty author.
    if (rows->IsEmpty()) return "";
    rows->First();
    return rows->Fields(0).AsString();
  }

  // Keyed by company and establishment code together; a pair repeated in the list counts once and
  // keeps the last name.
  std::map<std::pair<int, int>, Establishment> byCodes_;
  std::size_t companyCount_ = 0;
};

}  // namespace

// These names must match the report's parameters and the list's fields letter for letter. Section
// 13 with pTipoResumo is the same pair BookDataCollector takes its summary group from, so a change
// in the layout concerns both.
livro::BookPartNames BookStructure() {
  livro::BookPartNames s;
  s.CompanyField = "CodigoEmpresa";
  s.EstablishmentField = "CodigoEstab";
  s.EstablishmentNameField = "NomeEstab";
  s.BookParam = "pNumLivro";
  s.SheetParam = "pNumFolha";
  s.PeriodStartParam = "pDataPeriodoIni";
  s.PeriodEndParam = "pDataPeriodoFim";
  s.MovementParam = "pTipoMovimento";
  s.TitleSection = 13;
  s.TitleParam = "pTipoResumo";
  s.TermsBookParam = "pNumeroLivro";
  s.TermsTitleParam = "pTituloTermo";
  return s;
}

namespace {

std::string SubjectOf(const livro::PrintJob& job) {
  return "Período " + DateToStr(job.From) + " a " + DateToStr(job.To);
}

}  // namespace

livro::PdfMetadata OneFileBookInfo(const livro::PrintJob& job, TkClientDataSet& establishments,
                                   livro::PdfMetadata info) {
  info.Subject = SubjectOf(job);
  // The temporary BookNames reads the whole list and queries the company names again, leaving the
  // list on its first row.
  return BookNames(establishments).ForAll(std::move(info));
}

std::unique_ptr<livro::FileOutput> OpenBookOutput(const livro::PrintJob& job,
                                                  TkClientDataSet& establishments,
                                                  livro::FileOutputOptions outputOptions,
                                                  bool joinablePart) {
  // The period is the same for each file, so it is set before the split is considered and reaches
  // the parts through their copy of the options.
  outputOptions.Info.Subject = SubjectOf(job);
  // Names are read now, while the list is at hand. The split output's callback shares them and
  // runs after this function has returned, so it must not refer to the list or to `job`.
  auto names = std::make_shared<BookNames>(establishments);
  const livro::LayoutMode mode = job.Layout;
  if (!job.Split) {
    outputOptions.Info = names->ForAll(outputOptions.Info);
    // A worker's part of one file: the parent joins it sharing its fonts with the other parts.
    outputOptions.Pdf.JoinablePart = joinablePart;
    return CreateOutput(job.Output.Path, mode, outputOptions);
  }
  const std::string path = job.Output.Path;
  // Opens a file when asked for an establishment's output. Each gets its own copy of the options,
  // so one file's title and author do not carry over to the next. `joinablePart` has no effect in
  // this branch.
  return std::make_unique<livro::SplitOutput>(
      [path, mode, outputOptions, names](int company, int establishment) {
        livro::FileOutputOptions part = outputOptions;
        part.Info = names->ForEstablishment(company, establishment, part.Info);
        return CreateOutput(SplitFileName(path, company, establishment), mode, part);
      });
}

// The output gets the page first, so a page it fails on by exception is not counted. OnPage comes
// last and sees totals that include this page.
void livro::BookTally::AddPage(const livro::Page& page) {
  output_.AddPage(page);
  if (Beside != nullptr) Beside->AddPage(page);
  ++pages_;
  // Books and establishments are counted by marks, not by pages: a page without marks adds to the
  // pages alone, and one with two book marks adds two books.
  for (const livro::PageMark& mark : page.Marks) {
    if (mark.Level == livro::MarkLevel::Book) ++books_;
    if (mark.Level == livro::MarkLevel::Establishment) ++establishments_;
  }
  if (OnPage) OnPage();
}

namespace {

// Just 1 takes the singular; 0 takes the plural, as in "0 livros".
std::string Count(int n, const char* one, const char* many) {
  return FormatThousands(n) + " " + (n == 1 ? one : many);
}

}  // namespace

std::string FormatThousands(int n) {
  std::string digits = std::to_string(n < 0 ? -n : n);
  // insert(at, 1, '.'), not insert(at, "."): g++ 12 raises a false -Wrestrict on it at -O3.
  for (auto at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, 1, '.');
  return (n < 0 ? "-" : "") + digits;
}

std::string ClosingLine(const livro::BookTally& tally, const std::vector<std::string>& files) {
  return ClosingLine(tally.Pages(), tally.Books(), tally.Establishments(), files);
}

std::string ClosingLine(int pages, int books, int establishments,
                        const std::vector<std::string>& files) {
  std::string line = Count(pages, "página", "páginas") + ", " + Count(books, "livro", "livros") +
                     ", " + Count(establishments, "estabelecimento", "estabelecimentos") + "; " +
                     Count(static_cast<int>(files.size()), "arquivo gravado", "arquivos gravados");
  // One file is named in full, several by the first and the last in the order given, and with none
  // the line ends at the count.
  if (files.size() == 1) line += ": " + files.front();
  if (files.size() > 1) line += ": " + files.front() + " … " + files.back();
  return line;
}
