// Slicing a laid-out section at page ends: texts move whole, shapes are clipped.
#include "host/engine/section_slices.h"

#include <algorithm>

namespace {

/// Positions are sums of decimal layout values: allow for rounding.
constexpr double kSliceTolerance = 1e-6;

bool IsVertical(const livro::PageShape& shape) {
  return shape.Kind != livro::ShapeKind::HorizontalLine || shape.Height > kSliceTolerance;
}

}  // namespace

// Example: from 0 with room 100, a text at 95 of height 10 would be cut, so the slice ends at 95.
double SliceEnd(const livro::LaidSection& laid, double from, double room) {
  const double limit = std::min(from + room, laid.Height);
  double end = limit;
  // Moving the end up can cut a text that fitted before: with the end now at 95, one from 90 to 98
  // moves it to 90. Repeat until nothing moves.
  for (bool moved = true; moved;) {
    moved = false;
    for (const livro::PageText& text : laid.Texts) {
      const bool cut = text.Y + kSliceTolerance > from && text.Y < end - kSliceTolerance &&
                       text.Y + text.Height > end + kSliceTolerance;
      // A text that begins at `from` can't move the end, or the slice would be empty.
      if (cut && text.Y > from + kSliceTolerance) {
        end = text.Y;
        moved = true;
      }
    }
  }
  return end > from + kSliceTolerance ? end : limit;
}

void AddSlice(const livro::LaidSection& laid, double from, double to, double offset,
              livro::Page& page) {
  const bool last = to + kSliceTolerance >= laid.Height;
  if (last && from <= kSliceTolerance) {  // the whole section, as laid out
    for (livro::PageText text : laid.Texts) {
      text.Y += offset;
      page.Texts.push_back(std::move(text));
    }
    for (livro::PageShape shape : laid.Shapes) {
      shape.Y += offset;
      page.Shapes.push_back(shape);
    }
    return;
  }
  // A position at the cut belongs to the next slice, so nothing is drawn twice; only the last
  // slice takes in its own end.
  const auto inside = [&](double y) {
    return y + kSliceTolerance >= from && (y < to - kSliceTolerance || (last && y <= to));
  };
  for (const livro::PageText& text : laid.Texts) {
    if (!inside(text.Y)) continue;
    livro::PageText placed = text;
    placed.Y += offset;
    page.Texts.push_back(std::move(placed));
  }
  for (const livro::PageShape& shape : laid.Shapes) {
    livro::PageShape placed = shape;
    if (IsVertical(shape) && shape.Kind != livro::ShapeKind::DiagonalLine) {
      const double top = std::max(shape.Y, from);
      const double bottom = std::min(shape.Y + shape.Height, to);
      // A box from 30 to 80 in the slice 40 to 100 keeps 40 to 80. One that merely touches the
      // slice, ending at 40, is left out.
      if (bottom < top - kSliceTolerance || (bottom <= top && !inside(shape.Y))) continue;
      placed.Y = top;
      placed.Height = bottom - top;
    } else if (!inside(shape.Y)) {
      continue;
    }
    placed.Y += offset;
    page.Shapes.push_back(placed);
  }
}

// Afterwards the texts in `laid` are moved-from, so it must be laid out again before another use.
void MoveWhole(livro::LaidSection& laid, double offset, livro::Page& page) {
  for (livro::PageText& text : laid.Texts) {
    text.Y += offset;
    page.Texts.push_back(std::move(text));
  }
  for (livro::PageShape shape : laid.Shapes) {
    shape.Y += offset;
    page.Shapes.push_back(shape);
  }
}
