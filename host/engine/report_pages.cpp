// Pagination: where a section goes, when pages open and close, and what each page carries.
#include <fmt/format.h>

#include <algorithm>

#include "host/base/exception.h"
#include "host/engine/report_impl.h"

namespace {

/// Heights are sums of decimal layout values: allow for rounding.
constexpr double kFitTolerance = 1e-6;
constexpr int kHeaderSection = 1;
constexpr const char* kPageCountPlaceholder = "@PageCount";

/// Clears a flag when the scope ends, also by an exception.
class TkFlagReset {
 public:
  explicit TkFlagReset(bool& flag) : flag_(flag) {}
  ~TkFlagReset() { flag_ = false; }
  TkFlagReset(const TkFlagReset&) = delete;
  TkFlagReset& operator=(const TkFlagReset&) = delete;

 private:
  bool& flag_;
};

}  // namespace

TkrwReport::Impl::Impl(TkrwReport& report) : Owner(report) {
  Main.Layout = report.layout_.get();
  Main.Params = &report.params_;
}

TkpqSection& TkrwReport::Impl::Section(const TkPrintSource& source, int number) const {
  TkpqSection* section = source.Layout->FindSection(number);
  if (section == nullptr) {
    throw Exception(fmt::format("A seção {} não existe no layout do relatório.", number));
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

bool TkrwReport::Impl::CanPrint(const TkPrintSource& source, double height) const {
  double body = source.Layout->BodyHeight();
  if (PageSource == &source && !Owner.pageEnd_) return Used + height <= body + kFitTolerance;
  double header = 0;
  if (source.HasHeader) {
    if (const TkpqSection* first = source.Layout->FindSection(kHeaderSection)) {
      header = first->Height;
    }
  }
  return header + height <= body + kFitTolerance;
}

bool TkrwReport::Impl::GoesOnOpenPage(const TkPrintSource& source,
                                      const TkpqSection& section) const {
  if (PageSource != &source) return false;
  if (HeaderPhase) return true;  // the header's own sections never break the page
  if (Owner.pageEnd_) return false;
  // A section taller than an empty page still prints, on a page of its own.
  return !BodyStarted ||
         Used + HeightNow(source, section) <= source.Layout->BodyHeight() + kFitTolerance;
}

void TkrwReport::Impl::PrintSection(const TkPrintSource& source, int number) {
  TkpqSection& section = Section(source, number);
  Place(source, section);
  bool events = source.HasHeader;
  if (events && Owner.OnBeforeSection) {
    Owner.OnBeforeSection(&Owner, number);
    if (PageSource != &source) Place(source, section);  // the handler ended the page
  }
  Emit(source, section);
  if (events && Owner.OnAfterSection) Owner.OnAfterSection(&Owner, number);
}

void TkrwReport::Impl::Place(const TkPrintSource& source, const TkpqSection& section) {
  // After-page handlers may print while a page closes: look again after every close.
  while (!GoesOnOpenPage(source, section)) {
    if (PageSource == nullptr) {
      OpenPage(source);
      return;
    }
    ClosePage();
  }
}

void TkrwReport::Impl::OpenPage(const TkPrintSource& source) {
  Owner.pageEnd_ = false;
  PageSource = &source;
  Used = 0;
  BodyStarted = false;
  PageIndex = Owner.pageCount_ + 1;
  Page.reset();
  if (Owner.drawNormal_ && Owner.sink_ != nullptr) {
    Page.emplace();
    Page->Mode = source.Layout->Mode;
    Page->Width = source.Layout->PageWidth;
    Page->Height = source.Layout->PageHeight;
    Page->Number = PageIndex;
  }
  if (!source.HasHeader) return;
  HeaderPhase = true;
  TkFlagReset endOfHeader(HeaderPhase);
  if (Owner.OnBeforeSection) Owner.OnBeforeSection(&Owner, kHeaderSection);
  if (const TkpqSection* header = source.Layout->FindSection(kHeaderSection)) {
    Emit(source, *header);
  }
  if (Owner.OnAfterSection) Owner.OnAfterSection(&Owner, kHeaderSection);
}

void TkrwReport::Impl::ClosePage() {
  if (PageSource == nullptr) return;
  PageSource = nullptr;
  HeaderPhase = false;
  ++Owner.pageCount_;
  if (Page) {
    TkPage done = std::move(*Page);
    Page.reset();
    Owner.sink_->AddPage(done);
  }
  if (Owner.OnAfterPage) Owner.OnAfterPage(&Owner);
}

void TkrwReport::Impl::DiscardPage() {
  PageSource = nullptr;
  HeaderPhase = false;
  Page.reset();
}

std::string TkrwReport::Impl::LabelText(const TkPrintSource& source, const TkpqLabel& label) const {
  if (!label.Param.empty()) return source.Params->GetValues(label.Param);
  std::string text = label.Text;
  const std::string placeholder = kPageCountPlaceholder;
  const std::string count = std::to_string(Owner.totalPages_);
  for (std::size_t at = text.find(placeholder); at != std::string::npos;
       at = text.find(placeholder, at + count.size())) {
    text.replace(at, placeholder.size(), count);
  }
  return text;
}

std::vector<std::string> TkrwReport::Impl::StretchLines(const TkPrintSource& source,
                                                        const TkpqLabel& label) const {
  TStringList lines;
  lines.SetText(LabelText(source, label));
  Owner.WrapText(lines, label, true, true);
  if (lines.Count() == 0) lines.Add("");
  return lines.Strings();
}

double TkrwReport::Impl::HeightNow(const TkPrintSource& source, const TkpqSection& section) const {
  double height = section.Height;
  for (const auto& label : section.Labels) {
    if (!label->Visible || !label->Stretch) continue;
    const auto lines = static_cast<double>(StretchLines(source, *label).size());
    height = std::max(height, label->Top + lines * label->Height);
  }
  return height;
}

void TkrwReport::Impl::Emit(const TkPrintSource& source, const TkpqSection& section) {
  if (Page) {
    const TkpqLayout& layout = *source.Layout;
    double top = layout.MarginTop + Used;
    for (const auto& label : section.Labels) {
      if (!label->Visible) continue;
      if (label->Stretch) {
        double y = top + label->Top;
        for (std::string& line : StretchLines(source, *label)) {
          TkPageText text;
          text.X = layout.MarginLeft + label->Left;
          text.Y = y;
          text.Width = label->Width;
          text.Height = label->Height;
          text.Text = std::move(line);
          text.Alignment = label->Alignment;
          text.Font = label->Font;
          Page->Texts.push_back(std::move(text));
          y += label->Height;
        }
        continue;
      }
      TkPageText text;
      text.X = layout.MarginLeft + label->Left;
      text.Y = top + label->Top;
      text.Width = label->Width;
      text.Height = label->Height;
      text.Text = LabelText(source, *label);
      text.Alignment = label->Alignment;
      text.Font = label->Font;
      Page->Texts.push_back(std::move(text));
    }
    for (const auto& shape : section.Shapes) {
      if (!shape->Visible) continue;
      TkPageShape drawn;
      drawn.Kind = shape->Kind;
      drawn.X = layout.MarginLeft + shape->Left;
      drawn.Y = top + shape->Top;
      drawn.Width = shape->Width;
      drawn.Height = shape->Height;
      drawn.LineWidth = shape->LineWidth;
      Page->Shapes.push_back(drawn);
    }
    if (Marker) {
      Marker->Section(&source == &Main, section.Number, HeaderPhase, *source.Params,
                      Owner.establishments_, *Page);
    }
  }
  if (Owner.trace_ != nullptr) Trace(source, section);
  Used += HeightNow(source, section);
  if (!HeaderPhase) BodyStarted = true;
}
