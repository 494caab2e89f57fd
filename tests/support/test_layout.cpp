// The small layouts of module tests.
#include "test_layout.h"

#include <fmt/format.h>

#include "host/engine/layout.h"

namespace livro_test {

namespace {

// Layout template; {mode}, {page} and the unit sizes differ between graphic and text.
constexpr const char* kLayout = R"({{
  "mode": "{mode}",
  "pageWidth": {width}, "pageHeight": {height},
  "marginLeft": {margin}, "marginTop": {margin}, "marginRight": {margin}, "marginBottom": {margin},
  "sections": [
    {{"number": 1, "height": {head}, "labels": [
      {{"name": "etiNomeEstab", "param": "pNomeEstab", "left": 0, "top": 0, "width": {w3}, "height": {u}}},
      {{"name": "etiInscrFed", "param": "pInscrFed", "left": {w3}, "top": 0, "width": {w3}, "height": {u}}},
      {{"name": "etiInscrEstad", "param": "pInscrEstad", "left": {w6}, "top": 0, "width": {w3}, "height": {u}}},
      {{"name": "etiDataPeriodoIni", "param": "pDataPeriodoIni", "left": 0, "top": {u}, "width": {w1}, "height": {u}}},
      {{"name": "etiDataPeriodoFim", "param": "pDataPeriodoFim", "left": {w1}, "top": {u}, "width": {w1}, "height": {u}}},
      {{"name": "etiNumLivro", "param": "pNumLivro", "left": {w3}, "top": {u}, "width": {w1}, "height": {u}}},
      {{"name": "etiNumFolha", "param": "pNumFolha", "left": {w6}, "top": {u}, "width": {w1}, "height": {u}}},
      {{"name": "etiCabTipoMovimento", "param": "pTipoMovimento", "left": 0, "top": {u2}, "width": {w3}, "height": {u}}},
      {{"name": "etiDuasPassagens", "text": "", "left": {w6}, "top": {u2}, "width": {w1}, "height": {u}}}
    ]}},
    {{"number": 9, "height": {u}, "labels": [
      {{"name": "etiTipoMovimento", "param": "pTipoMovimento", "left": 0, "top": 0, "width": {w3}, "height": {u}}},
      {{"name": "etiTipoOp", "param": "pTipoOp", "left": {w3}, "top": 0, "width": {w1}, "height": {u}}},
      {{"name": "etiTipoImposto", "param": "pTipoImposto", "left": {w6}, "top": 0, "width": {w1}, "height": {u}}}
    ]}},
    {{"number": 10, "height": {u}, "labels": [
      {{"name": "etiCodigoCFOP", "param": "pCodigoCFOP", "left": 0, "top": 0, "width": {w1}, "height": {u}}},
      {{"name": "etiDescrCFOP", "param": "pDescrCFOP", "left": {w1}, "top": 0, "width": {w2}, "height": {u}}},
      {{"name": "etiValorContabil", "param": "pValorContabil", "left": {w3}, "top": 0, "width": {w1}, "height": {u}}},
      {{"name": "etiBaseCalculo", "param": "pBaseCalculo", "left": {w4}, "top": 0, "width": {w1}, "height": {u}}},
      {{"name": "etiValorImposto", "param": "pValorImposto", "left": {w5}, "top": 0, "width": {w1}, "height": {u}}},
      {{"name": "etiIsentas", "param": "pIsentas", "left": {w6}, "top": 0, "width": {w1}, "height": {u}}},
      {{"name": "etiOutras", "param": "pOutras", "left": {w7}, "top": 0, "width": {w1}, "height": {u}}},
      {{"name": "etiContaCtb", "param": "pContaCtb", "left": {w8}, "top": 0, "width": {w1}, "height": {u}}}
    ]}},
    {{"number": 11, "height": {u}, {section11}}},
    {{"number": 12, "height": {u}, "labels": [
      {{"name": "etiTexto", "param": "pTexto", "left": 0, "top": 0, "width": {w4}, "height": {u}}},
      {{"name": "etiValor1", "param": "pValor1", "left": {w4}, "top": 0, "width": {w2}, "height": {u}}},
      {{"name": "etiValor2", "param": "pValor2", "left": {w6}, "top": 0, "width": {w2}, "height": {u}}}
    ], "shapes": [
      {{"name": "etiLinhaVerticalResumo", "kind": "vline", "left": {w4}, "top": 0, "width": 0, "height": {u}}}
    ]}},
    {{"number": 13, "height": {u}, "labels": [
      {{"name": "etiTipoResumo", "param": "pTipoResumo", "left": 0, "top": 0, "width": {w8}, "height": {u}}}
    ]}},
    {{"number": 14, "height": {u}, "labels": [
      {{"name": "etiTextoValor", "param": "pTexto", "left": 0, "top": 0, "width": {w6}, "height": {u}}},
      {{"name": "etiValor", "param": "pValor", "left": {w6}, "top": 0, "width": {w2}, "height": {u}}}
    ]}},
    {{"number": 15, "height": {u}, "shapes": [
      {{"name": "etiLinha15", "kind": "hline", "left": 0, "top": 0, "width": {w9}, "height": 0}}
    ]}},
    {{"number": 16, "height": {u}, "shapes": [
      {{"name": "etiLinha16", "kind": "hline", "left": 0, "top": 0, "width": {w9}, "height": 0}}
    ]}},
    {{"number": 17, "height": {u}, "shapes": [
      {{"name": "etiLinha17", "kind": "hline", "left": 0, "top": 0, "width": {w9}, "height": 0}}
    ]}},
    {{"number": 18, "height": {u3}}},
    {{"number": 19, "height": {u}, "labels": [
      {{"name": "etiTituloResumo", "param": "pTipoResumo", "left": 0, "top": 0, "width": {w8}, "height": {u}}}
    ], "shapes": [
      {{"name": "Linha1D11", "kind": "hline", "left": 0, "top": {u}, "width": {w9}, "height": 0}}
    ]}}
  ]
}})";

}  // namespace

// Builds one layout for either unit system by filling the same template with a row height u and a
// column width w1. Positions and sizes are multiples of those two, so both kinds keep the same
// sections, labels and columns and a test can run on either. Below the header there remain 220 -
// 2*20 - 36 = 144 points, twelve rows, in graphic mode and 17 - 3 = 14 lines in text mode.
std::string TestLayoutJson(LayoutKind kind) {
  const bool graphic = kind == LayoutKind::Graphic;
  // Graphic: points, 12-point rows, 36-point header; text: one line a row, a 3-line header.
  const int u = graphic ? 12 : 1;
  // The widest items span nine columns and must stay within the margins: 9*80 = 720 of the 842 -
  // 2*20 = 802 points in graphic mode, 9*12 = 108 of the 136 characters in text mode. A wider
  // column needs a wider page.
  const int w1 = graphic ? 80 : 12;
  // Section 11 is the one section whose content depends on the mode: a drawn line in graphic mode,
  // a label showing pTexto in text mode. The text goes in as an argument, which fmt does not scan
  // again, so its braces are single while those of the template are doubled. Its widths 720 and
  // 108 are nine columns written out, so they must change together with w1.
  const std::string section11 =
      graphic
          ? R"("shapes": [{"name": "etiLinha11", "kind": "hline", "left": 0, "top": 0, "width": 720, "height": 0}])"
          : R"("labels": [{"name": "etiObservacao", "param": "pTexto", "left": 0, "top": 0, "width": 108, "height": 1}])";
  // fmt::runtime leaves the check of the template to the call: a placeholder without an argument
  // of its name throws fmt::format_error when a test asks for the layout, not when it is built.
  // Named arguments let one value fill many places; in graphic mode {u2} is 24 and {w3} is 240
  // wherever they stand.
  return fmt::format(fmt::runtime(kLayout), fmt::arg("mode", graphic ? "graphic" : "text"),
                     fmt::arg("width", graphic ? 842 : 136), fmt::arg("height", graphic ? 220 : 17),
                     fmt::arg("margin", graphic ? 20 : 0), fmt::arg("head", 3 * u),
                     fmt::arg("u", u), fmt::arg("u2", 2 * u), fmt::arg("u3", 3 * u),
                     fmt::arg("w1", w1), fmt::arg("w2", 2 * w1), fmt::arg("w3", 3 * w1),
                     fmt::arg("w4", 4 * w1), fmt::arg("w5", 5 * w1), fmt::arg("w6", 6 * w1),
                     fmt::arg("w7", 7 * w1), fmt::arg("w8", 8 * w1), fmt::arg("w9", 9 * w1),
                     fmt::arg("section11", section11));
}

// Section 18 is three rows high and section 10 is one, so the page fills in steps smaller than the
// space asked about. The check comes before each print: a page already too full gets no row, and a
// row is printed only where the taller section would still have fitted. The loop ends because each
// printed row takes room from the page.
void FillUntilNoRoomFor18(TkrwReport& report) {
  while (report.CodeCanPrintSection(18)) report.RepPrintSection(10);
}

// The layout goes through the JSON loader as text, so no layout file is read. Each call builds its
// own layout and report, and the caller owns the result, so tests share no page position or
// parameters.
std::unique_ptr<TkrwReport> MakeTestReport(LayoutKind kind) {
  return std::make_unique<TkrwReport>(livro::pqLayout::LoadJson(TestLayoutJson(kind)));
}

}  // namespace livro_test
