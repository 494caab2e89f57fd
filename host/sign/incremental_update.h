// An incremental update of a PDF: objects appended after its last revision, then their
// cross-reference section (a table, or a stream when the file's last section is one) and a
// trailer pointing back to the previous section with /Prev; the earlier bytes stay as they were.
#pragma once

#include <map>
#include <string>
#include <utility>

namespace livro::sign {

/// What the new trailer carries over from the file's (each as PDF syntax) and where it links.
struct TrailerLinks {
  std::string root;         // "n g R"
  std::string info;         // "n g R" or ""
  std::string id;           // "[<..> <..>]" or ""
  long long size = 0;       // the file's /Size: the first free object number
  long long previous = 0;   // the offset of the file's last cross-reference section
  bool xrefStream = false;  // write the new section as a cross-reference stream
};

class IncrementalUpdate {
 public:
  IncrementalUpdate(const std::string& original, TrailerLinks links);

  /// A new object number, from the file's /Size on.
  int NewObjectNumber();
  /// Adds object (`number`, `generation`) with `body` (its value, without "obj"/"endobj");
  /// an existing number replaces that object in the new revision.
  void SetObject(int number, int generation, std::string body);

  /// The whole file: the original, a line end when it lacked one, the objects, the section and
  /// the trailer. `objectOffsets` receives where each object starts.
  std::string Write(std::map<int, long long>* objectOffsets = nullptr) const;

 private:
  const std::string& original_;
  TrailerLinks links_;
  long long nextNumber_;
  std::map<int, std::pair<int, std::string>> objects_;  // number -> generation, body
};

}  // namespace livro::sign
