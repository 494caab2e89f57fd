// What a section's labels print now: their texts, the lines of growing labels, the section laid
// out.
#include <algorithm>
#include <string>

#include "host/engine/report_impl.h"

namespace {

constexpr const char* kPageCountPlaceholder = "@PageCount";
constexpr const char* kParamPlaceholder = "@Param";
/// Memos of labels of layouts no longer printed are dropped past this many.
constexpr std::size_t kMemoLimit = 1024;

bool SameFont(const TkpqFont& a, const TkpqFont& b) {
  return a.Size == b.Size && a.Style == b.Style && a.Name == b.Name;
}

}  // namespace

TkLabelMemo& TkrwReport::Impl::Memo(const TkpqLabel& label) const {
  const auto found = memos_.find(&label);
  if (found != memos_.end()) return found->second;
  if (memos_.size() >= kMemoLimit) memos_.clear();
  return memos_[&label];
}

const std::string* TkrwReport::Impl::ParamValue(const TkPrintSource& source,
                                                const TkpqLabel& label) const {
  const TkpqPowerParam& set = *source.Params;
  TkLabelMemo& memo = Memo(label);
  // Parameters are never removed nor renamed: a position found stays that name's.
  if (memo.ParamSet != set.Serial() || memo.ParamName != label.Param ||
      (memo.ParamIndex == TkpqPowerParam::npos && memo.ParamCount != set.Count())) {
    memo.ParamSet = set.Serial();
    memo.ParamName = label.Param;
    memo.ParamIndex = set.IndexOf(label.Param);
    memo.ParamCount = set.Count();
  }
  return memo.ParamIndex == TkpqPowerParam::npos ? nullptr : &set.At(memo.ParamIndex).Value();
}

std::string_view TkrwReport::Impl::LabelText(const TkPrintSource& source,
                                             const TkpqLabel& label) const {
  if (!label.Param.empty()) {
    const std::string* value = ParamValue(source, label);
    const std::string_view shown = value != nullptr ? std::string_view(*value) : std::string_view();
    const std::size_t at = label.Text.find(kParamPlaceholder);
    if (at == std::string::npos) return shown;
    textBuffer_.assign(label.Text);
    textBuffer_.replace(at, std::char_traits<char>::length(kParamPlaceholder), shown);
    return textBuffer_;
  }
  const std::string_view placeholder = kPageCountPlaceholder;
  if (label.Text.find(placeholder) == std::string::npos) return label.Text;
  textBuffer_.assign(label.Text);
  const std::string count = std::to_string(Owner.totalPages_);
  for (std::size_t at = textBuffer_.find(placeholder); at != std::string::npos;
       at = textBuffer_.find(placeholder, at + count.size())) {
    textBuffer_.replace(at, placeholder.size(), count);
  }
  return textBuffer_;
}

double TkrwReport::Impl::StretchWidth(const TkPrintSource& source, const TkpqSection& section,
                                      const TkpqLabel& label) const {
  const TkpqLayout& layout = *source.Layout;
  double width =
      std::min(label.Width, layout.PageWidth - layout.MarginLeft - layout.MarginRight - label.Left);
  const auto onItsLines = [&](double top, double height) {
    return top < label.Top + label.Height && label.Top < top + height;
  };
  for (const auto& other : section.Labels) {
    if (other.get() != &label && other->Visible && other->Left > label.Left &&
        onItsLines(other->Top, other->Height)) {
      width = std::min(width, other->Left - label.Left);
    }
  }
  for (const auto& rule : section.Shapes) {
    if (rule->Visible && rule->Kind == TkShapeKind::VerticalLine && rule->Left > label.Left &&
        onItsLines(rule->Top, std::max(rule->Height, section.Height - rule->Top))) {
      width = std::min(width, rule->Left - label.Left);
    }
  }
  return std::max(width, 1.0);
}

const TkLineBuffer& TkrwReport::Impl::StretchLines(const TkPrintSource& source,
                                                   const TkpqLabel& label, double width) const {
  const std::string_view text = LabelText(source, label);
  TkLabelMemo& memo = Memo(label);
  const TkLayoutMode mode = source.Layout->Mode;
  if (memo.Wrapped && memo.Width == width && memo.Mode == mode && memo.Text == text &&
      SameFont(memo.Font, label.Font)) {
    return memo.Lines;
  }
  memo.Wrapped = false;  // until the lines below are complete
  memo.Text.assign(text);
  memo.Width = width;
  memo.Mode = mode;
  memo.Font = label.Font;
  memo.Lines.Clear();
  // Lines end at CR, LF or CR LF; a break at the very end opens no line.
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r' && text[i] != '\n') continue;
    WrapLineInto(text.substr(start, i - start), label.Font, width, mode, true, memo.Lines);
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  if (start < text.size()) {
    WrapLineInto(text.substr(start), label.Font, width, mode, true, memo.Lines);
  }
  if (memo.Lines.Count == 0) memo.Lines.Add({});
  memo.Wrapped = true;
  return memo.Lines;
}

double TkrwReport::Impl::HeightNow(const TkPrintSource& source, const TkpqSection& section) const {
  double height = section.Height;
  for (const auto& label : section.Labels) {
    if (!label->Visible || !label->Stretch) continue;
    const double width = StretchWidth(source, section, *label);
    const auto lines = static_cast<double>(StretchLines(source, *label, width).Count);
    height = std::max(height, label->Top + lines * label->Height);
  }
  return height;
}

void TkrwReport::Impl::LayOut(const TkPrintSource& source, const TkpqSection& section,
                              TkLaidSection& laid) const {
  const TkpqLayout& layout = *source.Layout;
  laid.Height = section.Height;
  laid.Texts.clear();
  laid.Shapes.clear();
  const auto add = [&](const TkpqLabel& label, std::string_view text, double y, double width) {
    TkPageText& drawn = laid.Texts.emplace_back();
    drawn.X = layout.MarginLeft + label.Left;
    drawn.Y = y;
    drawn.Width = width;
    drawn.Height = label.Height;
    drawn.Text.assign(text);
    drawn.Alignment = label.Alignment;
    drawn.Font = label.Font;
  };
  for (const auto& label : section.Labels) {
    if (!label->Visible) continue;
    if (!label->Stretch) {
      add(*label, LabelText(source, *label), label->Top, label->Width);
      continue;
    }
    const double width = StretchWidth(source, section, *label);
    const TkLineBuffer& lines = StretchLines(source, *label, width);
    double y = label->Top;
    for (std::size_t i = 0; i < lines.Count; ++i) {
      add(*label, lines.Lines[i], y, width);
      y += label->Height;
    }
    laid.Height = std::max(laid.Height, y);  // as HeightNow counts it
  }
  const double growth = laid.Height - section.Height;
  for (const auto& shape : section.Shapes) {
    if (!shape->Visible) continue;
    TkPageShape& drawn = laid.Shapes.emplace_back();
    drawn.Kind = shape->Kind;
    drawn.X = layout.MarginLeft + shape->Left;
    drawn.Y = shape->Top;
    drawn.Width = shape->Width;
    drawn.Height = shape->Height + (shape->Stretch ? growth : 0);
    drawn.LineWidth = shape->LineWidth;
  }
}
