// The engine alone: pagination of table rows in one and two passes, and WrapText per description.
#include <benchmark/benchmark.h>

#include <string>

#include "host/engine/report.h"

namespace {

// The code below finds labels, parameters and sections by these names and numbers, so a change
// here must be matched there. Rows are section 10, 12 high; section 18, 24 high, has no labels and
// serves as the space tested before each row.
constexpr const char* kLayout = R"({
  "mode": "graphic", "page": {"width": 842, "height": 595, "margins": [20, 20, 20, 20]},
  "sections": [
    {"number": 1, "height": 60, "labels": [
      {"name": "etiNomeEstab", "param": "pNomeEstab", "width": 400, "height": 12},
      {"name": "etiNumFolha", "param": "pNumFolha", "left": 700, "width": 100, "height": 12},
      {"name": "etiDuasPassagens", "text": "", "left": 700, "top": 14, "width": 100}]},
    {"number": 10, "height": 12, "labels": [
      {"name": "etiCodigoCFOP", "param": "pCodigoCFOP", "width": 40, "height": 12},
      {"name": "etiDescrCFOP", "param": "pDescrCFOP", "left": 45, "width": 180, "height": 12},
      {"name": "etiValorContabil", "param": "pValorContabil", "left": 300, "width": 80,
       "align": 1},
      {"name": "etiBaseCalculo", "param": "pBaseCalculo", "left": 390, "width": 80, "align": 1}],
     "shapes": [{"kind": "vline", "left": 295, "height": 12}]},
    {"number": 18, "height": 24}
  ]})";

/// Counts the pages without keeping them.
class CountingSink : public livro::PageSink {
 public:
  // Only the number of texts is added up and the page is let go, so memory does not grow with the
  // page count through the sink.
  void AddPage(const livro::Page& page) override { texts_ += page.Texts.size(); }
  std::size_t texts_ = 0;
};

void PrintRows(TkrwReport& report, int rows) {
  TkpqPowerParam& params = report.GetParams();
  params.SetValues("pNomeEstab", "COMÉRCIO DE ALIMENTOS SÃO JOÃO LTDA");
  for (int i = 0; i < rows; ++i) {
    params.SetValues("pCodigoCFOP", "5.102");
    params.SetValues("pDescrCFOP", "Venda de mercadoria adquirida de terceiros");
    params.SetValues("pValorContabil", "1.234,56");
    params.SetValues("pBaseCalculo", "1.234,56");
    // Asked before the row is printed, and about the 24 of section 18 rather than the 12 of the
    // row, so the page end is flagged while there may still be room for a row.
    if (!report.CodeCanPrintSection(18)) report.SetCSLIsPageEnd(true);
    report.RepPrintSection(10);
  }
}

void BM_PaginateRows(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  const bool twoPasses = state.range(1) != 0;
  TkrwReport report(livro::pqLayout::LoadJson(kLayout));
  CountingSink sink;
  report.SetSink(&sink);
  // The layout leaves this label empty. Both cases set it here, so the one-pass and two-pass runs
  // differ only in its text.
  report.OnBeforeReport = [&](TObject*) {
    report.LabelByName("etiDuasPassagens").Text = twoPasses ? "@PageCount" : "";
  };
  // The layout is loaded once, outside the loop, so only Execute is timed.
  for (auto _ : state) report.Execute([&] { PrintRows(report, rows); });
  state.counters["pages"] = report.PageCount();
  // Rows count once per iteration even with two passes: 10 iterations of 30,000 rows are 300,000,
  // divided by the elapsed time. The two rates therefore compare finished reports.
  state.counters["rows/s"] = benchmark::Counter(static_cast<double>(rows) * state.iterations(),
                                                benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PaginateRows)->Args({30000, 0})->Args({30000, 1})->Unit(benchmark::kMillisecond);

/// Distinct descriptions (the cache of repeated lines does not help).
void BM_WrapTextDistinct(benchmark::State& state) {
  TkrwReport report(livro::pqLayout::LoadJson(kLayout));
  const TkpqLabel& label = report.LabelByName("etiDescrCFOP");
  // Goes up on each iteration and is never reset, so no text comes back during a run.
  long serial = 0;
  for (auto _ : state) {
    TStringList lines;
    lines.SetText(
        "Compra para industrialização ou produção rural de mercadoria recebida "
        "anteriormente em consignação industrial " +
        std::to_string(++serial));
    report.WrapText(lines, label, true, true);
    // Uses the result, so that the compiler cannot drop the work being measured.
    benchmark::DoNotOptimize(lines.Count());
  }
}
BENCHMARK(BM_WrapTextDistinct)->Unit(benchmark::kMicrosecond);

/// The same description again, as across periods and passes.
void BM_WrapTextRepeated(benchmark::State& state) {
  TkrwReport report(livro::pqLayout::LoadJson(kLayout));
  const TkpqLabel& label = report.LabelByName("etiDescrCFOP");
  for (auto _ : state) {
    // A new list each time, as in the distinct case, so filling it weighs on both timings.
    TStringList lines;
    lines.SetText("Outra saída de mercadoria ou prestação de serviço não especificada");
    report.WrapText(lines, label, true, true);
    benchmark::DoNotOptimize(lines.Count());
  }
}
BENCHMARK(BM_WrapTextRepeated)->Unit(benchmark::kMicrosecond);

}  // namespace

// Supplies main, which also reads the library's own options, such as --benchmark_filter to run one
// of these alone.
BENCHMARK_MAIN();
