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

constexpr std::size_t kKeptShapes = 512;  // one-line texts kept as glyph runs

class TextMeasurer {
 public:
  TextMeasurer()
      : fontMap_(pango_cairo_font_map_new()),
        context_(pango_font_map_create_context(fontMap_.get())) {
    ConfigureTextContext(context_.get());
  }

  double Width(const std::string& text, const livro::pqFont& font) {
    PangoLayout* layout = LayoutFor(font);
    pango_layout_set_text(layout, text.data(), static_cast<int>(text.size()));
    PangoRectangle logical{};
    pango_layout_get_extents(layout, nullptr, &logical);
    return static_cast<double>(logical.width) / PANGO_SCALE;
  }

  std::vector<double> Offsets(const std::string& text, const livro::pqFont& font) {
    std::vector<double> offsets(text.size() + 1, -1.0);
    offsets.back() = Width(text, font);  // also lays the text out in the cached layout
    PangoLayout* layout = LayoutFor(font);
    // Lines measured whole are the texts drawn next: their glyphs are kept for the drawing.
    Keep(text, font, layout);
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
    return offsets;
  }

  ShapePtr Shape(const std::string& text, const livro::pqFont& font, int alignment) {
    PangoLayout* layout = LayoutFor(font);
    const bool underline = (font.Style & fsUnderline) != 0;
    if (text.find('\n') != std::string::npos) {
      pango_layout_set_alignment(layout, alignment == 1   ? PANGO_ALIGN_RIGHT
                                         : alignment == 2 ? PANGO_ALIGN_CENTER
                                                          : PANGO_ALIGN_LEFT);
      pango_layout_set_text(layout, text.data(), static_cast<int>(text.size()));
      auto shaped = std::make_shared<const livro::ShapedText>(ShapeLayout(layout, underline));
      pango_layout_set_alignment(layout, PANGO_ALIGN_LEFT);
      return shaped;
    }
    if (ShapePtr kept = Kept(text, font)) return kept;
    pango_layout_set_text(layout, text.data(), static_cast<int>(text.size()));
    return Keep(text, font, layout);
  }

 private:
  using ShapeMap = std::map<FontKey, std::unordered_map<std::string, ShapePtr>>;

  // The kept glyphs of `text`, or none; those of the older generation are kept again.
  ShapePtr Kept(const std::string& text, const livro::pqFont& font) {
    const FontKey key{font.Name, font.Size, font.Style};
    for (const ShapeMap* generation : {&recent_, &older_}) {
      const auto texts = generation->find(key);
      if (texts == generation->end()) continue;
      const auto found = texts->second.find(text);
      if (found == texts->second.end()) continue;
      ShapePtr shaped = found->second;
      if (generation == &older_) Add(key, text, shaped);
      return shaped;
    }
    return nullptr;
  }

  // Keeps the glyphs of `text` as laid out now in `layout`.
  ShapePtr Keep(const std::string& text, const livro::pqFont& font, PangoLayout* layout) {
    if (ShapePtr kept = Kept(text, font)) return kept;
    auto shaped = std::make_shared<const livro::ShapedText>(
        ShapeLayout(layout, (font.Style & fsUnderline) != 0));
    Add(FontKey{font.Name, font.Size, font.Style}, text, shaped);
    return shaped;
  }

  // Two generations: every text kept among the last kKeptShapes stays kept.
  void Add(const FontKey& key, const std::string& text, const ShapePtr& shaped) {
    if (recentCount_ >= kKeptShapes) {
      older_ = std::move(recent_);
      recent_.clear();
      recentCount_ = 0;
    }
    if (recent_[key].emplace(text, shaped).second) ++recentCount_;
  }

  PangoLayout* LayoutFor(const livro::pqFont& font) {
    FontKey key{font.Name, font.Size, font.Style};
    auto it = layouts_.find(key);
    if (it != layouts_.end()) return it->second.get();
    const livro::FontDescriptionPtr description = MakeFontDescription(font);
    livro::CPtr<PangoLayout> layout(pango_layout_new(context_.get()));
    pango_layout_set_font_description(layout.get(), description.get());
    PangoLayout* result = layout.get();
    layouts_.emplace(key, std::move(layout));
    return result;
  }

  // Destroyed in reverse order: the layouts, then the context, then the font map.
  livro::CPtr<PangoFontMap> fontMap_;
  livro::CPtr<PangoContext> context_;
  std::map<FontKey, livro::CPtr<PangoLayout>> layouts_;
  ShapeMap recent_, older_;  // glyphs of the texts laid out lately, and of those before them
  std::size_t recentCount_ = 0;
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
