// One XML file of an import parsed with pugixml: its text made UTF-8 by its declared encoding,
// element look-ups by local name (whatever namespace prefix the file uses), and the line of any
// element for messages.
#pragma once

#include <cstdint>
#include <pugixml.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "host/base/date_time.h"
#include "host/base/exception.h"

namespace livro::dfe {

/// An XML file that cannot be read as a document of its layout: the file (a member of a .zip as
/// "arquivo.zip:pasta/nota.xml"), the line and the element, and what is wrong.
class XmlError : public Exception {
 public:
  XmlError(std::string file, long line, std::string element, std::string problem);
  ~XmlError() override;
  const std::string& File() const { return file_; }
  long Line() const { return line_; }
  const std::string& Element() const { return element_; }
  const std::string& Problem() const { return problem_; }

 private:
  std::string file_;
  long line_;
  std::string element_;
  std::string problem_;
};

/// A parsed file. Move-only (pugixml's document is).
class XmlSource {
 public:
  /// Parses `bytes` named `name`: a BOM is dropped; an encoding declared ISO-8859-1 (or
  /// Windows-1252) is converted to UTF-8; undeclared bytes that are not UTF-8 are read as
  /// ISO-8859-1 and `Latin1Fallback` says so. Raises XmlError for a file that is not well-formed.
  XmlSource(std::string name, std::string_view bytes);
  XmlSource(const XmlSource&) = delete;
  XmlSource& operator=(const XmlSource&) = delete;

  const std::string& Name() const { return name_; }
  pugi::xml_node Root() const { return doc_.document_element(); }
  bool Latin1Fallback() const { return latin1Fallback_; }
  /// The 1-based line of `node` in the file (0 when unknown).
  long LineOf(pugi::xml_node node) const;
  /// An XmlError about `node` (its line and local name).
  [[noreturn]] void Fail(pugi::xml_node node, const std::string& problem) const;

 private:
  long LineAt(std::ptrdiff_t offset) const;
  std::string name_;
  std::string text_;
  pugi::xml_document doc_;
  bool latin1Fallback_ = false;
};

/// A small code ("100", "3"): its value, or 0 when it is empty, not all digits or over 9 digits.
int SmallCode(std::string_view text);

/// The local part of an element's name ("nfe:infNFe" → "infNFe").
std::string_view LocalName(pugi::xml_node node);
/// The first child element of that local name; an empty node when there is none.
pugi::xml_node Child(pugi::xml_node node, std::string_view name);
/// Follows a path of local names ("ide/dhEmi").
pugi::xml_node Path(pugi::xml_node node, std::string_view path);
/// The text of the element at `path` (trimmed); empty when it is missing.
std::string TextAt(pugi::xml_node node, std::string_view path);

/// Reads the fields of one element for a document, raising XmlError with the element's line.
class FieldReader {
 public:
  FieldReader(const XmlSource& source, pugi::xml_node node) : source_(source), node_(node) {}
  pugi::xml_node Node() const { return node_; }
  /// The text at `path`; an XmlError when it is missing or empty.
  std::string Required(std::string_view path) const;
  /// The text at `path`, empty when missing.
  std::string Optional(std::string_view path) const { return TextAt(node_, path); }
  /// An amount in cents (missing: 0); an XmlError when it is not a decimal.
  std::int64_t Cents(std::string_view path) const { return Scaled(path, 2); }
  /// A decimal with `places` places (missing: 0).
  std::int64_t Scaled(std::string_view path, int places) const;
  /// A required integer field.
  long Integer(std::string_view path) const;
  /// "2024-01-15T10:00:00-03:00" or "2024-01-15" at `path`: the local date written there.
  TDateTime IsoDate(std::string_view path, bool required) const;
  [[noreturn]] void Fail(std::string_view path, const std::string& problem) const;

 private:
  const XmlSource& source_;
  pugi::xml_node node_;
};

}  // namespace livro::dfe
