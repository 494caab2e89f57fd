// The page machinery behind TkrwReport: the open page, its position, page breaks, events, trace.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "host/engine/page_marks.h"
#include "host/engine/report.h"
#include "host/engine/section_slices.h"
#include "host/engine/wrap_text.h"

namespace livro {

/// What prints on a page: the main report (section 1 is its page header) or a sub-report.
struct PrintSource {
  pqLayout* Layout = nullptr;
  TkpqPowerParam* Params = nullptr;
  const char* Name = "main";    // report name in the trace
  bool HasHeader = true;        // section 1 opens every page, with the main report's events
  bool TraceAllParams = false;  // trace every parameter of the set, not only those shown
};

/// What the engine keeps of a label between the calls that print it: where its parameter is
/// in the set, and its last wrapped lines with what they were wrapped from.
struct LabelMemo {
  const TkpqLabel* Label = nullptr;  // the label this memo is of
  std::uint64_t ParamSet = 0;        // Serial() of the set the parameter was looked up in; 0: none
  std::string ParamName;             // the label's Param then
  std::size_t ParamIndex = TkpqPowerParam::npos;
  std::size_t ParamCount = 0;  // the set's size then: an absent name is looked up again after Add
  bool Wrapped = false;
  std::string Text;  // what Lines were wrapped from, in Font to Width in Mode
  double Width = 0;
  pqFont Font;
  LayoutMode Mode = LayoutMode::Graphic;
  LineBuffer Lines;
};

/// What the engine keeps of a section between the calls that print it.
struct SectionMemo {
  std::vector<double> Geometry;     // the places and sizes Widths were found from
  std::vector<double> Widths;       // StretchWidth of each label, by position (0: not growing)
  std::vector<LabelMemo> Labels;    // by position in the section's Labels
  // Filled by Grow: where each label and shape stands with the texts of the last call.
  std::vector<double> LabelTops;                   // by position in Labels
  std::vector<double> ShapeTops;                   // by position in Shapes
  std::vector<std::size_t> Growing;                // growing labels, top to bottom
  std::vector<std::pair<double, double>> Pushers;  // (bottom as laid out, drop below it)
};

}  // namespace livro

struct TkrwReport::Impl {
  class SubPrinter;  // what RepInterno hands the sub-report

  explicit Impl(TkrwReport& report);

  /// Prints section `number` of `source`, opening a page first when it does not go on the open one.
  void PrintSection(const livro::PrintSource& source, int number);
  /// Whether `height` fits below the current position (or under the header of a fresh page).
  bool CanPrint(const livro::PrintSource& source, double height) const;
  /// Closes the open page: hands it to the sink, then fires after-page. No-op without a page.
  void ClosePage();
  /// Drops the open page without events (a pass that ends by an exception).
  void DiscardPage();
  /// Resets the page state at the start of a pass.
  void StartPass(int pass);
  livro::pqSection& Section(const livro::PrintSource& source, int number) const;
  /// The section's height with the texts it would print now: growing labels add lines and
  /// push down what lies below them.
  double HeightNow(const livro::PrintSource& source, const livro::pqSection& section) const;

  TkrwReport& Owner;
  livro::PrintSource Main;
  const livro::PrintSource* PageSource = nullptr;  // source of the open page; null: no page open
  double Used = 0;                            // height used on the open page
  bool BodyStarted = false;                   // something besides the header went on the open page
  bool HeaderPhase = false;                   // the open page's header (and its events) is printing
  const livro::pqSection* LastBody = nullptr;  // last section printed on the open page's body
  int Pass = 1;
  int PageIndex = 0;           // 1-based index of the open (or last) page in the pass's output
  std::optional<livro::Page> Page;  // the open page's drawing, in drawing passes with a sink
  std::optional<livro::PageMarker>
      Marker;  // marks the drawn pages, when the book's structure is set

 private:
  /// Makes sure a page of `source` is open on which `section` goes.
  void Place(const livro::PrintSource& source, const livro::pqSection& section);
  void OpenPage(const livro::PrintSource& source);
  bool GoesOnOpenPage(const livro::PrintSource& source, const livro::pqSection& section) const;
  void Emit(const livro::PrintSource& source, const livro::pqSection& section);
  /// Prints a grown section taller than the room left, over as many pages as it needs.
  void EmitAcrossPages(const livro::PrintSource& source, const livro::pqSection& section);
  /// Makes sure a page of `source` is open with nothing pending: after-page handlers may print.
  void OpenNextPage(const livro::PrintSource& source);
  /// What the section draws now, from its top.
  void LayOut(const livro::PrintSource& source, const livro::pqSection& section,
              livro::LaidSection& laid) const;
  /// The width a growing label wraps to: its own, narrowed to the page and to the next label.
  double StretchWidth(const livro::PrintSource& source, const livro::pqSection& section,
                      const TkpqLabel& label) const;
  /// StretchWidth of each growing label of the section (0 for the others), by position; found
  /// again only when a place or size they depend on changed.
  const std::vector<double>& StretchWidths(const livro::PrintSource& source,
                                           const livro::pqSection& section,
                                           livro::SectionMemo& memo) const;
  /// The label's text now; valid until the next call.
  std::string_view LabelText(const livro::PrintSource& source, const TkpqLabel& label,
                             livro::LabelMemo& memo) const;
  /// The value of the label's parameter in the source's set; nullptr when the set has none.
  const std::string* ParamValue(const livro::PrintSource& source, const TkpqLabel& label,
                                livro::LabelMemo& memo) const;
  /// The lines a growing label prints: its text wrapped to `width` (its StretchWidth), at least
  /// one. Wrapped again only when the text, width or font changed since the label's last call.
  const livro::LineBuffer& StretchLines(const livro::PrintSource& source, const TkpqLabel& label,
                                        livro::LabelMemo& memo, double width) const;
  /// Wraps the growing labels of the section and finds where its labels and shapes stand
  /// (memo.LabelTops, memo.ShapeTops); returns the section's height. A growing label pushes
  /// down, by the lines it adds, every label and shape whose top is at or below its bottom; a
  /// push carries on to what lies below the pushed items.
  double Grow(const livro::PrintSource& source, const livro::pqSection& section,
              livro::SectionMemo& memo) const;
  livro::SectionMemo& Memo(const livro::pqSection& section) const;
  /// The memo of the section's label at `index`.
  static livro::LabelMemo& LabelMemo(livro::SectionMemo& memo, const livro::pqSection& section,
                                     std::size_t index);
  void Trace(const livro::PrintSource& source, const livro::pqSection& section) const;
  /// Tells the marker (when set) that `section` was just printed on the drawn page.
  void MarkPage(const livro::PrintSource& source, const livro::pqSection& section);

  mutable std::unordered_map<const livro::pqSection*, livro::SectionMemo> memos_;
  mutable std::string textBuffer_;      // a label's text when it is not a string of its own
  mutable std::string visibleBuffer_;   // a parameter's value with its invisible controls shown
  livro::LaidSection laid_;             // the section Emit lays out, its storage kept
  std::vector<livro::PageText> spareTexts_;        // a closed page's storage, for the next page
  mutable std::vector<std::string> spareStrings_;  // texts of closed pages, for new texts
  std::vector<livro::PageShape> spareShapes_;
};

/// Gives `report` a new unique non-zero handle.
std::int32_t RegisterReportHandle(TkrwReport* report);
void UnregisterReportHandle(std::int32_t handle);
