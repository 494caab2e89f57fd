// Renders table pages of the graphic book layout to PDF; reports pages per second and peak memory.
#include <fmt/format.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "host/base/exception.h"
#include "host/engine/report.h"
#include "host/render/output.h"

namespace {

// Measures a whole report run, from laying out rows to a finished PDF on disk. Run loads the
// layout, fills the header parameters and sends the report's pages through MeasuringSink to the
// real output. Section callbacks number the sheets while Execute prints rows until the page target
// is reached. main checks the arguments, picks the output path and turns exceptions into exit
// status 1.
constexpr int kDefaultPages = 1000;

// ru_maxrss is a high-water mark, in KiB on Linux, so a later reading is never below an earlier
// one.
long PeakMemoryKiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// Forwards pages to the output and notes the peak memory after the first tenth of them.
class MeasuringSink : public livro::PageSink {
 public:
  // Keeps a reference, so out must outlive this sink.
  MeasuringSink(livro::PageSink& out, int sampleAt) : out_(out), sampleAt_(sampleAt) {}
  void AddPage(const livro::Page& page) override {
    out_.AddPage(page);
    // Sampled after the page is forwarded, so its cost counts; the equality makes it happen once.
    if (++pages_ == sampleAt_) earlyPeakKiB_ = PeakMemoryKiB();
  }
  int Pages() const { return pages_; }
  long EarlyPeakKiB() const { return earlyPeakKiB_; }

 private:
  livro::PageSink& out_;
  int sampleAt_;
  int pages_ = 0;
  long earlyPeakKiB_ = 0;
};

void SetHeader(TkpqPowerParam& p) {
  p.SetValues("pNomeEstab", "COMÉRCIO DE ALIMENTOS SÃO JOÃO LTDA");
  p.SetValues("pInscrFed", "CNPJ: 12.345.678/0001-90");
  p.SetValues("pInscrEstad", "Inscrição Estadual: 096/1234567");
  p.SetValues("pDataPeriodoIni", "01/01/2020");
  p.SetValues("pDataPeriodoFim", "31/01/2020");
  p.SetValues("pTipoMovimento", "S A Í D A S");
  p.SetValues("pTipoOp", "Débito");
  p.SetValues("pTipoImposto", "Debitado");
}

// One table row with amounts that change from row to row.
void SetRow(TkpqPowerParam& p, int row) {
  // Row 0 gives 1000.00, row 1 gives 1017.31. The 0.9, 0.05 and 0.05 shares add up to the base,
  // and 0.153 is 17% of the 0.9.
  const double base = 1000.0 + row * 17.31;
  const auto amount = [](double v) { return fmt::format("{:.2f}", v); };
  // Runs from 5.101 to 5.160, then starts again every 60 rows.
  p.SetValues("pCodigoCFOP", fmt::format("5.{:03d}", 101 + row % 60));
  p.SetValues("pDescrCFOP", "Venda de mercadoria adquirida ou");
  p.SetValues("pContaCtb", fmt::format("3.1.01.{:03d}", row % 1000));
  p.SetValues("pValorContabil", amount(base));
  p.SetValues("pBaseCalculo", amount(base * 0.9));
  p.SetValues("pValorImposto", amount(base * 0.153));
  p.SetValues("pIsentas", amount(base * 0.05));
  p.SetValues("pOutras", amount(base * 0.05));
}

int Run(int pages, const std::string& outputPath) {
  auto report = std::make_unique<TkrwReport>(
      livro::pqLayout::LoadFile(std::string(LIVRO_SOURCE_DIR) + "/layouts/livro_grafico.json"));
  TkpqPowerParam& params = report->GetParams();
  SetHeader(params);
  int sheet = 0;
  // Both callbacks capture locals by reference, so they may run only while this call of Run is
  // active.
  report->OnBeforeSection = [&](TObject*, int section) {
    if (section == 1) params.SetValues("pNumFolha", fmt::format("Folha: {:04d}", ++sheet));
  };
  report->OnAfterSection = [&](TObject*, int section) {
    if (section == 1) report->RepPrintSection(9);
  };
  const long startPeakKiB = PeakMemoryKiB();
  auto out = CreateOutput(outputPath, livro::LayoutMode::Graphic);
  // At least 1, since the sink counts from 1: 1000 pages sample at 100, 5 pages at 1.
  MeasuringSink sink(*out, std::max(pages / 10, 1));
  report->SetSink(&sink);

  const auto start = std::chrono::steady_clock::now();
  int rows = 0;
  report->Execute([&] {
    // With 1000 pages the first test holds until PageCount reaches 999; after that a row is added
    // only while section 10 can still be printed.
    while (report->PageCount() + 1 < pages || report->CodeCanPrintSection(10)) {
      SetRow(params, rows++);
      report->RepPrintSection(10);
    }
  });
  // Inside the timed span, and before file_size reads the file.
  out->Finish();
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

  const auto bytes = std::filesystem::file_size(outputPath);
  fmt::print("pdf_render_bench: {} pages, {} rows, {:.1f} KiB of PDF\n", sink.Pages(), rows,
             static_cast<double>(bytes) / 1024.0);
  fmt::print("  time            {:.3f} s\n", seconds);
  fmt::print("  pages/second    {:.1f}\n", sink.Pages() / seconds);
  fmt::print("  peak memory     {} KiB before, {} KiB after {} pages, {} KiB at the end\n",
             startPeakKiB, sink.EarlyPeakKiB(), std::max(pages / 10, 1), PeakMemoryKiB());
  return sink.Pages() == pages ? 0 : 1;
}

}  // namespace

// Usage: pdf_render_bench [pages] [output.pdf]; without an output the PDF goes to a temporary
// file that is removed afterwards.
int main(int argc, char** argv) {
  try {
    // Text that is no number becomes 0 and is refused below.
    const int pages = argc > 1 ? std::atoi(argv[1]) : kDefaultPages;
    if (pages <= 0) {
      std::fprintf(stderr, "pdf_render_bench: the page count must be positive\n");
      return 2;
    }
    if (argc > 2) return Run(pages, argv[2]);
    // The process id keeps runs at the same time from sharing a file.
    const std::string temp = (std::filesystem::temp_directory_path() /
                              fmt::format("pdf_render_bench-{}.pdf", ::getpid()))
                                 .string();
    const int status = Run(pages, temp);
    std::filesystem::remove(temp);
    return status;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "pdf_render_bench: %s\n", e.what());
    return 1;
  }
}
