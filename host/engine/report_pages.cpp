// Pagination: where a section goes, when pages open and close, and what each page carries.
#include <fmt/format.h>

#include <algorithm>
#include <optional>

#include "host/base/exception.h"
#include "host/engine/engine_error.h"
#include "host/engine/report_impl.h"

namespace {

/// Heights are sums of decimal layout values: allow for rounding.
constexpr double kFitTolerance = 1e-6;
constexpr int kHeaderSection = 1;
/// Strings of closed pages kept for the texts of the next ones: a few pages' worth.
constexpr std::size_t kSpareStrings = 1024;

/// Clears a flag when the scope ends, also by an exception.
class FlagReset {
 public:
  explicit FlagReset(bool& flag) : flag_(flag) {}
  ~FlagReset() { flag_ = false; }
  FlagReset(const FlagReset&) = delete;
  FlagReset& operator=(const FlagReset&) = delete;

 private:
  bool& flag_;
};

}  // namespace

TkrwReport::Impl::Impl(TkrwReport& report) : Owner(report) {
  Main.Layout = report.layout_.get();
  Main.Params = &report.params_;
}

livro::pqSection& TkrwReport::Impl::Section(const livro::PrintSource& source, int number) const {
  livro::pqSection* section = source.Layout->FindSection(number);
  if (section == nullptr) {
    throw EEngineError(fmt::format("A seção {} não existe no layout do relatório.", number));
  }
  return *section;
}

void TkrwReport::Impl::StartPass(int pass) {
  DiscardPage();
  Pass = pass;
  PageIndex = 0;
  Owner.pageCount_ = 0;
  Owner.pageEnd_ = false;
  if (Marker) Marker->StartPass();
}

bool TkrwReport::Impl::CanPrint(const livro::PrintSource& source, double height) const {
  double body = source.Layout->BodyHeight();
  if (PageSource == &source && !Owner.pageEnd_) return Used + height <= body + kFitTolerance;
  double header = 0;
  if (source.HasHeader) {
    // As the header would print now: its growing labels hold the texts it shows.
    if (const livro::pqSection* first = source.Layout->FindSection(kHeaderSection)) {
      header = HeightNow(source, *first);
    }
  }
  return header + height <= body + kFitTolerance;
}

bool TkrwReport::Impl::GoesOnOpenPage(const livro::PrintSource& source,
                                      const livro::pqSection& section) const {
  if (PageSource != &source) return false;
  if (HeaderPhase) return true;  // the header's own sections never break the page
  if (Owner.pageEnd_) return false;
  // A section taller than an empty page still prints, on a page of its own.
  return !BodyStarted || Used + HeightNow(source, section) + section.FootHeight <=
                             source.Layout->BodyHeight() + kFitTolerance;
}

void TkrwReport::Impl::PrintSection(const livro::PrintSource& source, int number) {
  livro::pqSection& section = Section(source, number);
  Place(source, section);
  bool events = source.HasHeader;
  if (events && Owner.OnBeforeSection) {
    Owner.OnBeforeSection(&Owner, number);
    if (PageSource != &source) Place(source, section);  // the handler ended the page
  }
  Emit(source, section);
  if (events && Owner.OnAfterSection) Owner.OnAfterSection(&Owner, number);
}

void TkrwReport::Impl::Place(const livro::PrintSource& source, const livro::pqSection& section) {
  // After-page handlers may print while a page closes: look again after every close.
  while (!GoesOnOpenPage(source, section)) {
    if (PageSource == nullptr) {
      OpenPage(source);
      return;
    }
    ClosePage();
  }
}

void TkrwReport::Impl::OpenPage(const livro::PrintSource& source) {
  Owner.pageEnd_ = false;
  PageSource = &source;
  Used = 0;
  BodyStarted = false;
  LastBody = nullptr;
  PageIndex = Owner.pageCount_ + 1;
  Page.reset();
  if (Owner.drawNormal_ && Owner.sink_ != nullptr) {
    Page.emplace();
    Page->Texts = std::move(spareTexts_);
    Page->Texts.clear();
    Page->Shapes = std::move(spareShapes_);
    Page->Shapes.clear();
    Page->Mode = source.Layout->Mode;
    Page->Width = source.Layout->PageWidth;
    Page->Height = source.Layout->PageHeight;
    Page->Number = PageIndex;
  }
  if (!source.HasHeader) return;
  HeaderPhase = true;
  FlagReset endOfHeader(HeaderPhase);
  if (Owner.OnBeforeSection) Owner.OnBeforeSection(&Owner, kHeaderSection);
  if (const livro::pqSection* header = source.Layout->FindSection(kHeaderSection)) {
    Emit(source, *header);
  }
  if (Owner.OnAfterSection) Owner.OnAfterSection(&Owner, kHeaderSection);
}

void TkrwReport::Impl::ClosePage() {
  if (PageSource == nullptr) return;
  const livro::PrintSource* closing = PageSource;
  PageSource = nullptr;
  HeaderPhase = false;
  ++Owner.pageCount_;
  if (Page && LastBody != nullptr) {  // close what the last section leaves open at the foot
    const livro::pqLayout& layout = *closing->Layout;
    for (const auto& shape : LastBody->FootShapes) {
      if (!shape->Visible) continue;
      livro::PageShape drawn;
      drawn.Kind = shape->Kind;
      drawn.X = layout.MarginLeft + shape->Left;
      drawn.Y = layout.MarginTop + Used + shape->Top;
      drawn.Width = shape->Width;
      drawn.Height = shape->Height;
      drawn.LineWidth = shape->LineWidth;
      Page->Shapes.push_back(drawn);
    }
  }
  LastBody = nullptr;
  if (Page) {
    livro::Page done = std::move(*Page);
    Page.reset();
    Owner.sink_->AddPage(done);
    for (livro::PageText& text : done.Texts) {
      if (spareStrings_.size() >= kSpareStrings) break;
      spareStrings_.push_back(std::move(text.Text));
    }
    spareTexts_ = std::move(done.Texts);
    spareShapes_ = std::move(done.Shapes);
  }
  if (Owner.OnAfterPage) Owner.OnAfterPage(&Owner);
}

void TkrwReport::Impl::DiscardPage() {
  PageSource = nullptr;
  LastBody = nullptr;
  HeaderPhase = false;
  Page.reset();
}

void TkrwReport::Impl::Emit(const livro::PrintSource& source, const livro::pqSection& section) {
  // Laid out only when drawn; the first pass needs the height alone.
  const bool drawn = Page.has_value();
  if (drawn) LayOut(source, section, laid_);
  const double height = drawn ? laid_.Height : HeightNow(source, section);
  const double body = source.Layout->BodyHeight();
  if (!HeaderPhase && height > section.Height && Used + height > body + kFitTolerance) {
    EmitAcrossPages(source, section);
    return;
  }
  if (drawn) MoveWhole(laid_, source.Layout->MarginTop + Used, *Page);
  MarkPage(source, section);
  if (Owner.trace_ != nullptr) Trace(source, section);
  Used += height;
  if (!HeaderPhase) {
    BodyStarted = true;
    LastBody = &section;
  }
}

void TkrwReport::Impl::EmitAcrossPages(const livro::PrintSource& source,
                                       const livro::pqSection& section) {
  if (Owner.trace_ != nullptr) Trace(source, section);
  // Kept across the page ends: after-page handlers may print other sections meanwhile.
  livro::LaidSection laid;
  LayOut(source, section, laid);
  const double body = source.Layout->BodyHeight();
  double from = 0;
  while (true) {
    const double room = body - Used - section.FootHeight;
    if (room <= kFitTolerance && BodyStarted) {  // nothing more goes on this page
      ClosePage();
      OpenNextPage(source);
      continue;
    }
    // On a page whose header leaves no room the rest runs over its foot, as an overlong
    // section of fixed height does.
    const bool rest = from + room + kFitTolerance >= laid.Height || room <= kFitTolerance;
    const double to = rest ? laid.Height : SliceEnd(laid, from, room);
    if (Page) AddSlice(laid, from, to, source.Layout->MarginTop + Used - from, *Page);
    if (from == 0) MarkPage(source, section);  // where the section begins
    Used += to - from;
    BodyStarted = true;
    LastBody = &section;
    if (rest) return;
    from = to;
    ClosePage();
    OpenNextPage(source);
  }
}

void TkrwReport::Impl::OpenNextPage(const livro::PrintSource& source) {
  while (PageSource != &source || Owner.pageEnd_) {
    if (PageSource == nullptr) {
      OpenPage(source);
    } else {
      ClosePage();
    }
  }
}

void TkrwReport::Impl::MarkPage(const livro::PrintSource& source, const livro::pqSection& section) {
  if (Marker && Page) {
    Marker->Section(&source == &Main, section.Number, HeaderPhase, *source.Params,
                    Owner.establishments_, *Page);
  }
}
