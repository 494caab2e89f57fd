// Document: pages streamed out, then fonts, outline, labels, page tree, catalog and trailer.
#include "host/pdf/pdf_document.h"

#include "host/pdf/pdf_error.h"
#include "host/pdf/pdf_numbers.h"

namespace livro::pdf {

namespace {

// Assembles a PDF while its pages are being handed over. AddPage writes a page's content and
// dictionary at once, whereas bookmarks and page labels are gathered in memory until Finish.
// Objects refer to one another by numbers reserved beforehand, which lets a page name a parent
// that is written much later. A bookmark waits in pendingMarks_ for the next AddPage, so Bookmark
// is called before the page it should open. Finish comes last: it writes what was gathered, then
// the catalog and the trailer.
constexpr const char* kVersion = "1.7";
constexpr std::size_t kKidsPerLine = 10;

}  // namespace

// The deflater reads options_ and not `options`, which has been moved from by then; options_
// therefore has to be declared ahead of deflater_.
Document::Document(ObjectWriter::Sink sink, DocumentInfo info, DocumentOptions options)
    : info_(std::move(info)),
      options_(std::move(options)),
      writer_(std::move(sink), kVersion),
      deflater_(options_.Codec, options_.CompressionLevel) {
  // Reserved here because each page names the tree as its /Parent, while the tree itself is
  // written in Finish, once the pages are known.
  pageTree_ = writer_.Reserve();
}

Document::~Document() = default;

// openAt_[n] holds the index of the latest item at level n that can still take children, or -1.
// Levels may be skipped: a level 2 title straight after a level 0 one becomes its child, because
// the search below passes over the empty level 1.
void Document::Bookmark(int level, const std::string& title, bool open) {
  if (level < 0) return;
  const auto l = static_cast<std::size_t>(level);
  if (openAt_.size() <= l) openAt_.resize(l + 1, -1);
  OutlineItem item;
  item.Title = title;
  item.Open = open;
  for (std::size_t above = l; above > 0; --above) {
    if (openAt_[above - 1] >= 0) {
      item.Parent = openAt_[above - 1];
      break;
    }
  }
  const int index = static_cast<int>(outline_.size());
  // Linked after the parent's last child (or the last top-level item).
  int last = -1;
  if (item.Parent >= 0) {
    last = outline_[static_cast<std::size_t>(item.Parent)].Last;
  } else {
    for (int i = index - 1; i >= 0; --i) {
      if (outline_[static_cast<std::size_t>(i)].Parent < 0) {
        last = i;
        break;
      }
    }
  }
  item.Prev = last;
  outline_.push_back(std::move(item));
  if (last >= 0) outline_[static_cast<std::size_t>(last)].Next = index;
  // The parent is looked up again after push_back, which may have moved the items and left earlier
  // references dangling.
  if (const int p = outline_.back().Parent; p >= 0) {
    OutlineItem& parent = outline_[static_cast<std::size_t>(p)];
    if (parent.First < 0) parent.First = index;
    parent.Last = index;
  }
  openAt_[l] = index;
  // Deeper levels belong to the item before. Without this, the titles A (0), B (1), C (0), D (2)
  // would put D under B instead of C.
  for (std::size_t below = l + 1; below < openAt_.size(); ++below) openAt_[below] = -1;
  pendingMarks_.push_back(index);
}

void Document::AddPage(double width, double height, Content& content, const std::string& label) {
  const std::uint32_t stream = writer_.Reserve(), page = writer_.Reserve();
  // Data() also closes a text object left open, so the stream ends complete.
  deflater_.Compress(content.Data(), packed_);
  writer_.Object(stream, StreamBody("/Filter /FlateDecode", packed_));

  pageBody_ = "<< /Type /Page /Parent ";
  AppendRef(pageBody_, pageTree_);
  pageBody_ += " /MediaBox [0 0 ";
  AppendNumber(pageBody_, width);
  pageBody_ += ' ';
  AppendNumber(pageBody_, height);
  pageBody_ += "] /Resources <<";
  if (!content.Fonts().empty()) {
    pageBody_ += " /Font <<";
    for (const int font : content.Fonts()) {
      pageBody_ += " /" + fonts_.Resource(font) + ' ';
      AppendRef(pageBody_, fonts_.Number(font, writer_));
    }
    pageBody_ += " >>";
  }
  pageBody_ += " >> /Contents ";
  AppendRef(pageBody_, stream);
  pageBody_ += " >>";
  writer_.Object(page, pageBody_);

  AddLabel(static_cast<long long>(pages_.size()), label);
  for (const int mark : pendingMarks_) {
    outline_[static_cast<std::size_t>(mark)].Page = page;
    // PDF measures upwards from the bottom edge, so the page height is its top.
    outline_[static_cast<std::size_t>(mark)].Top = height;
  }
  pendingMarks_.clear();
  pages_.push_back(page);
}

// Builds the /Nums entries of the page labels; an entry holds from its page index until the next
// one. The pages "Folha 6", "Folha 7", "Anexo" give two entries: index 0 with prefix "Folha "
// starting at 6, and index 2 with the fixed text "Anexo".
void Document::AddLabel(long long index, const std::string& label) {
  if (label.empty()) {
    if (range_.Kind == LabelRange::None) return;
    // A page without a label after labelled ones shows its number.
    AppendInteger(labels_, index);
    labels_ += " << /S /D /St ";
    AppendInteger(labels_, index + 1);
    labels_ += " >>\n";
    range_ = {};
    return;
  }
  // The label tree needs an entry for page index 0, so pages before the first label get plain
  // numbers from 1.
  if (!anyLabel_ && index > 0) labels_ += "0 << /S /D /St 1 >>\n";
  anyLabel_ = true;
  // A label ending in a number (without leading zeros) that goes on from the page before under
  // the same prefix continues its range: "Folha 7" after "Folha 6".
  std::size_t digits = label.size();
  while (digits > 0 && label[digits - 1] >= '0' && label[digits - 1] <= '9') --digits;
  long long number = 0;
  // "Folha 007" counts as fixed text, because /S /D would show it as "Folha 7". At most nine
  // digits are taken as a number.
  const bool numbered = digits < label.size() && label[digits] != '0' && label.size() - digits < 10;
  if (numbered) {
    for (std::size_t i = digits; i < label.size(); ++i) number = number * 10 + (label[i] - '0');
  }
  const std::string_view prefix = numbered ? std::string_view(label).substr(0, digits) : label;
  if (numbered && range_.Kind == LabelRange::Numbered && range_.Prefix == prefix &&
      range_.Next == number) {
    ++range_.Next;
    return;
  }
  AppendInteger(labels_, index);
  labels_ += " << /P " + TextString(prefix);
  if (numbered) labels_ += " /S /D";
  // Without /S the reader shows the prefix alone, and the start value has no effect.
  labels_ += " /St ";
  AppendInteger(labels_, numbered ? number : 1);
  labels_ += " >>\n";
  range_.Kind = numbered ? LabelRange::Numbered : LabelRange::Fixed;
  range_.Prefix = prefix;
  range_.Next = number + 1;
}

// Counts the descendants on view once `item` is open: each child, plus what shows below the
// children that are open themselves. Two children, one of them closed over three more, count 2;
// with that child open they count 5.
long long Document::Visible(int item) const {
  long long count = 0;
  for (int child = outline_[static_cast<std::size_t>(item)].First; child >= 0;
       child = outline_[static_cast<std::size_t>(child)].Next) {
    const OutlineItem& c = outline_[static_cast<std::size_t>(child)];
    count += 1 + (c.Open ? Visible(child) : 0);
  }
  return count;
}

void Document::WriteOutline(std::uint32_t root) {
  std::vector<std::uint32_t> numbers(outline_.size());
  // Items refer forwards to their next sibling and children, so all numbers are needed before the
  // first item is written.
  for (auto& n : numbers) n = writer_.Reserve();
  const auto ref = [&](int i) {
    std::string r;
    // A negative index stands for the outline root, the parent of top-level items.
    AppendRef(r, i < 0 ? root : numbers[static_cast<std::size_t>(i)]);
    return r;
  };
  int first = -1, last = -1;
  long long count = 0;
  std::string body;
  for (std::size_t i = 0; i < outline_.size(); ++i) {
    const OutlineItem& item = outline_[i];
    if (item.Parent < 0) {
      if (first < 0) first = static_cast<int>(i);
      last = static_cast<int>(i);
      count += 1 + (item.Open ? Visible(static_cast<int>(i)) : 0);
    }
    body = "<< /Title " + TextString(item.Title) + " /Parent " + ref(item.Parent);
    if (item.Prev >= 0) body += " /Prev " + ref(item.Prev);
    if (item.Next >= 0) body += " /Next " + ref(item.Next);
    if (item.First >= 0) {
      body += " /First " + ref(item.First) + " /Last " + ref(item.Last) + " /Count ";
      const long long v = Visible(static_cast<int>(i));
      // The sign carries the state: positive for an open item, negative for a closed one, with the
      // number that opening it would reveal.
      AppendInteger(body, item.Open ? v : -v);
    }
    if (item.Page != 0) {
      body += " /Dest [";
      AppendRef(body, item.Page);
      // A zoom of 0 keeps the reader's current magnification.
      body += " /XYZ 0 ";
      AppendNumber(body, item.Top);
      body += " 0]";
    }
    writer_.Object(numbers[i], body + " >>");
  }
  body = "<< /Type /Outlines /First " + ref(first) + " /Last " + ref(last) + " /Count ";
  AppendInteger(body, count);
  writer_.Object(root, body + " >>");
}

void Document::Finish(const std::vector<Attachment>& attachments) {
  // Has to come before the leftover bookmarks are placed, as pages_.back() needs a page. AddPage
  // also takes up the waiting bookmarks, so a document with titles alone opens them on the blank
  // page.
  if (pages_.empty()) {
    // A PDF has a page at least: an empty A4 landscape one.
    Content blank;
    blank.Begin(595);
    AddPage(842, 595, blank, "");
  }
  // Bookmarks after the last page open onto it.
  for (const int mark : pendingMarks_)
    outline_[static_cast<std::size_t>(mark)].Page = pages_.back();
  pendingMarks_.clear();

  // Comes after the last AddPage, the blank page included, because AddPage still asks fonts_ for
  // object numbers.
  fonts_.Write(writer_, deflater_);

  std::string tree = "<< /Type /Pages /Count ";
  AppendInteger(tree, static_cast<long long>(pages_.size()));
  tree += " /Kids [";
  for (std::size_t i = 0; i < pages_.size(); ++i) {
    tree += i % kKidsPerLine == 0 ? '\n' : ' ';
    AppendRef(tree, pages_[i]);
  }
  writer_.Object(pageTree_, tree + "\n] >>");

  // Reserved early but written last, since the optional parts below add their entries to `root`
  // first.
  const std::uint32_t catalog = writer_.Reserve();
  std::string root = "<< /Type /Catalog /Pages ";
  AppendRef(root, pageTree_);
  if (!outline_.empty()) {
    const std::uint32_t outlines = writer_.Reserve();
    WriteOutline(outlines);
    root += " /Outlines ";
    AppendRef(root, outlines);
    root += " /PageMode /UseOutlines";
  }
  if (anyLabel_) {
    const std::uint32_t labels = writer_.Reserve();
    writer_.Object(labels, "<< /Nums [\n" + labels_ + "] >>");
    root += " /PageLabels ";
    AppendRef(root, labels);
  }
  if (options_.Archival) {
    const std::string profile = ReadColourProfile(options_.ColourProfile);
    root += ' ' + WriteArchiveObjects(writer_, deflater_, info_, profile, attachments);
  }
  if (options_.ReportFonts) {
    const std::uint32_t report = writer_.Reserve();
    writer_.Object(report, StreamBody("", fonts_.Report()));
    root += " /LivroFonts ";
    AppendRef(root, report);
  }
  writer_.Object(catalog, root + " >>");
  const std::uint32_t info = writer_.Reserve();
  writer_.Object(info, InfoDictionary(info_));
  // Title, page count and bytes written so far seed the identifier, so documents of the same title
  // still tend to differ.
  writer_.Finish(catalog, info,
                 MakeDocumentId(info_.Title + "\n" + std::to_string(pages_.size()) + "\n" +
                                std::to_string(writer_.Offset())));
}

}  // namespace livro::pdf
