// A laid-out page: what renderers draw. The engine produces pages; renderers see nothing else.
#pragma once

#include <string>
#include <vector>

#include "host/engine/layout.h"

namespace livro {

struct PageText {
  double X = 0, Y = 0, Width = 0, Height = 0;  // top-left box in layout units
  std::string Text;
  int Alignment = 0;  // 0 left, 1 right, 2 centred
  pqFont Font;
};

struct PageShape {
  ShapeKind Kind = ShapeKind::HorizontalLine;
  double X = 0, Y = 0, Width = 0, Height = 0;
  double LineWidth = 0.5;
};

/// Parts of a book, outermost first: a mark says that one begins on the page.
enum class MarkLevel { Establishment = 0, Book = 1, Period = 2, Block = 3 };

struct PageMark {
  MarkLevel Level = MarkLevel::Establishment;
  std::string Title;
};

struct Page {
  LayoutMode Mode = LayoutMode::Graphic;
  double Width = 0, Height = 0;  // points, or columns and lines
  int Number = 0;                // 1-based index in the output
  int CompanyCode = 0;           // the establishment the page belongs to (0: not known)
  int EstablishmentCode = 0;
  std::vector<PageMark> Marks;    // parts of the book that begin on this page, in order
  std::string Label;              // the page's book and sheet ("Livro 3 – Folha 12"); "": none
  std::vector<PageText> Texts;
  std::vector<PageShape> Shapes;
};

/// Receives finished pages in order; an output streams them and keeps none.
class PageSink {
 public:
  virtual ~PageSink();
  virtual void AddPage(const Page& page) = 0;
};

}  // namespace livro
