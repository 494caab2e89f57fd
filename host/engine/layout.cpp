// Layout items and the JSON layout loader.
#include "host/engine/layout.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <nlohmann/json.hpp>
#include <sstream>

#include "host/base/exception.h"
#include "host/base/strings.h"
#include "host/engine/engine_error.h"

// Reads a JSON layout into a pqLayout and finds sections, labels and shapes in it. LoadFile reads
// the text and hands it to LoadJson, which parses it and lets ParseLayout build the page first and
// then the sections with their items. The parsing helpers check each value they take and raise
// LayoutError; the section number, the invalid-layout prefix and the file path are added as the
// error travels outwards. The layout is returned only when everything was accepted, so a caller
// never gets a half-read one. The Find functions return pointers into the layout, which stays
// their owner.
TkpqLabel::~TkpqLabel() = default;
livro::pqShape::~pqShape() = default;

namespace {

using nlohmann::json;

// A text page is measured in columns and lines, not points; these are its size when the layout
// gives none.
constexpr double kTextPageColumns = 136;
constexpr double kTextPageLines = 66;
constexpr double kDefaultFontSize = 8;
// Positions and sizes beyond this many points (or text cells) are no page's; the painters
// convert them to integers.
constexpr double kLargestMeasure = 1e6;

/// Raised while parsing; the path of the offending item is added on the way out.
class LayoutError : public Exception {
 public:
  using Exception::Exception;
  ~LayoutError() override;
};
LayoutError::~LayoutError() = default;

// Refusing unknown keys makes a misspelled one an error instead of a setting that silently keeps
// its default.
void CheckKeys(const json& obj, const char* what, std::initializer_list<const char*> allowed) {
  if (!obj.is_object()) throw LayoutError(fmt::format("{} deve ser um objeto JSON", what));
  for (const auto& [key, value] : obj.items()) {
    bool known = false;
    for (const char* name : allowed) known = known || key == name;
    if (!known) throw LayoutError(fmt::format("{}: chave desconhecida \"{}\"", what, key));
  }
}

// The fallback applies only when the key is absent. A key that is present with another type, null
// included, is an error.
double Number(const json& obj, const char* key, double fallback) {
  auto it = obj.find(key);
  if (it == obj.end()) return fallback;
  if (!it->is_number()) throw LayoutError(fmt::format("\"{}\" deve ser um número", key));
  const double v = it->get<double>();
  // Written as a negated range test so that a NaN, for which both comparisons are false, is
  // refused too.
  if (!(v >= -kLargestMeasure && v <= kLargestMeasure)) {
    throw LayoutError(fmt::format("\"{}\" fora do intervalo aceito", key));
  }
  return v;
}

double NonNegative(const json& obj, const char* key, double fallback) {
  double v = Number(obj, key, fallback);
  if (v < 0) throw LayoutError(fmt::format("\"{}\" não pode ser negativo", key));
  return v;
}

std::string Text(const json& obj, const char* key, const std::string& fallback) {
  auto it = obj.find(key);
  if (it == obj.end()) return fallback;
  if (!it->is_string()) throw LayoutError(fmt::format("\"{}\" deve ser um texto", key));
  return it->get<std::string>();
}

bool Flag(const json& obj, const char* key, bool fallback) {
  auto it = obj.find(key);
  if (it == obj.end()) return fallback;
  if (!it->is_boolean()) throw LayoutError(fmt::format("\"{}\" deve ser true ou false", key));
  return it->get<bool>();
}

/// The key an item uses among two spellings of one field; null when neither, error when both.
const char* Spelling(const json& obj, const char* key, const char* alias) {
  bool hasKey = obj.contains(key), hasAlias = obj.contains(alias);
  if (hasKey && hasAlias) {
    throw LayoutError(fmt::format("use \"{}\" ou \"{}\", não ambos", key, alias));
  }
  return hasKey ? key : hasAlias ? alias : nullptr;
}

int FontStyle(const json& style) {
  if (style.is_number_integer()) {
    const std::int64_t bits = style.get<std::int64_t>();
    if (style.is_number_unsigned() || bits < 0 || bits > (fsBold | fsItalic | fsUnderline)) {
      throw LayoutError(fmt::format("estilo de fonte inválido: {}", style.dump()));
    }
    return static_cast<int>(bits);
  }
  if (!style.is_array()) throw LayoutError("\"style\" deve ser uma lista");
  // The names are combined as bits, so their order and repetition do not matter: ["bold",
  // "italic"] gives fsBold | fsItalic. An item that is not a string leaves the name empty and ends
  // in the error below.
  int bits = 0;
  for (const auto& item : style) {
    std::string name = item.is_string() ? item.get<std::string>() : std::string();
    if (name == "bold") {
      bits |= fsBold;
    } else if (name == "italic") {
      bits |= fsItalic;
    } else if (name == "underline") {
      bits |= fsUnderline;
    } else {
      throw LayoutError(fmt::format("estilo de fonte desconhecido: {}", item.dump()));
    }
  }
  return bits;
}

livro::pqFont ParseFont(const json& obj, const std::string& layoutFont) {
  livro::pqFont font;
  font.Name = layoutFont;
  font.Size = kDefaultFontSize;
  // A label without a font arrives here as null and gets the layout's family at the default size.
  // An object that sets only some keys gets the same defaults for the others.
  if (obj.is_null()) return font;
  CheckKeys(obj, "fonte", {"name", "size", "style"});
  font.Name = Text(obj, "name", layoutFont);
  font.Size = Number(obj, "size", kDefaultFontSize);
  if (font.Size <= 0) throw LayoutError("\"size\" da fonte deve ser positivo");
  // The key is looked up before it is indexed, because operator[] on a const json requires it to
  // exist.
  if (obj.contains("style")) font.Style = FontStyle(obj["style"]);
  return font;
}

std::unique_ptr<TkpqLabel> ParseLabel(const json& obj, const std::string& layoutFont) {
  CheckKeys(obj, "etiqueta",
            {"name", "param", "text", "left", "top", "width", "height", "visible", "align",
             "alignment", "font", "stretch"});
  auto label = std::make_unique<TkpqLabel>();
  label->Name = Text(obj, "name", "");
  label->Param = Text(obj, "param", "");
  label->Text = Text(obj, "text", "");
  label->Left = Number(obj, "left", 0);
  label->Top = Number(obj, "top", 0);
  label->Width = NonNegative(obj, "width", 0);
  label->Height = NonNegative(obj, "height", 0);
  label->Visible = Flag(obj, "visible", true);
  label->Stretch = Flag(obj, "stretch", false);
  const char* alignKey = Spelling(obj, "align", "alignment");
  double alignment = alignKey == nullptr ? 0 : Number(obj, alignKey, 0);
  // Compared before the conversion to int, so 1.5 is refused instead of being cut to 1.
  if (alignment != 0 && alignment != 1 && alignment != 2) {
    throw LayoutError(fmt::format("etiqueta \"{}\": alinhamento inválido", label->Name));
  }
  label->Alignment = static_cast<int>(alignment);
  label->Font = ParseFont(obj.contains("font") ? obj["font"] : json(), layoutFont);
  return label;
}

livro::ShapeKind ShapeKind(const std::string& kind) {
  if (kind == "hline") return livro::ShapeKind::HorizontalLine;
  if (kind == "vline") return livro::ShapeKind::VerticalLine;
  if (kind == "frame") return livro::ShapeKind::Frame;
  if (kind == "diagonal") return livro::ShapeKind::DiagonalLine;
  throw LayoutError(fmt::format("tipo de forma desconhecido: \"{}\"", kind));
}

std::unique_ptr<livro::pqShape> ParseShape(const json& obj) {
  CheckKeys(obj, "forma",
            {"name", "kind", "left", "top", "width", "height", "lineWidth", "visible", "stretch"});
  auto shape = std::make_unique<livro::pqShape>();
  shape->Name = Text(obj, "name", "");
  // A shape without a kind is a horizontal line; an unknown kind raises an error.
  shape->Kind = ShapeKind(Text(obj, "kind", "hline"));
  shape->Left = Number(obj, "left", 0);
  shape->Top = Number(obj, "top", 0);
  shape->Width = NonNegative(obj, "width", 0);
  shape->Height = NonNegative(obj, "height", 0);
  shape->LineWidth = NonNegative(obj, "lineWidth", 0.5);
  shape->Visible = Flag(obj, "visible", true);
  shape->Stretch = Flag(obj, "stretch", false);
  return shape;
}

void ParseSection(const json& obj, livro::pqLayout& layout) {
  CheckKeys(obj, "seção", {"number", "height", "labels", "shapes", "foot"});
  if (!obj.contains("number") || !obj["number"].is_number_integer()) {
    throw LayoutError("seção sem \"number\" inteiro");
  }
  const json& given = obj["number"];
  constexpr std::int64_t kLargestSection = 1000000;
  // The number must lie in 1..1000000, which makes the cast to int below lossless. A large
  // unsigned value is compared in its own type as well, since reading it as a signed one can
  // change it.
  if (given.get<std::int64_t>() <= 0 || given.get<std::int64_t>() > kLargestSection ||
      (given.is_number_unsigned() && given.get<std::uint64_t>() > kLargestSection)) {
    throw LayoutError(fmt::format("número de seção inválido: {}", given.dump()));
  }
  const int number = static_cast<int>(given.get<std::int64_t>());
  // Checked explicitly because emplace would silently keep the first section and drop the second.
  if (layout.Sections.count(number) != 0) {
    throw LayoutError(fmt::format("seção {} repetida", number));
  }
  // Errors from here on get the section number in front: a negative height in section 3 reads
  // "seção 3: "height" não pode ser negativo".
  try {
    livro::pqSection section;
    section.Number = number;
    section.Height = NonNegative(obj, "height", 0);
    if (obj.contains("labels")) {
      if (!obj["labels"].is_array()) throw LayoutError("\"labels\" deve ser uma lista");
      for (const auto& item : obj["labels"]) {
        section.Labels.push_back(ParseLabel(item, layout.FontName));
      }
    }
    if (obj.contains("shapes")) {
      if (!obj["shapes"].is_array()) throw LayoutError("\"shapes\" deve ser uma lista");
      for (const auto& item : obj["shapes"]) section.Shapes.push_back(ParseShape(item));
    }
    // The foot has its own height and shapes but takes no labels; CheckKeys refuses a "labels" key
    // in it.
    if (obj.contains("foot")) {
      const json& foot = obj["foot"];
      CheckKeys(foot, "foot", {"height", "shapes"});
      section.FootHeight = NonNegative(foot, "height", 0);
      if (foot.contains("shapes")) {
        if (!foot["shapes"].is_array()) throw LayoutError("\"shapes\" deve ser uma lista");
        for (const auto& item : foot["shapes"]) section.FootShapes.push_back(ParseShape(item));
      }
    }
    // The section enters the layout only after all its items were read, so one that fails leaves
    // nothing behind.
    layout.Sections.emplace(number, std::move(section));
  } catch (const LayoutError& e) {
    throw LayoutError(fmt::format("seção {}: {}", number, e.Message()));
  }
}

void ParsePage(const json& root, livro::pqLayout& layout) {
  bool text = layout.Mode == livro::LayoutMode::Text;
  // The starting values depend on the mode, which must already be set in the layout. Whatever the
  // JSON leaves out keeps them.
  double width = text ? kTextPageColumns : layout.PageWidth;
  double height = text ? kTextPageLines : layout.PageHeight;
  double margins[4];
  std::fill(std::begin(margins), std::end(margins), text ? 0 : layout.MarginLeft);
  const char* const marginKeys[4] = {"marginLeft", "marginTop", "marginRight", "marginBottom"};
  // The page can be described by a "page" object or by keys at the root. Any root key counts as
  // the second form, and mixing the two is refused so that neither silently wins.
  bool flat = root.contains("pageWidth") || root.contains("pageHeight");
  for (const char* key : marginKeys) flat = flat || root.contains(key);
  if (root.contains("page")) {
    if (flat) throw LayoutError("use \"page\" ou \"pageWidth\"/\"margin...\", não ambos");
    const json& page = root["page"];
    CheckKeys(page, "page", {"width", "height", "margins"});
    width = NonNegative(page, "width", width);
    height = NonNegative(page, "height", height);
    if (page.contains("margins")) {
      const json& list = page["margins"];
      // The list has to be complete, because position alone says which margin a number is. The
      // order is left, top, right, bottom, the same as marginKeys, so both forms fill the array
      // alike.
      if (!list.is_array() || list.size() != 4) {
        throw LayoutError("\"margins\" deve ser [esquerda, topo, direita, base]");
      }
      for (std::size_t i = 0; i < 4; ++i) {
        if (!list[i].is_number() || list[i].get<double>() < 0) {
          throw LayoutError("\"margins\" deve ter números não negativos");
        }
        if (list[i].get<double>() > kLargestMeasure) {
          throw LayoutError("\"margins\" fora do intervalo aceito");
        }
        margins[i] = list[i].get<double>();
      }
    }
  } else {
    width = NonNegative(root, "pageWidth", width);
    height = NonNegative(root, "pageHeight", height);
    // Each margin is optional by itself in this form: giving only "marginTop" leaves the other
    // three at their starting values.
    for (std::size_t i = 0; i < 4; ++i) margins[i] = NonNegative(root, marginKeys[i], margins[i]);
  }
  layout.PageWidth = width;
  layout.PageHeight = height;
  layout.MarginLeft = margins[0];
  layout.MarginTop = margins[1];
  layout.MarginRight = margins[2];
  layout.MarginBottom = margins[3];
  // Tested after the fields are stored, as BodyHeight is asked of the layout itself. A text page
  // of 136 columns with left and right margins of 70 and 66 has a width of 0 left and is refused.
  if (layout.BodyHeight() <= 0 || layout.PageWidth - layout.MarginLeft - layout.MarginRight <= 0) {
    throw LayoutError("as margens não deixam área útil na página");
  }
}

std::unique_ptr<livro::pqLayout> ParseLayout(const json& root) {
  CheckKeys(root, "layout",
            {"mode", "page", "font", "pageWidth", "pageHeight", "marginLeft", "marginTop",
             "marginRight", "marginBottom", "fontName", "sections"});
  auto layout = std::make_unique<livro::pqLayout>();
  std::string mode = Text(root, "mode", "graphic");
  if (mode == "text") {
    layout->Mode = livro::LayoutMode::Text;
  } else if (mode != "graphic") {
    throw LayoutError(fmt::format("\"mode\" desconhecido: \"{}\"", mode));
  }
  // The mode has to be in place before this call, since ParsePage picks its default size and
  // margins by it.
  ParsePage(root, *layout);
  // The layout's font must be read before the sections: each label takes this family when it names
  // none of its own. With neither spelling present, the layout keeps the family it was created
  // with.
  if (const char* fontKey = Spelling(root, "font", "fontName")) {
    layout->FontName = Text(root, fontKey, layout->FontName);
  }
  if (!root.contains("sections") || !root["sections"].is_array()) {
    throw LayoutError("\"sections\" deve ser uma lista");
  }
  // Sections may come in any order in the list, as each is stored under its own number. An empty
  // list is accepted.
  for (const auto& item : root["sections"]) ParseSection(item, *layout);
  return layout;
}

}  // namespace

std::unique_ptr<livro::pqLayout> livro::pqLayout::LoadJson(const std::string& text) {
  json root;
  try {
    // The handlers go from the specific exceptions to their base class, json::exception; placed
    // first, the base would catch them all. A number too large for a double, such as 1e999,
    // arrives as out_of_range rather than parse_error.
    root = json::parse(text);
  } catch (const json::parse_error& e) {
    throw EEngineError::InvalidLayout(e.what());
  } catch (const json::out_of_range&) {
    throw EEngineError::InvalidLayout("um número está fora do intervalo representável");
  } catch (const json::exception&) {
    throw EEngineError::InvalidLayout("o texto não é um JSON legível");
  }
  try {
    return ParseLayout(root);
  } catch (const LayoutError& e) {
    // LayoutError stays internal to the parsing; callers see an EEngineError with the collected
    // path in its text.
    throw EEngineError::InvalidLayout(e.Message());
  } catch (const json::exception&) {
    throw EEngineError::InvalidLayout("um valor não tem o tipo esperado");
  }
}

std::unique_ptr<livro::pqLayout> livro::pqLayout::LoadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw EEngineError(fmt::format("Não foi possível abrir o layout \"{}\"", path));
  std::ostringstream text;
  // An empty file yields an empty text, which is no valid JSON, so it ends as an invalid layout
  // and not as a file that could not be opened.
  text << in.rdbuf();
  try {
    return LoadJson(text.str());
  } catch (const Exception& e) {
    // Puts the path before the message of LoadJson, giving for instance "PATH: Layout inválido:
    // seção 3: ...".
    throw EEngineError(fmt::format("{}: {}", path, e.Message()));
  }
}

// Returns null for a number the layout does not have. The pointer refers to the element inside
// Sections and is valid only while that element exists.
livro::pqSection* livro::pqLayout::FindSection(int number) {
  auto it = Sections.find(number);
  return it == Sections.end() ? nullptr : &it->second;
}

// Searches all sections and returns the first match, or null. Loading does not refuse repeated
// names, so a later label of the same name is not reached this way.
TkpqLabel* livro::pqLayout::FindLabel(const std::string& name) {
  for (auto& [number, section] : Sections) {
    for (auto& label : section.Labels) {
      if (SameText(label->Name, name)) return label.get();
    }
  }
  return nullptr;
}

// Works like FindLabel, over the Shapes of each section; FootShapes are not searched.
livro::pqShape* livro::pqLayout::FindShape(const std::string& name) {
  for (auto& [number, section] : Sections) {
    for (auto& shape : section.Shapes) {
      if (SameText(shape->Name, name)) return shape.get();
    }
  }
  return nullptr;
}
