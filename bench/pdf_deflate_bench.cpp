// Compresses book-like page content streams with libdeflate and zlib at a few levels; reports the
// time per page and the size, to choose the PDF writer's codec and level.
#include <fmt/format.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "host/pdf/pdf_content.h"
#include "host/pdf/pdf_deflate.h"
#include "host/pdf/pdf_font_set.h"

namespace {

// Times how fast each codec packs the same pages, all held in memory. main loads the font, builds
// every page and sums the raw bytes before any clock starts, so layout work stays out of the
// figures. Each codec and level then gets its own Deflater, which packs the pages in order into
// one reused string.
constexpr const char* kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr int kPages = 400;

// A page as the book's table pages are: rules, a header and 40 rows of eight texts.
std::string PageContent(livro::pdf::FontSet& fonts, int font, int page) {
  livro::pdf::Content content;
  content.Begin(595);
  content.LineWidth(0.5);
  // Forty-one rules enclose the forty rows: row 0 lies between 100 and 111, with its text at 108.
  for (int r = 0; r <= 40; ++r) content.Line(20, 100 + r * 11.0, 822, 100 + r * 11.0);
  content.Stroke();
  std::vector<livro::pdf::PlacedGlyph> glyphs;
  std::vector<livro::pdf::Cluster> clusters;
  for (int r = 0; r < 40; ++r) {
    for (int c = 0; c < 8; ++c) {
      // Varies by page, row and column so that pages differ: page 0, row 1, column 2 gives
      // 11.039,14.
      const std::string text =
          fmt::format("{}.{:03d},{:02d}", 10 + (page + r) % 90, (r * 37 + c) % 1000, c * 7 % 100);
      glyphs.clear();
      clusters.clear();
      double x = 30 + c * 95.0;
      for (const char ch : text) {
        // The shift suits kFont, so another font may need another one; '0' (48) becomes glyph 19.
        const auto glyph = static_cast<std::uint32_t>(ch - 29);  // DejaVu's ids of ASCII
        glyphs.push_back({glyph, x, 108 + r * 11.0});
        clusters.push_back({1, 1});
        // The 7 must match the size passed to Glyphs: an advance of 600 moves x by 4.2.
        x += fonts.Advance(font, glyph) * 7 / 1000.0;
      }
      content.Glyphs(fonts, font, 7, 0, glyphs, text, clusters);
    }
  }
  return content.Data();
}

}  // namespace

int main() {
  livro::pdf::FontSet fonts;
  const int font = fonts.Font(kFont, 0);
  std::vector<std::string> pages;
  std::size_t raw = 0;
  for (int p = 0; p < kPages; ++p) {
    pages.push_back(PageContent(fonts, font, p));
    raw += pages.back().size();
  }
  fmt::print("pdf_deflate_bench: {} pages, {:.1f} KiB of content a page\n", kPages,
             static_cast<double>(raw) / kPages / 1024.0);
  for (const auto codec : {livro::pdf::DeflateCodec::Libdeflate, livro::pdf::DeflateCodec::Zlib}) {
    for (const int level : {1, 3, 6}) {
      livro::pdf::Deflater deflater(codec, level);
      std::string out;
      std::size_t packed = 0;
      const auto start = std::chrono::steady_clock::now();
      for (const std::string& page : pages) {
        deflater.Compress(page, out);
        // Read after each page, because out is reused for the next one.
        packed += out.size();
      }
      const double seconds =
          std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      fmt::print("  {:10} level {}: {:7.1f} µs a page, {:5.1f}% of the size\n",
                 codec == livro::pdf::DeflateCodec::Libdeflate ? "libdeflate" : "zlib", level,
                 seconds * 1e6 / kPages,
                 100.0 * static_cast<double>(packed) / static_cast<double>(raw));
    }
  }
  return 0;
}
