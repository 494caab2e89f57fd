// The progress line fitted to the terminal: a bar and a text that never wrap onto a new line.
#pragma once

#include <string>

/// "livro-icms: [####      ] <what>" in at most `columns - 1` columns (counted in characters, not
/// bytes): the bar shrinks first (from 30 cells down to none), then the text is cut with "…".
std::string FitProgressLine(double fraction, const std::string& what, int columns);

/// The columns of the terminal on file descriptor `fd` (COLUMNS, else 80, when it cannot tell).
int TerminalColumns(int fd);
