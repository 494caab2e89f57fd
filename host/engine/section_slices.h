// A section laid out at its own top, and the slices in which it goes over page ends.
#pragma once

#include <vector>

#include "host/engine/page.h"

namespace livro {

/// What a section draws, with Y measured from the section's top, and its height now.
struct LaidSection {
  double Height = 0;
  std::vector<PageText> Texts;
  std::vector<PageShape> Shapes;
};

}  // namespace livro

/// Where the slice that begins at `from` with `room` to spare ends: at from + room, moved up
/// to the top of a text that would be cut there. A text taller than the room is cut (the slice
/// ends at from + room) so that every slice makes progress.
double SliceEnd(const livro::LaidSection& laid, double from, double room);

/// Puts on `page` what `laid` draws between `from` and `to`, moved down by `offset`: texts that
/// begin there, shapes clipped to the slice.
void AddSlice(const livro::LaidSection& laid, double from, double to, double offset,
              livro::Page& page);

/// Puts the whole of `laid` on `page`, moved down by `offset`, as AddSlice(laid, 0, laid.Height,
/// offset, page) does; its texts are moved out of `laid`.
void MoveWhole(livro::LaidSection& laid, double offset, livro::Page& page);
