// A laid-out page: what renderers draw. The engine produces pages; renderers see nothing else.
#pragma once

#include <string>
#include <vector>

#include "host/engine/layout.h"

struct TkPageText {
  double X = 0, Y = 0, Width = 0, Height = 0;  // top-left box in layout units
  std::string Text;
  int Alignment = 0;  // 0 left, 1 right, 2 centred
  TkpqFont Font;
};

struct TkPageShape {
  TkShapeKind Kind = TkShapeKind::HorizontalLine;
  double X = 0, Y = 0, Width = 0, Height = 0;
  double LineWidth = 0.5;
};

/// Parts of a book, outermost first: a mark says that one begins on the page.
enum class TkMarkLevel { Establishment = 0, Book = 1, Period = 2, Block = 3 };

struct TkPageMark {
  TkMarkLevel Level = TkMarkLevel::Establishment;
  std::string Title;
};

struct TkPage {
  TkLayoutMode Mode = TkLayoutMode::Graphic;
  double Width = 0, Height = 0;  // points, or columns and lines
  int Number = 0;                // 1-based index in the output
  int CompanyCode = 0;           // the establishment the page belongs to (0: not known)
  int EstablishmentCode = 0;
  std::vector<TkPageMark> Marks;  // parts of the book that begin on this page, in order
  std::string Label;              // the page's book and sheet ("Livro 3 – Folha 12"); "": none
  std::vector<TkPageText> Texts;
  std::vector<TkPageShape> Shapes;
};

/// Receives finished pages in order; an output streams them and keeps none.
class TkPageSink {
 public:
  virtual ~TkPageSink();
  virtual void AddPage(const TkPage& page) = 0;
};
