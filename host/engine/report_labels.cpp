// What a section's labels print now: their texts, the lines of growing labels, the section laid
// out.
#include <algorithm>
#include <string>

#include "host/base/unicode_text.h"
#include "host/engine/report_impl.h"

namespace {

constexpr const char* kPageCountPlaceholder = "@PageCount";
constexpr const char* kParamPlaceholder = "@Param";
/// Memos of labels of layouts no longer printed are dropped past this many.
constexpr std::size_t kMemoLimit = 1024;
/// Places are sums of decimal layout values: allow for rounding.
constexpr double kGrowTolerance = 1e-6;

// Decides whether lines already wrapped can be reused. A new font field that affects text width
// must be compared here, or StretchLines would return stale lines.
bool SameFont(const livro::pqFont& a, const livro::pqFont& b) {
  return a.Size == b.Size && a.Style == b.Style && a.Name == b.Name;
}

}  // namespace

// Finds or creates the memo under the section's address. Reaching the limit clears the whole map,
// which ends every reference handed out before, so a caller must not hold one section's memo while
// asking for another's.
livro::SectionMemo& TkrwReport::Impl::Memo(const livro::pqSection& section) const {
  auto found = memos_.find(&section);
  if (found == memos_.end()) {
    if (memos_.size() >= kMemoLimit) memos_.clear();
    found = memos_.emplace(&section, livro::SectionMemo()).first;
  }
  // Follows labels added to or removed from the section since the last call; it may move the label
  // memos, so references to them are taken afterwards.
  found->second.Labels.resize(section.Labels.size());
  return found->second;
}

livro::LabelMemo& TkrwReport::Impl::LabelMemo(livro::SectionMemo& memo,
                                              const livro::pqSection& section, std::size_t index) {
  livro::LabelMemo& label = memo.Labels[index];
  // The memo belongs to a position, so another label now standing there must start afresh, or it
  // would inherit the former one's parameter index and wrapped lines.
  if (label.Label != section.Labels[index].get()) {
    label = livro::LabelMemo();
    label.Label = section.Labels[index].get();
  }
  return label;
}

// Looks the name up again when the set or the label's parameter changed. A name found absent is
// also retried once the set's size differs: absent at 5 parameters, it is searched again at 6 but
// not while there are still 5.
const std::string* TkrwReport::Impl::ParamValue(const livro::PrintSource& source,
                                                const TkpqLabel& label,
                                                livro::LabelMemo& memo) const {
  const TkpqPowerParam& set = *source.Params;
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

std::string_view TkrwReport::Impl::LabelText(const livro::PrintSource& source,
                                             const TkpqLabel& label, livro::LabelMemo& memo) const {
  if (!label.Param.empty()) {
    const std::string* value = ParamValue(source, label, memo);
    // An absent parameter prints like one with an empty value.
    std::string_view shown = value != nullptr ? std::string_view(*value) : std::string_view();
    // A stored text's bidirectional overrides and other invisible controls are printed as
    // "<U+202E>", so that the book shows what is stored rather than what they make of it.
    if (HasInvisibleControls(shown)) {
      // Kept apart from textBuffer_, because shown still points here while it is being copied into
      // that buffer below.
      visibleBuffer_ = EscapeInvisibleControls(shown);
      shown = visibleBuffer_;
    }
    // The label's own text is a frame for the value: "Total: @Param" with 12 gives "Total: 12".
    // Without the placeholder the value replaces the text entirely, and just the first placeholder
    // is filled.
    const std::size_t at = label.Text.find(kParamPlaceholder);
    if (at == std::string::npos) return shown;
    textBuffer_.assign(label.Text);
    textBuffer_.replace(at, std::char_traits<char>::length(kParamPlaceholder), shown);
    return textBuffer_;
  }
  const std::string_view placeholder = kPageCountPlaceholder;
  // The usual fixed text is returned as a view of the label's own string, without a copy.
  if (label.Text.find(placeholder) == std::string::npos) return label.Text;
  textBuffer_.assign(label.Text);
  const std::string count = std::to_string(Owner.totalPages_);
  // Fills every occurrence, resuming after the digits just written so that they are not searched
  // again.
  for (std::size_t at = textBuffer_.find(placeholder); at != std::string::npos;
       at = textBuffer_.find(placeholder, at + count.size())) {
    textBuffer_.replace(at, placeholder.size(), count);
  }
  return textBuffer_;
}

// Narrows the label so its added lines do not run into what stands to its right. With Left 10 and
// Width 80, a visible neighbour at Left 60 on the same lines leaves 50.
double TkrwReport::Impl::StretchWidth(const livro::PrintSource& source,
                                      const livro::pqSection& section,
                                      const TkpqLabel& label) const {
  const livro::pqLayout& layout = *source.Layout;
  double width =
      std::min(label.Width, layout.PageWidth - layout.MarginLeft - layout.MarginRight - label.Left);
  // Strict comparisons: items that merely touch do not count. For a label with Top 5 and Height 4,
  // something starting at 9 is below it, not beside it.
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
    // A vertical line is taken to reach at least the section's bottom: one with Top 0 and Height 5
    // in a section 20 high counts as 20 high, so it also limits labels lower down.
    if (rule->Visible && rule->Kind == livro::ShapeKind::VerticalLine && rule->Left > label.Left &&
        onItsLines(rule->Top, std::max(rule->Height, section.Height - rule->Top))) {
      width = std::min(width, rule->Left - label.Left);
    }
  }
  // Keeps the width positive even for a label placed beyond the right margin, where the
  // subtraction above goes to zero or below.
  return std::max(width, 1.0);
}

const std::vector<double>& TkrwReport::Impl::StretchWidths(const livro::PrintSource& source,
                                                           const livro::pqSection& section,
                                                           livro::SectionMemo& memo) const {
  // Every value StretchWidth reads, in one order: compared with the last ones as it goes.
  const livro::pqLayout& layout = *source.Layout;
  std::vector<double>& geometry = memo.Geometry;
  std::size_t at = 0;
  bool same = true;
  // While values match, this just advances. At the first difference it cuts the stored list there
  // and appends this value and the later ones, so one walk both compares and renews the list. Any
  // new value StretchWidth comes to read must be noted too, or old widths would be reused.
  const auto note = [&](double value) {
    if (same && at < geometry.size() && geometry[at] == value) {
      ++at;
      return;
    }
    if (same) geometry.resize(at);
    same = false;
    geometry.push_back(value);
  };
  note(layout.PageWidth);
  note(layout.MarginLeft);
  note(layout.MarginRight);
  note(section.Height);
  for (const auto& label : section.Labels) {
    note(label->Visible ? 1 : 0);
    note(label->Stretch ? 1 : 0);
    note(label->Left);
    note(label->Top);
    note(label->Width);
    note(label->Height);
  }
  for (const auto& shape : section.Shapes) {
    note(shape->Visible ? 1 : 0);
    note(static_cast<double>(shape->Kind));
    note(shape->Left);
    note(shape->Top);
    note(shape->Height);
  }
  // All values matching is not enough: stored values left over mean that labels or shapes were
  // removed, and the widths must still pair one to one with the labels.
  if (same && at == geometry.size() && memo.Widths.size() == section.Labels.size()) {
    return memo.Widths;
  }
  geometry.resize(same ? at : geometry.size());  // fewer values than last time: drop the rest
  memo.Widths.assign(section.Labels.size(), 0);
  for (std::size_t i = 0; i < section.Labels.size(); ++i) {
    const TkpqLabel& label = *section.Labels[i];
    if (label.Visible && label.Stretch) memo.Widths[i] = StretchWidth(source, section, label);
  }
  return memo.Widths;
}

const livro::LineBuffer& TkrwReport::Impl::StretchLines(const livro::PrintSource& source,
                                                        const TkpqLabel& label,
                                                        livro::LabelMemo& memo,
                                                        double width) const {
  // The view may point into a shared buffer that the next LabelText call overwrites, hence the
  // copy into the memo below.
  const std::string_view text = LabelText(source, label, memo);
  const livro::LayoutMode mode = source.Layout->Mode;
  if (memo.Wrapped && memo.Width == width && memo.Mode == mode && memo.Text == text &&
      SameFont(memo.Font, label.Font)) {
    return memo.Lines;
  }
  // If wrapping throws, the memo must not pass for valid at the next call with half its lines.
  memo.Wrapped = false;  // until the lines below are complete
  memo.Text.assign(text);
  memo.Width = width;
  memo.Mode = mode;
  memo.Font = label.Font;
  memo.Lines.Clear();
  // Lines end at CR, LF or CR LF; a break at the very end opens no line.
  const bool oneLine =
      text.find('\n') == std::string_view::npos && text.find('\r') == std::string_view::npos;
  std::size_t start = 0;
  // Each piece between breaks is wrapped on its own. "a", CR LF, CR LF, "b" gives the pieces "a",
  // empty and "b"; the LF after a CR is skipped so the pair counts once.
  for (std::size_t i = 0; !oneLine && i < text.size(); ++i) {
    if (text[i] != '\r' && text[i] != '\n') continue;
    WrapLineInto(text.substr(start, i - start), label.Font, width, mode, true, memo.Lines);
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  if (start < text.size()) {
    WrapLineInto(text.substr(start), label.Font, width, mode, true, memo.Lines);
  }
  // Empty text still takes one line, which keeps Count - 1 in Grow from falling below zero.
  if (memo.Lines.Count == 0) memo.Lines.Add({});
  memo.Wrapped = true;
  return memo.Lines;
}

// Example: in a section 20 high, label A (Top 0, Height 5) takes three lines and adds 10. Label B
// (Top 5, Height 5) takes two, so it moves to 15 and adds 5. A fixed label at Top 10 then drops by
// 15 to 25, and the section becomes 35 high. Places are compared as laid out, so pushing does not
// change which item counts as below which.
double TkrwReport::Impl::Grow(const livro::PrintSource& source, const livro::pqSection& section,
                              livro::SectionMemo& memo) const {
  const std::vector<double>& widths = StretchWidths(source, section, memo);
  memo.LabelTops.resize(section.Labels.size());
  memo.ShapeTops.resize(section.Shapes.size());
  memo.Growing.clear();
  memo.Pushers.clear();
  for (std::size_t i = 0; i < section.Labels.size(); ++i) {
    const TkpqLabel& label = *section.Labels[i];
    memo.LabelTops[i] = label.Top;
    if (label.Visible && label.Stretch) memo.Growing.push_back(i);
  }
  for (std::size_t i = 0; i < section.Shapes.size(); ++i)
    memo.ShapeTops[i] = section.Shapes[i]->Top;
  // A label pushed down can only be pushed by labels above it: those are placed first.
  std::stable_sort(memo.Growing.begin(), memo.Growing.end(), [&](std::size_t a, std::size_t b) {
    return section.Labels[a]->Top < section.Labels[b]->Top;
  });
  const auto pushAt = [&](double top) {
    double push = 0;
    // The largest drop wins rather than the sum: growing labels side by side push what is below
    // them once, and a drop already includes the push its own label received.
    for (const auto& [bottom, drop] : memo.Pushers)
      if (bottom <= top + kGrowTolerance) push = std::max(push, drop);
    return push;
  };
  double height = section.Height;
  for (const std::size_t i : memo.Growing) {
    const TkpqLabel& label = *section.Labels[i];
    const livro::LineBuffer& lines =
        StretchLines(source, label, LabelMemo(memo, section, i), widths[i]);
    const double push = pushAt(label.Top);
    // The first line fits the height laid out, so only the further ones add: three lines of 5 add
    // 10.
    const double added = static_cast<double>(lines.Count - 1) * label.Height;
    memo.LabelTops[i] = label.Top + push;
    height = std::max(height, memo.LabelTops[i] + static_cast<double>(lines.Count) * label.Height);
    // What was pushed keeps the room left under it.
    if (push > 0) height = std::max(height, section.Height + push + added);
    // Records the bottom as laid out, since pushAt compares it with tops as laid out.
    if (added > 0 || push > 0) memo.Pushers.emplace_back(label.Top + label.Height, push + added);
  }
  // Nothing moved: the tops copied at the start are final.
  if (memo.Pushers.empty()) return height;
  for (std::size_t i = 0; i < section.Labels.size(); ++i) {
    const TkpqLabel& label = *section.Labels[i];
    // Growing labels were placed above; invisible ones keep their laid-out top and do not add
    // height.
    if (!label.Visible || label.Stretch) continue;
    const double push = pushAt(label.Top);
    memo.LabelTops[i] = label.Top + push;
    if (push > 0) height = std::max(height, section.Height + push);
  }
  for (std::size_t i = 0; i < section.Shapes.size(); ++i) {
    const livro::pqShape& shape = *section.Shapes[i];
    if (!shape.Visible) continue;
    // Shapes are moved but push nothing themselves. Their own stretching waits for LayOut, which
    // needs the final height returned here.
    const double push = pushAt(shape.Top);
    memo.ShapeTops[i] = shape.Top + push;
    if (push > 0) height = std::max(height, section.Height + push);
  }
  return height;
}

double TkrwReport::Impl::HeightNow(const livro::PrintSource& source,
                                   const livro::pqSection& section) const {
  const auto grows = [](const auto& label) { return label->Visible && label->Stretch; };
  // Sections with nothing to grow skip the memo and the wrapping altogether.
  if (std::none_of(section.Labels.begin(), section.Labels.end(), grows)) return section.Height;
  return Grow(source, section, Memo(section));
}

// Places are given from the section's top, while X already includes the left margin. The previous
// contents of laid are replaced.
void TkrwReport::Impl::LayOut(const livro::PrintSource& source, const livro::pqSection& section,
                              livro::LaidSection& laid) const {
  const livro::pqLayout& layout = *source.Layout;
  laid.Height = section.Height;
  laid.Texts.clear();
  laid.Shapes.clear();
  const auto add = [&](const TkpqLabel& label, std::string_view text, double y, double width) {
    livro::PageText& drawn = laid.Texts.emplace_back();
    if (!spareStrings_.empty()) {  // its storage, not its text
      // Takes over an old string's storage, so the assign below can often avoid an allocation; the
      // old text is overwritten there.
      drawn.Text.swap(spareStrings_.back());
      spareStrings_.pop_back();
    }
    drawn.X = layout.MarginLeft + label.Left;
    drawn.Y = y;
    drawn.Width = width;
    drawn.Height = label.Height;
    drawn.Text.assign(text);
    drawn.Alignment = label.Alignment;
    drawn.Font = label.Font;
  };
  livro::SectionMemo& memo = Memo(section);
  const auto grows = [](const auto& label) { return label->Visible && label->Stretch; };
  const bool growing = std::any_of(section.Labels.begin(), section.Labels.end(), grows);
  // As HeightNow counts it; the places of the labels and shapes with it.
  if (growing) laid.Height = Grow(source, section, memo);
  for (std::size_t i = 0; i < section.Labels.size(); ++i) {
    const TkpqLabel& label = *section.Labels[i];
    if (!label.Visible) continue;
    livro::LabelMemo& labelMemo = LabelMemo(memo, section, i);
    const double top = growing ? memo.LabelTops[i] : label.Top;
    if (!label.Stretch) {
      // The text is copied into the page here, before the next LabelText call can overwrite the
      // buffer behind the view.
      add(label, LabelText(source, label, labelMemo), top, label.Width);
      continue;
    }
    const double width = memo.Widths[i];
    // Grow has just wrapped the same text to the same width, so this returns the stored lines, and
    // the number drawn agrees with the height counted.
    const livro::LineBuffer& lines = StretchLines(source, label, labelMemo, width);
    double y = top;
    // Each line becomes a text of its own, one label height below the last: three lines of 5 from
    // the top stand at 0, 5 and 10.
    for (std::size_t line = 0; line < lines.Count; ++line) {
      add(label, lines.Lines[line], y, width);
      y += label.Height;
    }
  }
  // What the whole section gained, zero when nothing grows. A stretching shape takes all of it: in
  // a section grown from 20 to 35, a box 18 high is drawn 33 high.
  const double growth = laid.Height - section.Height;
  for (std::size_t i = 0; i < section.Shapes.size(); ++i) {
    const livro::pqShape& shape = *section.Shapes[i];
    if (!shape.Visible) continue;
    livro::PageShape& drawn = laid.Shapes.emplace_back();
    drawn.Kind = shape.Kind;
    drawn.X = layout.MarginLeft + shape.Left;
    drawn.Y = growing ? memo.ShapeTops[i] : shape.Top;
    drawn.Width = shape.Width;
    drawn.Height = shape.Height + (shape.Stretch ? growth : 0);
    drawn.LineWidth = shape.LineWidth;
  }
}
