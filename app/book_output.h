// The book's output for a print run: one file, or one file per establishment (--split), with the
// PDF metadata of what it holds and the book's structure the engine marks pages with.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/job/print_job.h"
#include "host/data/client_dataset.h"
#include "host/engine/layout.h"
#include "host/engine/page_marks.h"
#include "host/render/output.h"

/// Report parameters and establishment-list fields that name the parts of the book.
livro::BookPartNames BookStructure();

/// Opens the output of `job` (-o, --split) for pages of its layout, with `outputOptions` and the
/// PDF title, author and subject of what each file holds. `establishments` is the run's list
/// (read for names; left on its first row). `joinablePart`: the one file of a worker's part,
/// which the run joins with the other parts.
std::unique_ptr<livro::FileOutput> OpenBookOutput(const livro::PrintJob& job,
                                                  TkClientDataSet& establishments,
                                                  livro::FileOutputOptions outputOptions,
                                                  bool joinablePart = false);

/// The PDF metadata OpenBookOutput gives the one file of a run without --split.
livro::PdfMetadata OneFileBookInfo(const livro::PrintJob& job, TkClientDataSet& establishments,
                                   livro::PdfMetadata info);

namespace livro {

/// Passes drawn pages on to the output and counts what they hold, for the closing line and the
/// progress.
class BookTally final : public PageSink {
 public:
  explicit BookTally(PageSink& output) : output_(output) {}
  void AddPage(const Page& page) override;

  int Pages() const { return pages_; }
  int Books() const { return books_; }
  int Establishments() const { return establishments_; }
  /// Called after every page (the progress); may be empty.
  std::function<void()> OnPage;
  /// Also given every page, after the output (may be null): the server's preview shows the
  /// first pages from it while the rest are laid out.
  PageSink* Beside = nullptr;

 private:
  PageSink& output_;
  int pages_ = 0, books_ = 0, establishments_ = 0;
};

}  // namespace livro

/// The run's closing line: "278 páginas, 3 livros, 3 estabelecimentos; 1 arquivo gravado: x.pdf".
std::string ClosingLine(const livro::BookTally& tally, const std::vector<std::string>& files);
std::string ClosingLine(int pages, int books, int establishments,
                        const std::vector<std::string>& files);

/// 1234 gives "1.234".
std::string FormatThousands(int n);
