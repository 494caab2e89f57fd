// Writing an incremental update's objects, cross-reference section and trailer.
#include "host/sign/incremental_update.h"

#include <fmt/format.h>

#include <vector>

namespace livro::sign {
namespace {

// Runs of consecutive object numbers: (first, count).
std::vector<std::pair<int, int>> Subsections(const std::vector<int>& numbers) {
  // Needs ascending numbers without repeats, which Write takes from a map's keys; 4, 7, 8, 9 give
  // (4, 1) and (7, 3).
  std::vector<std::pair<int, int>> runs;
  for (int number : numbers) {
    if (!runs.empty() && runs.back().first + runs.back().second == number) {
      ++runs.back().second;
    } else {
      runs.emplace_back(number, 1);
    }
  }
  return runs;
}

std::string TrailerEntries(const TrailerLinks& links, long long size) {
  std::string text = fmt::format("/Size {} /Root {}", size, links.root);
  if (!links.info.empty()) text += " /Info " + links.info;
  if (!links.id.empty()) text += " /ID " + links.id;
  return text + fmt::format(" /Prev {}", links.previous);
}

void AppendBigEndian(std::string& bytes, unsigned long long value, int width) {
  // Most significant byte first, keeping only the low `width` bytes: 300 at width 4 gives 00 00 01
  // 2C.
  for (int shift = (width - 1) * 8; shift >= 0; shift -= 8)
    bytes.push_back(static_cast<char>((value >> shift) & 0xff));
}

constexpr int kOffsetWidth = 4;  // the stream's /W [1 4 2]
constexpr int kGenerationWidth = 2;

}  // namespace

// Only a reference to the original is kept, so the caller's string must outlive this object.
// Numbering starts from the member links_, because the parameter has already been moved from.
IncrementalUpdate::IncrementalUpdate(const std::string& original, TrailerLinks links)
    : original_(original), links_(std::move(links)), nextNumber_(links_.size) {}

int IncrementalUpdate::NewObjectNumber() {
  return static_cast<int>(nextNumber_++);
}

void IncrementalUpdate::SetObject(int number, int generation, std::string body) {
  objects_[number] = {generation, std::move(body)};
}

std::string IncrementalUpdate::Write(std::map<int, long long>* objectOffsets) const {
  std::string file = original_;
  // The first new object has to start on its own line. Bytes are only ever added after the
  // original, so the offsets recorded in it still hold.
  if (file.empty() || (file.back() != '\n' && file.back() != '\r')) file += '\n';
  std::map<int, long long> offsets;
  std::map<int, int> generations;
  for (const auto& [number, object] : objects_) {
    offsets[number] = static_cast<long long>(file.size());
    generations[number] = object.first;
    file += fmt::format("{} {} obj\n{}\nendobj\n", number, object.first, object.second);
  }
  // /Size is one past the highest number handed out. With 120 to 122 new, a table gives 123, while
  // a stream takes 123 for itself and gives 124.
  long long size = nextNumber_;
  const long long sectionOffset = static_cast<long long>(file.size());
  if (links_.xrefStream) {
    const int streamNumber = static_cast<int>(size++);
    // The stream lists itself, at the same offset startxref gives, so its entry must exist before
    // the runs are built.
    offsets[streamNumber] = sectionOffset;
    generations[streamNumber] = 0;
  }
  std::vector<int> numbers;
  for (const auto& entry : offsets) numbers.push_back(entry.first);
  const std::vector<std::pair<int, int>> runs = Subsections(numbers);
  if (!links_.xrefStream) {
    file += "xref\n";
    for (const auto& [first, count] : runs) {
      file += fmt::format("{} {}\n", first, count);
      // Readers locate table entries by position, so each must be exactly 20 bytes: ten digits, a
      // space, five digits, a space, n and CR LF.
      for (int number = first; number < first + count; ++number)
        file += fmt::format("{:010} {:05} n\r\n", offsets[number], generations[number]);
    }
    file += "trailer\n<< " + TrailerEntries(links_, size) + " >>\n";
  } else {
    std::string rows;
    std::string index;
    for (const auto& [first, count] : runs) {
      index += fmt::format("{}{} {}", index.empty() ? "" : " ", first, count);
      for (int number = first; number < first + count; ++number) {
        // Type 1 marks an object stored uncompressed at a byte offset; a row is 1 + 4 + 2 = 7
        // bytes, in step with /W.
        rows.push_back('\1');
        AppendBigEndian(rows, static_cast<unsigned long long>(offsets[number]), kOffsetWidth);
        AppendBigEndian(rows, static_cast<unsigned long long>(generations[number]),
                        kGenerationWidth);
      }
    }
    file += fmt::format(
        "{} 0 obj\n<< /Type /XRef {} /W [1 {} {}] /Index [{}] /Length {} >>\nstream\n", size - 1,
        TrailerEntries(links_, size), kOffsetWidth, kGenerationWidth, index, rows.size());
    file += rows + "\nendstream\nendobj\n";
  }
  file += fmt::format("startxref\n{}\n%%EOF\n", sectionOffset);
  // Moved out only now that the section is written; in stream mode the map also holds the stream's
  // own entry.
  if (objectOffsets != nullptr) *objectOffsets = std::move(offsets);
  return file;
}

}  // namespace livro::sign
