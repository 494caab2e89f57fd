// Text measurement with pangocairo: one font map and context, one layout per font, kept for reuse.
#include "host/engine/text_measure.h"

#include <pango/pangocairo.h>

#include <map>
#include <memory>
#include <tuple>
#include <unordered_map>

#include "host/base/c_handles.h"
#include "host/engine/font_setup.h"
#include "host/engine/text_shape.h"

namespace {

using FontKey = std::tuple<std::string, double, int>;
using ShapePtr = std::shared_ptr<const livro::ShapedText>;

constexpr std::size_t kKeptShapes = 512;    // one-line texts kept as glyph runs, a font
constexpr std::size_t kKeptMeasures = 256;  // texts kept with their widths and offsets, a font

/// What was made of texts lately, by text: those added since the last turn and, when they are
/// looked up again, those of the turn before, so every text among the last `Limit` stays.
template <typename Value, std::size_t Limit>
class RecentTexts {
 public:
  Value* Find(const std::string& text) {
    if (auto found = recent_.find(text); found != recent_.end()) return &found->second;
    auto found = older_.find(text);
    if (found == older_.end()) return nullptr;
    Value value = std::move(found->second);
    older_.erase(found);
    return Add(text, std::move(value));
  }

  Value* Add(const std::string& text, Value value) {
    if (recent_.size() >= Limit) {
      older_ = std::move(recent_);
      recent_.clear();
    }
    return &recent_.insert_or_assign(text, std::move(value)).first->second;
  }

 private:
  std::unordered_map<std::string, Value> recent_, older_;
};

/// A font's layout and what it measured and shaped lately.
struct FontTexts {
  livro::CPtr<PangoLayout> Layout;
  bool Underline = false;
  RecentTexts<ShapePtr, kKeptShapes> Shapes;
  // The caret offsets of a text (see MeasureTextOffsets), or its width alone (one element).
  RecentTexts<std::vector<double>, kKeptMeasures> Measures;
};

class TextMeasurer {
 public:
  TextMeasurer()
      : fontMap_(pango_cairo_font_map_new()),
        context_(pango_font_map_create_context(fontMap_.get())) {
    ConfigureTextContext(context_.get());
  }

  double Width(const std::string& text, const livro::pqFont& font) {
    FontTexts& texts = TextsOf(font);
    if (const std::vector<double>* kept = texts.Measures.Find(text)) return kept->back();
    if (const ShapePtr* shaped = texts.Shapes.Find(text)) return (*shaped)->Width;
    const double width = LayOut(texts, text);
    texts.Measures.Add(text, {width});
    return width;
  }

  std::vector<double> Offsets(const std::string& text, const livro::pqFont& font) {
    FontTexts& texts = TextsOf(font);
    if (const std::vector<double>* kept = texts.Measures.Find(text);
        kept != nullptr && kept->size() == text.size() + 1) {
      return *kept;
    }
    std::vector<double> offsets(text.size() + 1, -1.0);
    offsets.back() = LayOut(texts, text);
    PangoLayout* layout = texts.Layout.get();
    // Lines measured whole are the texts drawn next: their glyphs are kept for the drawing.
    Keep(texts, text);
    livro::CPtr<PangoLayoutIter> iter(pango_layout_get_iter(layout));
    do {
      PangoRectangle logical{};
      pango_layout_iter_get_cluster_extents(iter.get(), nullptr, &logical);
      auto index = static_cast<std::size_t>(pango_layout_iter_get_index(iter.get()));
      if (index < text.size()) offsets[index] = static_cast<double>(logical.x) / PANGO_SCALE;
    } while (pango_layout_iter_next_cluster(iter.get()));
    // Bytes inside a cluster begin where their cluster begins.
    double current = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (offsets[i] < 0) offsets[i] = current;
      current = offsets[i];
    }
    return *texts.Measures.Add(text, std::move(offsets));
  }

  ShapePtr Shape(const std::string& text, const livro::pqFont& font, int alignment) {
    FontTexts& texts = TextsOf(font);
    PangoLayout* layout = texts.Layout.get();
    if (text.find('\n') != std::string::npos) {
      pango_layout_set_alignment(layout, alignment == 1   ? PANGO_ALIGN_RIGHT
                                         : alignment == 2 ? PANGO_ALIGN_CENTER
                                                          : PANGO_ALIGN_LEFT);
      pango_layout_set_text(layout, text.data(), static_cast<int>(text.size()));
      auto shaped = std::make_shared<const livro::ShapedText>(ShapeLayout(layout, texts.Underline));
      pango_layout_set_alignment(layout, PANGO_ALIGN_LEFT);
      return shaped;
    }
    if (const ShapePtr* kept = texts.Shapes.Find(text)) return *kept;
    pango_layout_set_text(layout, text.data(), static_cast<int>(text.size()));
    return Keep(texts, text);
  }

 private:
  // Lays `text` out in the font's layout; its logical width.
  static double LayOut(FontTexts& texts, const std::string& text) {
    PangoLayout* layout = texts.Layout.get();
    pango_layout_set_text(layout, text.data(), static_cast<int>(text.size()));
    PangoRectangle logical{};
    pango_layout_get_extents(layout, nullptr, &logical);
    return static_cast<double>(logical.width) / PANGO_SCALE;
  }

  // Keeps the glyphs of `text` as laid out now in the font's layout.
  static ShapePtr Keep(FontTexts& texts, const std::string& text) {
    if (const ShapePtr* kept = texts.Shapes.Find(text)) return *kept;
    auto shaped =
        std::make_shared<const livro::ShapedText>(ShapeLayout(texts.Layout.get(), texts.Underline));
    return *texts.Shapes.Add(text, std::move(shaped));
  }

  FontTexts& TextsOf(const livro::pqFont& font) {
    // Texts come in runs of one font: the last one is compared first.
    if (last_ != nullptr && font.Size == lastSize_ && font.Style == lastStyle_ &&
        font.Name == lastName_) {
      return *last_;
    }
    FontKey key{font.Name, font.Size, font.Style};
    auto it = fonts_.find(key);
    if (it == fonts_.end()) {
      auto texts = std::make_unique<FontTexts>();
      const livro::FontDescriptionPtr description = MakeFontDescription(font);
      texts->Layout.reset(pango_layout_new(context_.get()));
      pango_layout_set_font_description(texts->Layout.get(), description.get());
      texts->Underline = (font.Style & fsUnderline) != 0;
      it = fonts_.emplace(std::move(key), std::move(texts)).first;
    }
    last_ = it->second.get();
    lastName_ = font.Name;
    lastSize_ = font.Size;
    lastStyle_ = font.Style;
    return *last_;
  }

  // Destroyed in reverse order: the layouts, then the context, then the font map.
  livro::CPtr<PangoFontMap> fontMap_;
  livro::CPtr<PangoContext> context_;
  std::map<FontKey, std::unique_ptr<FontTexts>> fonts_;
  FontTexts* last_ = nullptr;
  std::string lastName_;
  double lastSize_ = 0;
  int lastStyle_ = 0;
};

TextMeasurer& Measurer() {
  thread_local TextMeasurer measurer;
  return measurer;
}

}  // namespace

double MeasureTextWidth(const std::string& text, const livro::pqFont& font) {
  return Measurer().Width(text, font);
}

std::vector<double> MeasureTextOffsets(const std::string& text, const livro::pqFont& font) {
  return Measurer().Offsets(text, font);
}

std::shared_ptr<const livro::ShapedText> ShapeText(const std::string& text,
                                                   const livro::pqFont& font, int alignment) {
  return Measurer().Shape(text, font, alignment);
}
