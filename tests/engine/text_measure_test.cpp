// Text measurement: what the measurer keeps gives the figures a fresh measurement gives.
#include "host/engine/text_measure.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "host/engine/text_shape.h"

namespace {

struct TMeasured {
  double Width = 0;
  std::vector<double> Offsets;
  double ShapedWidth = 0;
  std::size_t Glyphs = 0;
};

/// Each thread measures with a measurer of its own: one made for the call keeps nothing yet.
TMeasured MeasuredFresh(const std::string& text, const livro::pqFont& font) {
  TMeasured fresh;
  std::thread([&] {
    fresh.Offsets = MeasureTextOffsets(text, font);
    fresh.Width = MeasureTextWidth(text, font);
    const auto shaped = ShapeText(text, font, 0);
    fresh.ShapedWidth = shaped->Width;
    for (const livro::GlyphRun& run : shaped->Runs) fresh.Glyphs += run.Glyphs.size();
  }).join();
  return fresh;
}

livro::pqFont Font(double size, int style) {
  livro::pqFont font;
  font.Size = size;
  font.Style = style;
  return font;
}

const std::vector<std::string> kTexts = {
    "1.580.105,01",
    "0,00",
    "Venda de mercadoria adquirida ou recebida",
    "Operação tributável",
    "ÁÉÍÓÚ ãõç º ª",
    "",
    " ",
    "AV To",
    "-12.345,67",
};

// Every order of asking (width alone first, offsets first, glyphs first), with many other texts
// measured in between, so kept entries are found, promoted and dropped.
TEST(TextMeasure, KeptFiguresEqualFreshOnes) {
  for (const livro::pqFont& font :
       {Font(8, 0), Font(8, fsBold), Font(11, fsItalic), Font(7.9, 0)}) {
    for (const std::string& text : kTexts) {
      SCOPED_TRACE(text + " at " + std::to_string(font.Size));
      const TMeasured fresh = MeasuredFresh(text, font);
      ASSERT_EQ(fresh.Offsets.size(), text.size() + 1);
      EXPECT_EQ(fresh.Width, fresh.Offsets.back());
      EXPECT_EQ(fresh.ShapedWidth, fresh.Width);
      for (int round = 0; round < 3; ++round) {
        if (round == 0) {
          EXPECT_EQ(MeasureTextWidth(text, font), fresh.Width);
        } else if (round == 1) {
          EXPECT_EQ(ShapeText(text, font, 0)->Width, fresh.Width);
        }
        EXPECT_EQ(MeasureTextOffsets(text, font), fresh.Offsets);
        EXPECT_EQ(MeasureTextWidth(text, font), fresh.Width);
        const auto shaped = ShapeText(text, font, 0);
        std::size_t glyphs = 0;
        for (const livro::GlyphRun& run : shaped->Runs) glyphs += run.Glyphs.size();
        EXPECT_EQ(glyphs, fresh.Glyphs);
        // Enough other texts to turn over what is kept.
        for (int i = 0; i < 700 * round; ++i) MeasureTextWidth(std::to_string(i) + ",00", font);
      }
    }
  }
}

}  // namespace
