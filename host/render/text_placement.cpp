// Alignment of a text in its box, shared by the painters.
#include "host/render/text_placement.h"

#include <algorithm>

double TextLayoutX(const livro::PageText& text, const livro::ShapedText& shaped, double pageWidth) {
  const double left = std::max(text.X, 0.0);
  const double boxWidth = std::max(std::min(text.X + text.Width, pageWidth) - left, 0.0);
  double x = text.Width > 0 ? left : text.X;
  if (text.Alignment == 1)
    x += boxWidth - shaped.Width;
  else if (text.Alignment == 2)
    x += (boxWidth - shaped.Width) / 2;
  return x - shaped.LogicalX;
}
