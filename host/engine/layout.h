// The report layout: page geometry and numbered sections (bands) with labels and shapes, from JSON.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "host/base/object.h"

enum TFontStyle { fsBold = 1, fsItalic = 2, fsUnderline = 4 };

namespace livro {

struct pqFont {
  std::string Name = "DejaVu Sans";
  double Size = 8;  // points
  int Style = 0;    // TFontStyle bits
};

}  // namespace livro

/// A text item of a section. Its text is bound to a report parameter (`Param`), or is the literal
/// `Text` ("@PageCount" is the page-count placeholder). Properties changed by the module persist.
class TkpqLabel : public TObject {
 public:
  ~TkpqLabel() override;
  std::string Name;
  std::string Param;  // report parameter shown; empty for a literal
  std::string Text;   // literal text; with a Param, a pattern in which "@Param" shows its text
  double Left = 0, Top = 0, Width = 0, Height = 0;  // layout units (graphic: points; text: cells)
  bool Visible = true;
  int Alignment = 0;  // 0 left, 1 right, 2 centred
  /// Grows its section to hold the whole text, wrapped to Width one Height a line ("stretch").
  bool Stretch = false;
  livro::pqFont Font;
};

namespace livro {

enum class ShapeKind { HorizontalLine, VerticalLine, Frame, DiagonalLine };

class pqShape : public TObject {
 public:
  ~pqShape() override;
  std::string Name;
  ShapeKind Kind = ShapeKind::HorizontalLine;
  double Left = 0, Top = 0, Width = 0, Height = 0;
  double LineWidth = 0.5;
  bool Visible = true;
  /// Grows with its section when growing labels make the section taller ("stretch").
  bool Stretch = false;
};

struct pqSection {
  int Number = 0;
  double Height = 0;
  std::vector<std::unique_ptr<TkpqLabel>> Labels;
  std::vector<std::unique_ptr<pqShape>> Shapes;
  /// Drawn under the section when a page closes with it as the last one printed (so a table
  /// cut by a page end is closed); the section goes on a page only with FootHeight to spare.
  double FootHeight = 0;
  std::vector<std::unique_ptr<pqShape>> FootShapes;
};

enum class LayoutMode { Graphic, Text };

// Layout file format (JSON):
// {
//   "mode": "graphic" | "text",
//   "page": {"width": 842, "height": 595, "margins": [left, top, right, bottom]},
//   "font": "DejaVu Sans",
//   "sections": [
//     {"number": 1, "height": 40,
//      "labels": [{"name": "etiNomeEstab", "param": "pNomeEstab", "text": "", "left": 0, "top": 0,
//                  "width": 300, "height": 10, "align": 0, "visible": true, "stretch": false,
//                  "font": {"name": "DejaVu Sans", "size": 8, "style": ["bold", "italic"]}}],
//      "shapes": [{"name": "Linha1D11", "kind": "hline" | "vline" | "frame" | "diagonal",
//                  "left": 0, "top": 0, "width": 802, "height": 0, "lineWidth": 0.5,
//                  "visible": true, "stretch": false}],
//      "foot": {"height": 0, "shapes": [...]}}
//   ]
// }
// Positions are relative to the section's top-left corner inside the margins. In a text layout
// every unit is a character cell: widths in columns, heights in lines.
// Every key but "sections" is optional; unknown keys are errors. Defaults: graphic A4 landscape
// with margins of 20 points; text 136 columns by 66 lines without margins; label fonts are the
// layout's font at size 8 without style; "align" 0 left, 1 right, 2 centred. A label with a
// non-empty "param" shows that parameter, else its "text" ("@PageCount" in it shows the page
// count of the run and asks for two passes); a label with both shows its "text" with "@Param"
// replaced by the parameter's text. A growing label ("stretch") wraps its text to its width,
// narrowed to the page and to the next label to its right on its lines, and its section grows;
// the labels and shapes whose top is at or below its bottom move down by the lines it adds (and
// so on down the section); a growing shape grows with its section. A section taller than a page goes on over the next
// pages, cut between lines of its texts. The field names are accepted too: "pageWidth",
// "pageHeight", "marginLeft", "marginTop", "marginRight", "marginBottom" (instead of "page"),
// "fontName" (for "font"), "alignment" (for "align"); "style" may also be the TFontStyle bits.

/// A whole layout. Graphic layouts measure in points; text layouts in character cells (columns,
/// lines), with Height of a section in lines.
class pqLayout {
 public:
  LayoutMode Mode = LayoutMode::Graphic;
  double PageWidth = 842, PageHeight = 595;  // A4 landscape in points; text: columns, lines
  double MarginLeft = 20, MarginTop = 20, MarginRight = 20, MarginBottom = 20;
  std::string FontName = "DejaVu Sans";
  std::map<int, pqSection> Sections;

  /// Parses a layout file; raises Exception with the file name and the reason on bad input.
  static std::unique_ptr<pqLayout> LoadFile(const std::string& path);
  static std::unique_ptr<pqLayout> LoadJson(const std::string& json);

  pqSection* FindSection(int number);
  /// First label of that name (case ignored) in any section; nullptr when absent.
  TkpqLabel* FindLabel(const std::string& name);
  pqShape* FindShape(const std::string& name);
  /// Height available for sections on one page.
  double BodyHeight() const { return PageHeight - MarginTop - MarginBottom; }
};

}  // namespace livro

/// Where layout files are found, in the run context bound to the calling thread: set by the
/// application before a run. LayoutDirectory() raises Exception while none is set (an empty `dir`
/// clears the setting).
void SetLayoutDirectory(const std::string& dir);
std::string LayoutDirectory();
