// Joining PDF parts: the pages, text, bookmarks (linked across parts), page labels and metadata a
// reader sees in one file; a part that cannot be read fails the join leaving no file.
#include "host/render/pdf_join.h"

// Checks JoinPdfFiles by writing small PDF parts, joining them and reading the result back with
// other tools. WritePart turns a Part description into a file through cairo, WriteNestedPart
// builds one object by object, and the joined file is examined with the qpdf and pdftotext
// commands and through QPDF itself. OutlineReader and Labels reduce bookmarks and page labels to
// plain text, so that a case can state them as expected strings. The macro has to stand before the
// qpdf headers, which read it to choose between PointerHolder and std::shared_ptr.
#define POINTERHOLDER_TRANSITION 4
#include <cairo-pdf.h>
#include <cairo.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFOutlineDocumentHelper.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageLabelDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>
#include <string>
#include <vector>

#include "host/render/render_error.h"
#include "render_test_support.h"

namespace {

namespace fs = std::filesystem;

// Bookmarks are listed in outline order: one of level n hangs under the last one of level n - 1
// written before it, so a parent has to come first.
struct Bookmark {
  int Level;  // 0: top
  std::string Title;
  int Page;  // 1-based, in its part
};

struct Part {
  int Pages;                        // 0: a PDF without pages (not written by cairo)
  std::vector<std::string> Labels;  // by page; empty: no label set on that page
  std::vector<Bookmark> Bookmarks;
};

// A part as the print writes it: cairo's PDF with a text on each page, labels and bookmarks.
void WritePart(const Part& part, int index, const std::string& path) {
  if (part.Pages == 0) {
    QPDF empty;
    empty.emptyPDF();
    QPDFWriter writer(empty, path.c_str());
    writer.write();
    return;
  }
  std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> surface(
      cairo_pdf_surface_create(path.c_str(), 300, 200), &cairo_surface_destroy);
  std::unique_ptr<cairo_t, decltype(&cairo_destroy)> cr(cairo_create(surface.get()),
                                                        &cairo_destroy);
  std::map<int, int> open;  // the last bookmark of each level
  for (int page = 1; page <= part.Pages; ++page) {
    for (const Bookmark& b : part.Bookmarks) {
      if (b.Page != page) continue;
      // For level 1 the parent is the id kept for level 0, which is the latest top bookmark, so
      // Março goes under Empresa C and not under Empresa B.
      const int parent = b.Level == 0 ? CAIRO_PDF_OUTLINE_ROOT : open[b.Level - 1];
      // The target is the page number within the part. The join has to move it by the pages of the
      // parts before.
      open[b.Level] = cairo_pdf_surface_add_outline(
          surface.get(), parent, b.Title.c_str(), ("page=" + std::to_string(page)).c_str(),
          b.Level == 0 ? CAIRO_PDF_OUTLINE_FLAG_OPEN : static_cast<cairo_pdf_outline_flags_t>(0));
    }
    const std::size_t at = static_cast<std::size_t>(page - 1);
    if (at < part.Labels.size() && !part.Labels[at].empty()) {
      cairo_pdf_surface_set_page_label(surface.get(), part.Labels[at].c_str());
    }
    cairo_move_to(cr.get(), 20, 100);
    cairo_show_text(cr.get(),
                    ("parte" + std::to_string(index) + " pagina" + std::to_string(page)).c_str());
    cairo_show_page(cr.get());
  }
  // The context is released before the surface is finished. Finishing writes the rest of the file,
  // so the status is read after it to catch write errors as well.
  cr.reset();
  cairo_surface_finish(surface.get());
  // ASSERT leaves WritePart only; the calling test goes on with the failure recorded.
  ASSERT_EQ(cairo_surface_status(surface.get()), CAIRO_STATUS_SUCCESS);
}

// The bookmarks as "title@page", nested by indentation, each level checked for its links: its
// items' /Parent, /Prev and /Next and its parent's /First and /Last.
class OutlineReader {
 public:
  // Maps each page object to its 1-based place, so that a bookmark's destination can be shown as a
  // page number.
  explicit OutlineReader(QPDF& pdf) : pdf_(pdf) {
    int n = 0;
    for (QPDFPageObjectHelper& page : QPDFPageDocumentHelper(pdf).getAllPages()) {
      pages_[page.getObjectHandle().getObjGen()] = ++n;
    }
  }

  std::string Read() {
    QPDFObjectHandle root = pdf_.getRoot().getKey("/Outlines");
    if (!root.isDictionary()) return "";
    std::string text;
    Level(root, 0, text);
    return text;
  }

 private:
  // Follows /First and then /Next until the key is absent, appending one line an item and
  // descending into its children before the next sibling. previous holds the item just passed,
  // which the /Prev and /Last checks need.
  void Level(QPDFObjectHandle parent, int depth, std::string& text) {
    QPDFObjectHandle item = parent.getKey("/First"), previous = QPDFObjectHandle::newNull();
    while (item.isDictionary()) {
      EXPECT_EQ(item.getKey("/Parent").getObjGen(), parent.getObjGen());
      if (previous.isNull()) {
        EXPECT_FALSE(item.hasKey("/Prev"));
      } else {
        EXPECT_EQ(item.getKey("/Prev").getObjGen(), previous.getObjGen());
      }
      QPDFObjectHandle dest = item.getKey("/Dest");
      // The first element of a destination array is the page object. Page 0 in the text means that
      // there is no such array or that its page is not in the document's tree.
      const int page = dest.isArray() ? pages_[dest.getArrayItem(0).getObjGen()] : 0;
      text += std::string(static_cast<std::size_t>(depth) * 2, ' ') +
              item.getKey("/Title").getUTF8Value() + "@" + std::to_string(page) + "\n";
      Level(item, depth + 1, text);
      previous = item;
      item = item.getKey("/Next");
    }
    // Null here means the parent had no children, so there is no /Last to compare; that is how the
    // recursion ends at a leaf.
    if (!previous.isNull()) {
      EXPECT_EQ(parent.getKey("/Last").getObjGen(), previous.getObjGen());
    }
  }

  QPDF& pdf_;
  std::map<QPDFObjGen, int> pages_;
};

// Each page's label as a reader shows it (its number when it has none).
std::vector<std::string> Labels(QPDF& pdf) {
  QPDFPageLabelDocumentHelper labels(pdf);
  std::vector<std::string> texts;
  const auto count = static_cast<long long>(QPDFPageDocumentHelper(pdf).getAllPages().size());
  for (long long i = 0; i < count; ++i) {
    QPDFObjectHandle label =
        labels.hasPageLabels() ? labels.getLabelForPage(i) : QPDFObjectHandle::newNull();
    if (!label.isDictionary()) {
      texts.push_back(std::to_string(i + 1));
      continue;
    }
    std::string text = label.getKey("/P").isString() ? label.getKey("/P").getUTF8Value() : "";
    // /P is the prefix, and /S with /D asks for a decimal number from /St, which counts as 1 when
    // absent. A prefix of Folha and a space with /St 2 gives Folha 2.
    if (label.getKey("/S").isName() && label.getKey("/S").getName() == "/D") {
      text +=
          std::to_string(label.getKey("/St").isInteger() ? label.getKey("/St").getIntValue() : 1);
    }
    texts.push_back(text);
  }
  return texts;
}

struct JoinCase {
  const char* Name;
  std::vector<Part> Parts;
  std::string Outline;
  std::vector<std::string> Labels;
};

class PdfJoin : public ::testing::TestWithParam<JoinCase> {
 protected:
  // Parts are numbered from 1 in file name and text, and their paths are returned in joining
  // order.
  std::vector<std::string> WriteParts(const std::vector<Part>& parts) {
    std::vector<std::string> paths;
    for (std::size_t i = 0; i < parts.size(); ++i) {
      paths.push_back(folder_.File("parte-" + std::to_string(i + 1) + ".pdf"));
      WritePart(parts[i], static_cast<int>(i + 1), paths.back());
    }
    return paths;
  }
  ScratchFolder folder_;
};

TEST_P(PdfJoin, ShowsThePartsAsOneFile) {
  const JoinCase& c = GetParam();
  const std::string target = folder_.File("livro.pdf");
  const livro::PdfMetadata info{"Livro — Apuração", "Empresa Ltda", "Período 2020", "livro-icms"};
  JoinPdfFiles(WriteParts(c.Parts), target, info);

  // qpdf --check reads through the whole file; the words searched for are part of its message for
  // a file without errors.
  EXPECT_NE(RunCommand("qpdf --check '" + target + "' 2>&1").find("No syntax or stream encoding"),
            std::string::npos)
      << RunCommand("qpdf --check '" + target + "' 2>&1");
  // pdftotext ends each page with a form feed, so the exact string proves the page order and that
  // no page is lost or repeated. A part of 0 pages adds nothing.
  std::string expectedText;
  for (std::size_t i = 0; i < c.Parts.size(); ++i) {
    for (int page = 1; page <= c.Parts[i].Pages; ++page) {
      expectedText += "parte" + std::to_string(i + 1) + " pagina" + std::to_string(page) + "\n\n\f";
    }
  }
  EXPECT_EQ(RunCommand("pdftotext '" + target + "' - 2>&1"), expectedText);

  QPDF joined;
  joined.processFile(target.c_str());
  EXPECT_FALSE(joined.anyWarnings());
  EXPECT_EQ(OutlineReader(joined).Read(), c.Outline);
  EXPECT_EQ(Labels(joined), c.Labels);
  QPDFObjectHandle meta = joined.getTrailer().getKey("/Info");
  EXPECT_EQ(meta.getKey("/Title").getUTF8Value(), info.Title);
  EXPECT_EQ(meta.getKey("/Author").getUTF8Value(), info.Author);
  EXPECT_EQ(meta.getKey("/Subject").getUTF8Value(), info.Subject);
  EXPECT_EQ(meta.getKey("/Creator").getUTF8Value(), info.Creator);
  // The producer is expected from the first part, so the check applies when cairo wrote that part,
  // which it does for parts with pages. rfind with position 0 tests for a prefix.
  if (c.Parts.front().Pages > 0) {
    EXPECT_EQ(meta.getKey("/Producer").getUTF8Value().rfind("cairo", 0), 0u);
  }
}

// "1" to "n": the labels of pages that have none.
std::vector<std::string> Numbers(int n) {
  std::vector<std::string> numbers;
  for (int i = 1; i <= n; ++i) numbers.push_back(std::to_string(i));
  return numbers;
}

// Expected pages are the part's page plus the pages of the parts before it. In
// SomePartsWithoutBookmarks, Ação is on page 2 of the second part, so 1 + 2 = 3, and Última on
// page 1 of the fourth, so 1 + 2 + 1 + 1 = 5. In ManyPages, Meio is at 2 + 1500 = 1502.
INSTANTIATE_TEST_SUITE_P(
    Parts, PdfJoin,
    ::testing::Values(
        // Bookmarks in every part, nested, linked into one list of top-level bookmarks.
        JoinCase{"BookmarksInEveryPart",
                 {{3, {}, {{0, "Empresa A", 1}, {1, "Janeiro", 2}, {1, "Fevereiro", 3}}},
                  {2, {}, {{0, "Empresa B", 1}, {0, "Empresa C", 2}, {1, "Março", 2}}},
                  {1, {}, {{0, "Empresa D", 1}}}},
                 "Empresa A@1\n  Janeiro@2\n  Fevereiro@3\nEmpresa B@4\nEmpresa C@5\n"
                 "  Março@5\nEmpresa D@6\n",
                 {"1", "2", "3", "4", "5", "6"}},
        // Parts without bookmarks first, between and last.
        JoinCase{"SomePartsWithoutBookmarks",
                 {{1, {}, {}},
                  {2, {}, {{0, "Ação", 2}}},
                  {1, {}, {}},
                  {1, {}, {{0, "Última", 1}, {1, "Dentro", 1}}},
                  {2, {}, {}}},
                 "Ação@3\nÚltima@5\n  Dentro@5\n",
                 {"1", "2", "3", "4", "5", "6", "7"}},
        JoinCase{"NoBookmarks", {{2, {}, {}}, {1, {}, {}}}, "", {"1", "2", "3"}},
        // Labels kept; pages without one show their page number in the joined file.
        JoinCase{"Labels",
                 {{2, {}, {}},
                  {4, {"Termo de abertura", "Folha 1", "Folha 2", ""}, {{0, "Livro", 1}}},
                  {2, {}, {}},
                  {2, {"", "Termo de encerramento"}, {}}},
                 "Livro@3\n",
                 {"1", "2", "Termo de abertura", "Folha 1", "Folha 2", "6", "7", "8", "9",
                  "Termo de encerramento"}},
        // A part of more pages than are read from one opening of it.
        JoinCase{"ManyPages",
                 {{2, {}, {{0, "A", 1}}},
                  {2100, {}, {{0, "Início", 1}, {1, "Meio", 1500}, {0, "Fim", 2100}}},
                  {1, {}, {{0, "Z", 1}}}},
                 "A@1\nInício@3\n  Meio@1502\nFim@2102\nZ@2103\n",
                 Numbers(2103)},
        // A part without pages adds nothing.
        JoinCase{"EmptyPart",
                 {{2, {}, {{0, "Primeira", 1}}}, {0, {}, {}}, {1, {"Fim"}, {{0, "Segunda", 1}}}},
                 "Primeira@1\nSegunda@3\n",
                 {"1", "2", "Fim"}}),
    [](const ::testing::TestParamInfo<JoinCase>& p) { return std::string(p.param.Name); });

// A part whose pages take their resources and size from the nodes above them, in a tree of two
// levels: the joined pages have them (the joined tree has one level). The first page links to the
// second, which is so reached before its turn in the tree.
void WriteNestedPart(const std::string& path) {
  QPDF pdf;
  pdf.emptyPDF();
  QPDFObjectHandle font = pdf.makeIndirectObject(QPDFObjectHandle::parse(
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"));
  QPDFObjectHandle fonts = QPDFObjectHandle::newDictionary();
  fonts.replaceKey("/F1", font);
  QPDFObjectHandle resources = QPDFObjectHandle::newDictionary();
  resources.replaceKey("/Font", fonts);
  QPDFObjectHandle root = pdf.getRoot().getKey("/Pages");
  // Resources sit on the root and the /MediaBox on the middle node, so each page has to inherit
  // from two different levels.
  root.replaceKey("/Resources", resources);
  QPDFObjectHandle middle = pdf.makeIndirectObject(
      QPDFObjectHandle::parse("<< /Type /Pages /MediaBox [0 0 300 200] /Count 2 >>"));
  middle.replaceKey("/Parent", root);
  QPDFObjectHandle kids = QPDFObjectHandle::newArray();
  for (int i = 1; i <= 2; ++i) {
    QPDFObjectHandle page = pdf.makeIndirectObject(QPDFObjectHandle::parse("<< /Type /Page >>"));
    page.replaceKey("/Parent", middle);
    page.replaceKey("/Contents",
                    QPDFObjectHandle::newStream(
                        &pdf, "BT /F1 12 Tf 20 100 Td (aninhada" + std::to_string(i) + ") Tj ET"));
    kids.appendItem(page);
  }
  QPDFObjectHandle link = QPDFObjectHandle::parse(
      "<< /Type /Annot /Subtype /Link /Rect [10 10 50 20] /Border [0 0 0] >>");
  // /Dest refers to the page object and not to a number, so copying the first page with its
  // annotations leads to the second one.
  link.replaceKey("/Dest", QPDFObjectHandle::newArray(std::vector<QPDFObjectHandle>{
                               kids.getArrayItem(1), QPDFObjectHandle::newName("/Fit")}));
  kids.getArrayItem(0).replaceKey("/Annots",
                                  QPDFObjectHandle::newArray(std::vector<QPDFObjectHandle>{link}));
  middle.replaceKey("/Kids", kids);
  root.replaceKey("/Kids", QPDFObjectHandle::newArray(std::vector<QPDFObjectHandle>{middle}));
  // /Count is the number of pages below the node, not of its direct children: two pages, one
  // child.
  root.replaceKey("/Count", QPDFObjectHandle::newInteger(2));
  QPDFWriter writer(pdf, path.c_str());
  writer.write();
}

TEST(PdfJoinTree, GivesEachPageWhatItInherits) {
  ScratchFolder folder;
  const std::string first = folder.File("parte-1.pdf"), second = folder.File("parte-2.pdf");
  const std::string target = folder.File("livro.pdf");
  WritePart({1, {}, {{0, "A", 1}}}, 1, first);
  WriteNestedPart(second);
  ASSERT_EQ(RunCommand("qpdf --show-npages '" + second + "'"), "2\n");
  JoinPdfFiles({first, second}, target, {});
  EXPECT_NE(RunCommand("qpdf --check '" + target + "' 2>&1").find("No syntax or stream encoding"),
            std::string::npos)
      << RunCommand("qpdf --check '" + target + "' 2>&1");
  EXPECT_EQ(RunCommand("pdftotext '" + target + "' - 2>&1"),
            "parte1 pagina1\n\n\faninhada1\n\n\faninhada2\n\n\f");
  QPDF joined;
  joined.processFile(target.c_str());
  QPDFObjectHandle tree = joined.getRoot().getKey("/Pages");
  ASSERT_EQ(tree.getKey("/Kids").getArrayNItems(), 3);
  // Starts at 1 because page 0 comes from the first part, the one written by cairo.
  for (int i = 1; i < 3; ++i) {
    QPDFObjectHandle page = tree.getKey("/Kids").getArrayItem(i);
    EXPECT_EQ(page.getKey("/Parent").getObjGen(), tree.getObjGen());
    // getKey looks at the page's own dictionary and not at its parents, so these values must have
    // been copied down to the page.
    EXPECT_EQ(page.getKey("/MediaBox").unparse(), "[ 0 0 300 200 ]");
    EXPECT_TRUE(page.getKey("/Resources").getKey("/Font").getKey("/F1").isDictionary());
  }
  QPDFObjectHandle link = tree.getKey("/Kids").getArrayItem(1).getKey("/Annots").getArrayItem(0);
  // The link must lead to the page object in the tree, not to a second copy of that page.
  EXPECT_EQ(link.getKey("/Dest").getArrayItem(0).getObjGen(),
            tree.getKey("/Kids").getArrayItem(2).getObjGen());
}

struct BrokenCase {
  const char* Name;
  std::string Content;  // of the second part; "-": no such file; "<half>": half a valid part
};

class PdfJoinBrokenPart : public ::testing::TestWithParam<BrokenCase> {
 protected:
  ScratchFolder folder_;
};

// A part that cannot be read fails the join, naming the output, and leaves no output.
TEST_P(PdfJoinBrokenPart, FailsLeavingNoFile) {
  const BrokenCase& c = GetParam();
  const std::string first = folder_.File("parte-1.pdf"), second = folder_.File("parte-2.pdf");
  WritePart({3, {}, {{0, "A", 1}}}, 1, first);
  // Half a file keeps the PDF header but loses the cross-reference table and trailer, which cairo
  // writes at the end.
  if (c.Content == "<half>") {
    WritePart({3, {}, {{0, "B", 1}}}, 2, second);
    const std::string whole = ReadFile(second);
    std::ofstream(second, std::ios::binary | std::ios::trunc) << whole.substr(0, whole.size() / 2);
  } else if (c.Content != "-") {
    std::ofstream(second, std::ios::binary) << c.Content;
  }
  const std::string target = folder_.File("livro.pdf");
  std::ofstream(target).flush();  // the caller's temporary file, already there
  try {
    JoinPdfFiles({first, second}, target, {});
    ADD_FAILURE() << "the join did not fail";
  } catch (const ERenderError& e) {
    // The beginning of the message is compared alone, as the rest depends on the cause.
    EXPECT_EQ(std::string(e.what()).rfind(
                  "Não foi possível juntar as partes do PDF em '" + target + "': ", 0),
              0u)
        << e.what();
  }
  // Since the target existed before the call, the join has to delete it, not merely avoid creating
  // it.
  EXPECT_FALSE(fs::exists(target));
}

INSTANTIATE_TEST_SUITE_P(Parts, PdfJoinBrokenPart,
                         ::testing::Values(BrokenCase{"Missing", "-"},
                                           BrokenCase{"NotAPdf", "isto não é um PDF\n"},
                                           BrokenCase{"Truncated", "<half>"}),
                         [](const ::testing::TestParamInfo<BrokenCase>& p) {
                           return std::string(p.param.Name);
                         });

}  // namespace
