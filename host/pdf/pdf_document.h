// A PDF document written page by page: each page's objects go out as soon as it is added; the
// fonts, outline, page labels, page tree and archival parts when it is finished.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/pdf/pdf_archive.h"
#include "host/pdf/pdf_content.h"
#include "host/pdf/pdf_deflate.h"
#include "host/pdf/pdf_font_set.h"
#include "host/pdf/pdf_object_writer.h"

namespace livro::pdf {

struct DocumentOptions {
  /// PDF/A-2b (PDF/A-3b with attachments): XMP metadata and the sRGB output intent.
  bool Archival = true;
  /// The sRGB ICC profile of the output intent.
  std::string ColourProfile = kDefaultColourProfile;
  /// Report the fonts in the catalog (/LivroFonts) for a file that is to be joined with others.
  bool ReportFonts = false;
  /// libdeflate at level 1: faster than zlib at every level (bench/pdf_deflate_bench); on the
  /// book's pages, level 3 makes files 0.7% smaller and takes 3.5% more of a print's time.
  DeflateCodec Codec = DeflateCodec::Libdeflate;
  int CompressionLevel = 1;
};

/// Writes to `sink`; what is kept until `Finish` is small per page (its object number, its
/// label) and per bookmark.
class Document {
 public:
  Document(ObjectWriter::Sink sink, DocumentInfo info, DocumentOptions options);
  ~Document();
  Document(const Document&) = delete;
  Document& operator=(const Document&) = delete;

  FontSet& Fonts() { return fonts_; }

  /// A bookmark at `level` (0 the outermost) opening onto the next page added, under the last
  /// bookmark of the level above; `open` shows its children.
  void Bookmark(int level, const std::string& title, bool open);
  /// Adds a page `width` x `height` points with `content` (its operators) and label `label`
  /// ("" none): its content stream and page object are written now.
  void AddPage(double width, double height, Content& content, const std::string& label);
  int PageCount() const { return static_cast<int>(pages_.size()); }

  /// Writes the rest and the trailer; `attachments` are carried as the document's data.
  void Finish(const std::vector<Attachment>& attachments = {});
  /// The writer, for what a signature revision appended later needs (after `Finish`).
  const ObjectWriter& Writer() const { return writer_; }

 private:
  struct OutlineItem {
    std::string Title;
    std::uint32_t Page = 0;
    double Top = 0;
    int Parent = -1, First = -1, Last = -1, Prev = -1, Next = -1;
    bool Open = false;
  };
  void AddLabel(long long index, const std::string& label);
  void WriteOutline(std::uint32_t root);
  long long Visible(int item) const;

  DocumentInfo info_;
  DocumentOptions options_;
  ObjectWriter writer_;
  Deflater deflater_;
  FontSet fonts_;
  std::uint32_t pageTree_ = 0;
  std::vector<std::uint32_t> pages_;
  std::string labels_;  // the /Nums entries
  bool anyLabel_ = false;
  struct LabelRange {
    enum { None, Fixed, Numbered } Kind = None;
    std::string Prefix;
    long long Next = 0;  // the number the next page continues with
  } range_;
  std::vector<OutlineItem> outline_;
  std::vector<int> pendingMarks_;  // bookmarks waiting for their page
  std::vector<int> openAt_;        // last bookmark of each level (-1 none)
  std::string packed_;
  std::string pageBody_;
};

}  // namespace livro::pdf
