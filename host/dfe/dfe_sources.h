// The inputs of an XML import: files, folders (recursively, in name order) and .zip archives
// read in place (also one inside another), each XML handed over with the name it is known by.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace livro::dfe {

/// Called with each XML: its name ("pasta/nota.xml", "notas.zip:2024/nota.xml") and its bytes.
using XmlVisitor = std::function<void(const std::string& name, std::string_view bytes)>;

class XmlInputs {
 public:
  /// The paths of the command line; raises Exception naming a path that does not exist, and a
  /// folder with no .xml or .zip file in it.
  explicit XmlInputs(const std::vector<std::string>& paths);

  /// How many XML files the inputs hold (the members of the archives counted by name).
  std::size_t Count() const;
  /// Shows every XML to `visit`, in order: one at a time, its bytes valid during the call.
  /// Raises XmlError for an archive that cannot be read, and for an XML larger than kMaxXmlBytes.
  void Visit(const XmlVisitor& visit) const;

  static constexpr std::size_t kMaxXmlBytes = 64u << 20;

 private:
  std::vector<std::string> files_;  // in order; archives recognised by their first bytes
};

}  // namespace livro::dfe
