// Parsing one file with pugixml; its text is kept so that lines can be counted from the offsets
// pugixml gives.
#include "host/dfe/xml_source.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>

#include "host/base/date_time.h"
#include "host/dfe/dfe_decimal.h"
#include "host/dfe/dfe_text.h"

namespace livro::dfe {

namespace {

// Decodes the bytes of an XML file to UTF-8, parses them with pugixml and lets callers pull typed
// fields out by slash-separated paths of local names. The constructor settles the encoding and
// keeps the decoded text beside the tree; the two must stay in step, because a line number is the
// count of newlines in that text before an offset given by pugixml. Field look-ups go through
// TextAt, Path and Child, and a refused value ends in FieldReader::Fail, which throws an XmlError.
constexpr std::string_view kBom = "\xEF\xBB\xBF";

// The encoding named by an XML declaration, in lower case; empty when there is none.
std::string DeclaredEncoding(std::string_view text) {
  if (text.substr(0, 5) != "<?xml") return {};
  const std::size_t end = text.find("?>");
  const std::string_view decl = text.substr(0, end);
  const std::size_t at = decl.find("encoding");
  if (at == std::string_view::npos) return {};
  std::size_t i = decl.find_first_of("\"'", at);
  if (i == std::string_view::npos) return {};
  const char quote = decl[i];
  const std::size_t close = decl.find(quote, i + 1);
  if (close == std::string_view::npos) return {};
  std::string name(decl.substr(i + 1, close - i - 1));
  std::transform(name.begin(), name.end(), name.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return name;
}

bool IsLatin1Name(const std::string& name) {
  return name == "iso-8859-1" || name == "iso8859-1" || name == "latin1" || name == "latin-1" ||
         name == "windows-1252" || name == "cp1252" || name == "iso-8859-15";
}

// The name of the element whose markup is at or before `offset` of the text.
std::string ElementNear(std::string_view text, std::ptrdiff_t offset) {
  // Clamps the offset into the text, then walks back to the nearest '<'. For "<a><b>x" and offset
  // 6 the walk stops at 3 and the name is "b"; a closing tag gives its name without the slash.
  std::size_t at =
      std::min<std::size_t>(static_cast<std::size_t>(std::max<std::ptrdiff_t>(offset, 0)),
                            text.empty() ? 0 : text.size() - 1);
  while (at > 0 && text[at] != '<') --at;
  if (text.empty() || text[at] != '<') return {};
  std::size_t i = at + 1;
  if (i < text.size() && text[i] == '/') ++i;
  std::size_t end = i;
  while (end < text.size() && !std::isspace(static_cast<unsigned char>(text[end])) &&
         text[end] != '>' && text[end] != '/')
    ++end;
  std::string name(text.substr(i, end - i));
  if (const std::size_t colon = name.find(':'); colon != std::string::npos)
    name = name.substr(colon + 1);
  return name;
}

}  // namespace

// The base class is initialized first, so the message is formatted before the parameters are moved
// into the members. A line of 0 and an empty element drop out of the message, leaving just the
// file and the problem.
XmlError::XmlError(std::string file, long line, std::string element, std::string problem)
    : Exception(fmt::format("{}{}{}: {}", file, line > 0 ? fmt::format(", linha {}", line) : "",
                            element.empty() ? "" : fmt::format(", elemento {}", element), problem)),
      file_(std::move(file)),
      line_(line),
      element_(std::move(element)),
      problem_(std::move(problem)) {}

XmlError::~XmlError() = default;

XmlSource::XmlSource(std::string name, std::string_view bytes) : name_(std::move(name)) {
  if (bytes.substr(0, kBom.size()) == kBom) bytes.remove_prefix(kBom.size());
  const std::string encoding = DeclaredEncoding(bytes);
  // A declared Latin-1 name is converted without testing the bytes and without setting the
  // fallback flag. With any other declaration, or none, the bytes decide, so a file that declares
  // UTF-8 but is not valid UTF-8 also ends in the fallback.
  if (IsLatin1Name(encoding)) {
    AppendLatin1(bytes, text_);
  } else if (IsUtf8(bytes)) {
    text_.assign(bytes);
  } else {
    AppendLatin1(bytes, text_);
    latin1Fallback_ = true;
  }
  // The encoding is forced because text_ is UTF-8 by now, while its declaration may still say
  // ISO-8859-1.
  const pugi::xml_parse_result result =
      doc_.load_buffer(text_.data(), text_.size(), pugi::parse_default, pugi::encoding_utf8);
  if (!result) {
    throw XmlError(name_, LineAt(result.offset), ElementNear(text_, result.offset),
                   fmt::format("XML malformado ({})", result.description()));
  }
  if (!doc_.document_element()) throw XmlError(name_, 0, {}, "o arquivo não tem elemento XML");
}

long XmlSource::LineAt(std::ptrdiff_t offset) const {
  if (offset < 0) return 0;
  const auto end =
      text_.begin() + std::min<std::ptrdiff_t>(offset, static_cast<std::ptrdiff_t>(text_.size()));
  return 1 + static_cast<long>(std::count(text_.begin(), end, '\n'));
}

long XmlSource::LineOf(pugi::xml_node node) const {
  return node ? LineAt(node.offset_debug()) : 0;
}

void XmlSource::Fail(pugi::xml_node node, const std::string& problem) const {
  throw XmlError(name_, LineOf(node), std::string(LocalName(node)), problem);
}

// Nine digits at most keep the value within a 32-bit int. "007" gives 7, and "12a" gives 0, which
// a caller cannot tell from a real "0".
int SmallCode(std::string_view text) {
  constexpr std::size_t kMaxDigits = 9;
  if (text.empty() || text.size() > kMaxDigits) return 0;
  int v = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return 0;
    v = v * 10 + (c - '0');
  }
  return v;
}

std::string_view LocalName(pugi::xml_node node) {
  std::string_view name = node.name();
  if (const std::size_t colon = name.find(':'); colon != std::string_view::npos)
    name.remove_prefix(colon + 1);
  return name;
}

pugi::xml_node Child(pugi::xml_node node, std::string_view name) {
  for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling()) {
    if (c.type() == pugi::node_element && LocalName(c) == name) return c;
  }
  return {};
}

pugi::xml_node Path(pugi::xml_node node, std::string_view path) {
  // An empty path returns the node itself, and a missing step ends the loop with an empty node.
  // Each step takes the first match and does not go back to try a later sibling of the same name.
  while (node && !path.empty()) {
    const std::size_t slash = path.find('/');
    node = Child(node, path.substr(0, slash));
    path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
  }
  return node;
}

std::string TextAt(pugi::xml_node node, std::string_view path) {
  const pugi::xml_node n = Path(node, path);
  if (!n) return {};
  std::string_view text = n.child_value();
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
    text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
    text.remove_suffix(1);
  return std::string(text);
}

void FieldReader::Fail(std::string_view path, const std::string& problem) const {
  pugi::xml_node at = node_;
  // The deepest element of the path that exists.
  std::string_view rest = path;
  while (!rest.empty()) {
    const std::size_t slash = rest.find('/');
    const pugi::xml_node next = Child(at, rest.substr(0, slash));
    if (!next) break;
    at = next;
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
  }
  const std::size_t slash = path.rfind('/');
  const std::string_view leaf = slash == std::string_view::npos ? path : path.substr(slash + 1);
  throw XmlError(source_.Name(), source_.LineOf(at), std::string(leaf), problem);
}

std::string FieldReader::Required(std::string_view path) const {
  std::string text = TextAt(node_, path);
  if (text.empty()) Fail(path, "elemento obrigatório ausente ou vazio");
  return text;
}

std::int64_t FieldReader::Scaled(std::string_view path, int places) const {
  const std::string text = TextAt(node_, path);
  if (text.empty()) return 0;
  std::int64_t value = 0;
  if (!ParseDecimal(text, places, value)) Fail(path, fmt::format("\"{}\" não é um valor", text));
  return value;
}

namespace {

// The result counts only when ok is true: "12a" returns 12 with ok false. Signs are refused, as
// are texts over 12 characters.
long ParseInteger(std::string_view text, bool& ok) {
  long v = 0;
  ok = !text.empty() && text.size() <= 12;
  if (!ok) return 0;
  for (const char c : text) {
    if (c < '0' || c > '9') {
      ok = false;
      break;
    }
    v = v * 10 + (c - '0');
  }
  return v;
}

}  // namespace

long FieldReader::Integer(std::string_view path) const {
  const std::string text = Required(path);
  bool ok = false;
  const long v = ParseInteger(text, ok);
  if (!ok) Fail(path, fmt::format("\"{}\" não é um número", text));
  return v;
}

TDateTime FieldReader::IsoDate(std::string_view path, bool required) const {
  const std::string text = required ? Required(path) : Optional(path);
  if (text.empty()) return 0;
  TDateTime date = 0;
  // The length is tested before character 10 is read. What follows the 'T' is not examined and no
  // time zone is applied, so "2024-01-15T23:30:00-03:00" stays 15 January.
  if (text.size() < 10 || !TryISOToDate(text.substr(0, 10), date) ||
      (text.size() > 10 && text[10] != 'T'))
    Fail(path, fmt::format("\"{}\" não é uma data", text));
  return date;
}

}  // namespace livro::dfe
