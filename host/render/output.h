// Book outputs: PDF, PNG pages and plain text, each a page sink fed with finished pages.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/engine/layout.h"
#include "host/engine/page.h"
#include "host/render/temp_file.h"
#include "host/render/text_encoding.h"

namespace livro {

/// Page coordinates are absolute on the page: points from the top-left corner for graphic pages,
/// 0-based columns and lines for text pages. A text's box is (X, Y, Width, Height); it is aligned
/// inside Width and never cut by it (a longer text runs past the side opposite its alignment).
enum class OutputKind { Pdf, Png, Text };

/// What a PDF says about itself (its metadata); empty fields are left out.
struct PdfMetadata {
  std::string Title, Author, Subject, Creator;
};

/// How a PDF is written: PDF/A-2b by default (PDF/A-3b with the book's data attached).
struct PdfOptions {
  /// The sRGB ICC profile of the PDF/A output intent; "" the one icc-profiles-free installs.
  std::string ColourProfile;
  /// A part of a book to be joined into one file: its fonts are reported for the join.
  bool JoinablePart = false;
  /// The book's figures to carry in the PDF (PDF/A-3b, a CSV file of AFRelationship /Data):
  /// given the first and last page numbers (Page::Number) the file received, the CSV of them.
  /// Empty: the PDF carries no data (PDF/A-2b).
  std::function<std::string(int firstPage, int lastPage)> AttachedData;
};

struct FileOutputOptions {
  /// Pixels per inch of PNG pages.
  double PngResolution = 96;
  /// Metadata of a PDF. A PDF also gets an outline from the pages' marks and page labels.
  PdfMetadata Info;
  /// How PDF files are written.
  PdfOptions Pdf;
  /// Code page of text output.
  TextCharset TextEncoding = TextCharset::Utf8;
};

/// A file output. Pages stream to disk as they arrive (nothing is kept per page); everything is
/// written under temporary names in the target folder and renamed by `Finish`. Destroyed without
/// `Finish` (an error, a cancelled run), it removes what it wrote and leaves nothing behind.
class FileOutput : public PageSink {
 public:
  ~FileOutput() override;
  /// Writes what is left and closes the files, still under their temporary names (no more pages
  /// are taken); raises Exception on failure.
  virtual void Complete() = 0;
  /// Completes the output (when not done yet) and gives the files their final names; raises
  /// Exception on failure.
  virtual void Finish() = 0;
  /// Completes the output (when not done yet) and hands its files over, complete and still under
  /// their temporary names, in page order: the caller puts them in place (see app/run's finish).
  /// The output is finished; Files() still names them.
  virtual std::vector<TempFile> TakeFiles() = 0;
  /// Once the files handed over are in place: removes what an earlier, longer output of the same
  /// name left (PNG pages beyond this one's last). Raises nothing.
  virtual void RemoveStaleFiles() noexcept {}
  /// Final names of the files written (one per page for PNG), in page order.
  virtual std::vector<std::string> Files() const = 0;
  /// Pages received so far.
  int PageCount() const { return pageCount_; }

 protected:
  /// Counts a page; raises Exception when the output is already finished or the page has no
  /// size.
  void BeginPage(const Page& page);
  void MarkFinished();
  bool Finished() const { return finished_; }

 private:
  int pageCount_ = 0;
  bool finished_ = false;
};

}  // namespace livro

/// Name of one establishment's file of a split output: "x.pdf", company 1 and establishment 2
/// give "x-0001-0002.pdf".
std::string SplitFileName(const std::string& path, int companyCode, int establishmentCode);

/// The output kind of a file name by its extension (.pdf, .png, .txt, any letter case); raises
/// Exception for any other.
livro::OutputKind OutputKindForPath(const std::string& path);

/// Name of one PNG page: "x.png" and page 1 give "x-001.png".
std::string PngPageFileName(const std::string& path, int pageNumber);

/// Removes the pages an earlier, longer PNG output `path` left ("x-013.png" and on, after
/// `pageCount` 12), so the folder holds the new book's pages only.
void RemoveStalePngPages(const std::string& path, std::size_t pageCount);

/// Opens the output `path` for pages of a layout in `mode`. PDF and PNG draw graphic pages and
/// text pages (these in a monospaced font, one cell a character); text output takes text pages
/// only. Raises Exception for an unknown extension, a graphic layout to .txt, or a file that
/// cannot be created.
std::unique_ptr<livro::FileOutput> CreateOutput(const std::string& path, livro::LayoutMode mode,
                                                const livro::FileOutputOptions& options = {});
