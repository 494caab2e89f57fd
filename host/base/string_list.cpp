// TStringList: list operations and the platform's Text semantics.
#include "host/base/string_list.h"

#include "host/base/exception.h"

namespace {

// Keeps an ordered list of strings in one vector and converts it to and from a single text with
// line breaks. Indexes are zero-based and checked before the vector is touched, so a bad one
// raises Exception and leaves the list as it was. Text and SetText are the two directions of the
// conversion.
void CheckIndex(int index, int count) {
  if (index < 0 || index >= count) {
    throw Exception("List index out of bounds (" + std::to_string(index) + ")");
  }
}

}  // namespace

TStringList::~TStringList() = default;

int TStringList::Add(const std::string& s) {
  items_.push_back(s);
  return Count() - 1;
}

void TStringList::Insert(int index, const std::string& s) {
  // An index equal to Count() is allowed and appends.
  if (index < 0 || index > Count()) {
    throw Exception("List index out of bounds (" + std::to_string(index) + ")");
  }
  items_.insert(items_.begin() + index, s);
}

void TStringList::Delete(int index) {
  CheckIndex(index, Count());
  items_.erase(items_.begin() + index);
}

int TStringList::IndexOf(const std::string& s) const {
  for (int i = 0; i < Count(); ++i) {
    if (items_[static_cast<std::size_t>(i)] == s) return i;
  }
  return -1;
}

const std::string& TStringList::operator[](int index) const {
  CheckIndex(index, Count());
  return items_[static_cast<std::size_t>(index)];
}

// The reference points into the vector, so adding, inserting or deleting strings can invalidate
// it.
std::string& TStringList::operator[](int index) {
  CheckIndex(index, Count());
  return items_[static_cast<std::size_t>(index)];
}

std::string TStringList::Text() const {
  std::string text;
  for (const auto& line : items_) {
    text += line;
    text += "\r\n";
  }
  return text;
}

void TStringList::SetText(const std::string& text) {
  items_.clear();
  std::size_t start = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] == '\r' || text[i] == '\n') {
      items_.push_back(text.substr(start, i - start));
      // CR LF counts as one break; otherwise it would add an empty line.
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      ++i;
      start = i;
    } else {
      ++i;
    }
  }
  // Only an unfinished last line is added here: "a\r\n" gives one line, not a second empty one.
  if (start < text.size()) items_.push_back(text.substr(start));
}
