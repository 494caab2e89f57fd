// Small report layouts for module tests: few lines a page, every section and item the book uses.
#pragma once

#include <memory>
#include <string>

#include "host/engine/report.h"

namespace livro_test {

enum class LayoutKind { Graphic, Text };

/// The layout JSON: sections 1 and 9 to 19 with the labels "etiDescrCFOP", "etiTexto",
/// "etiValor1", "etiValor2", "etiDuasPassagens" and the shapes "etiLinhaVerticalResumo",
/// "Linha1D11". Section 1 shows the establishment, period, book and sheet parameters; about ten
/// rows fit below the page header.
std::string TestLayoutJson(LayoutKind kind);

/// A report engine over that layout.
std::unique_ptr<TkrwReport> MakeTestReport(LayoutKind kind);

/// Prints empty table rows (section 10) until section 18 no longer fits: the next row is at the
/// foot of the page.
void FillUntilNoRoomFor18(TkrwReport& report);

}  // namespace livro_test
