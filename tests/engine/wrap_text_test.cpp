// WrapText: every line fits the label's width, by font metrics or character cells.
#include "host/engine/wrap_text.h"

#include <gtest/gtest.h>

#include <random>

#include "engine_fixture.h"
#include "host/base/exception.h"
#include "host/engine/text_measure.h"

namespace {

// Wraps texts through the report's WrapText and through WrapLine, then measures the resulting
// lines again on its own. Graphic layouts are checked by font metrics, text layouts by character
// cells, and WrapLine by small fit tests passed to it. Besides the width, the tests compare the
// characters before and after, so a wrap that loses or repeats text fails.
std::size_t CodePoints(const std::string& text) {
  std::size_t count = 0;
  // UTF-8 continuation bytes have the top bits 10 and are skipped, so "ção" counts 3 although it
  // takes 5 bytes.
  for (char c : text) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
  return count;
}

/// The words of a text, in order.
std::string Squeeze(const std::vector<std::string>& lines) {
  // Lines are joined with nothing between them and spaces are dropped, so a word cut in two
  // compares equal to the whole word: "ab c" and "d" give "abcd".
  std::string all;
  for (const std::string& line : lines) {
    for (char c : line) {
      if (c != ' ') all += c;
    }
  }
  return all;
}

// The set includes an empty text, which must still give a line, and a word too long for the label,
// which must be cut inside.
const std::vector<std::string> kDescriptions = {
    "Compra para industrialização ou produção rural de mercadoria recebida anteriormente em "
    "consignação industrial",
    "Outra entrada de mercadoria ou prestação de serviço não especificada",
    "Transferência de energia elétrica para distribuição",
    "Curta",
    "",
    "Palavraextremamentecompridaquenãocabedejeitonenhumnalarguradaetiqueta e fim",
};

TEST(WrapText, GraphicLinesFitTheLabelByFontMetrics) {
  TkrwReport report(livro::pqLayout::LoadJson(kSmallLayout));
  // The braces around fsBold make it an int like the other two, since the loop needs one element
  // type for the list.
  for (int style : {0, int{fsBold}, fsBold | fsItalic}) {
    TkpqLabel& label = report.LabelByName("etiTexto");
    label.Font.Style = style;
    for (const std::string& description : kDescriptions) {
      SCOPED_TRACE(description);
      TStringList lines;
      lines.SetText(description + "\r\nfim do texto");
      report.WrapText(lines, label, true, true);
      ASSERT_GE(lines.Count(), 2);
      EXPECT_EQ(lines[lines.Count() - 1], "fim do texto");  // breaks are kept
      std::vector<std::string> got(lines.begin(), lines.end());
      for (const std::string& line : got) {
        EXPECT_LE(MeasureTextWidth(line, label.Font), label.Width) << line;
        // This holds because none of the descriptions begins with a space; WrapLine keeps leading
        // spaces, as LineBreakModes shows.
        EXPECT_TRUE(line.empty() || (line.front() != ' ' && line.back() != ' ')) << line;
      }
      EXPECT_EQ(Squeeze(got), Squeeze({description, "fim do texto"}));
    }
  }
}

TEST(WrapText, ManyLinesAndWidthsAllFitByExactMeasure) {
  // Letter pairs such as those in "AVTAWAY" and "fiffl" can be kerned or joined, so a line's width
  // need not be the sum of its letters. The long run of W can exceed the label and force a cut
  // inside a word.
  const std::vector<std::string> words = {"Compra",
                                          "para",
                                          "industrialização",
                                          "AVTAWAY",
                                          "ou",
                                          "produção",
                                          "rural",
                                          "fiffl",
                                          "mercadoria",
                                          "Ty.",
                                          "LT",
                                          "de",
                                          "é",
                                          "1.102",
                                          "ÇÃO",
                                          "WWWWWWWWWWWWWWWWWWWWWWWWWW",
                                          "a"};
  // The fixed seed and the plain remainders below give the same texts on every standard library,
  // which the library's distributions would not promise.
  std::mt19937 random(7);
  TkrwReport report(livro::pqLayout::LoadJson(kSmallLayout));
  TkpqLabel& label = report.LabelByName("etiTexto");
  for (int round = 0; round < 300; ++round) {
    std::string text;
    const int count = 1 + static_cast<int>(random() % 30);
    for (int i = 0; i < count; ++i) {
      text += (i == 0 ? "" : " ") + words[random() % words.size()];
    }
    // Widths run from 30 to 329, sizes from 6 to 15 and styles from 0 to 3. They change on the
    // same label between wraps, so figures kept from an earlier round would show.
    label.Width = 30 + static_cast<double>(random() % 300);
    label.Font.Size = 6 + static_cast<double>(random() % 10);
    label.Font.Style = static_cast<int>(random() % 4);
    TStringList lines;
    lines.Add(text);
    report.WrapText(lines, label, true, true);
    std::vector<std::string> got(lines.begin(), lines.end());
    for (const std::string& line : got) {
      ASSERT_LE(MeasureTextWidth(line, label.Font), label.Width)
          << "'" << line << "' of '" << text << "' at " << label.Width << "/" << label.Font.Size;
    }
    ASSERT_EQ(Squeeze(got), Squeeze({text}));
    // The same lines as measuring every candidate piece.
    const livro::pqFont font = label.Font;
    const double width = label.Width;
    const livro::FitsTest exact = [&](std::string_view piece) {
      return MeasureTextWidth(std::string(piece), font) <= width + 1e-6;
    };
    // Fitting the width is not enough: a wrap that breaks too early would pass the checks above
    // but differ from this one.
    ASSERT_EQ(got, WrapLine(text, exact, true)) << text;
  }
}

TEST(WrapText, FollowsChangesOfTheLabelsWidthAndFont) {
  TkrwReport report(livro::pqLayout::LoadJson(kSmallLayout));
  TkpqLabel& label = report.LabelByName("etiTexto");
  auto wrappedLines = [&] {
    TStringList lines;
    lines.SetText(kDescriptions[0]);
    report.WrapText(lines, label, true, true);
    return lines.Count();
  };
  const int narrow = wrappedLines();
  label.Width = 300;
  const int wide = wrappedLines();
  label.Font.Size = 16;
  const int large = wrappedLines();
  EXPECT_GT(narrow, wide);
  EXPECT_GT(large, wide);
  label.Width = 80;
  label.Font.Size = 8;
  // Width 80 and size 8 must bring the first count back, so nothing kept from the other settings
  // may decide.
  EXPECT_EQ(wrappedLines(), narrow);
}

TEST(WrapText, BoldTextIsWiderThanRegular) {
  livro::pqFont regular;
  livro::pqFont bold;
  bold.Style = fsBold;
  const std::string text = "E M     B R A N C O";
  EXPECT_GT(MeasureTextWidth(text, bold), MeasureTextWidth(text, regular));
  livro::pqFont larger;
  larger.Size = 12;
  // A ratio of 1.5 at size 12 means a font made without settings has size 8.
  EXPECT_NEAR(MeasureTextWidth(text, larger) / MeasureTextWidth(text, regular), 1.5, 0.05);
}

TEST(WrapText, TextLayoutCountsCharacterCells) {
  TkrwReport report(livro::pqLayout::LoadJson(kTextLayout));
  TkpqLabel& label = report.LabelByName("etiTexto");  // 12 cells
  TStringList lines;
  lines.SetText("Operação não especificada anteriormente\nÁÉÍÓÚçãõ abcdefghijklmnopq");
  report.WrapText(lines, label, true, true);
  std::vector<std::string> got(lines.begin(), lines.end());
  // "Operação não" is 12 characters but 15 bytes, so counting bytes would break it.
  // "anteriormente" has 13 letters and leaves its last one on a line of its own.
  EXPECT_EQ(got, (std::vector<std::string>{"Operação não", "especificada", "anteriorment", "e",
                                           "ÁÉÍÓÚçãõ", "abcdefghijkl", "mnopq"}));
  for (const std::string& line : got) EXPECT_LE(CodePoints(line), 12u);
}

TEST(WrapText, LineBreakModes) {
  const livro::FitsTest fits = [](std::string_view piece) { return piece.size() <= 6; };
  struct Case {
    std::string line;
    bool wordBreak;
    std::vector<std::string> expected;
  };
  // With word breaks, "ghij kl" is seven characters after the first cut, so "kl" moves down.
  // Without them the line is cut at six wherever that falls, and the space there stays.
  const std::vector<Case> cases = {
      {"ab cd ef gh", true, {"ab cd", "ef gh"}},
      {"ab cd", true, {"ab cd"}},
      {"  ab  cd    ef", true, {"  ab", "cd", "ef"}},  // leading spaces stay, spaces at breaks go
      {"abcdefghij kl", true, {"abcdef", "ghij", "kl"}},
      {"ab cd ef gh", false, {"ab cd ", "ef gh"}},
      {"", true, {""}},
      {"word       ", true, {"word"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(WrapLine(c.line, fits, c.wordBreak), c.expected);
  }
  // A width narrower than one character still ends, one character a line.
  const livro::FitsTest none = [](std::string_view) { return false; };
  // The cut falls between characters, not bytes: ç and ã take two bytes each and stay whole.
  EXPECT_EQ(WrapLine("ação", none, true), (std::vector<std::string>{"a", "ç", "ã", "o"}));
}

TEST(WrapText, JoinsTheLinesWithoutKeepBreaks) {
  TkrwReport report(livro::pqLayout::LoadJson(kTextLayout));
  TStringList lines;
  lines.SetText("um dois\ntres quatro cinco");
  // The last argument drops the break, and the two lines are joined with a space. "um dois tres"
  // and "quatro cinco" then fill exactly 12 cells each.
  report.WrapText(lines, report.LabelByName("etiTexto"), true, false);
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.end()),
            (std::vector<std::string>{"um dois tres", "quatro cinco"}));
}

TEST(WrapText, LabelWithoutWidthIsAnError) {
  TkrwReport report(livro::pqLayout::LoadJson(kTextLayout));
  // This label belongs to no layout and its width is never set, so there is nothing to wrap to.
  TkpqLabel label;
  label.Name = "etiSemLargura";
  TStringList lines;
  lines.Add("texto");
  EXPECT_THROW(report.WrapText(lines, label, true, true), Exception);
}

}  // namespace
