// The trace reader of module tests.
#include "trace_capture.h"

#include <nlohmann/json.hpp>
#include <set>
#include <stdexcept>

#include "host/engine/report.h"

namespace livro_test {

// Turns the trace text of a report into TraceLine structs and narrows them down for asserts.
// TraceCapture lends the report its own string stream, and each call of Lines() parses the whole
// text again, so its result is a snapshot. Select, OfSection and ParamValues keep the printing
// order and leave their input alone, so they can be chained. Param answers a missing name with
// empty text, which a test therefore can't tell from a parameter shown empty.
std::string TraceLine::Param(const std::string& name) const {
  auto it = Params.find(name);
  return it == Params.end() ? std::string() : it->second;
}

std::vector<TraceLine> ParseTrace(const std::string& text) {
  std::vector<TraceLine> lines;
  std::istringstream in(text);
  std::string row;
  int number = 0;
  while (std::getline(in, row)) {
    // Counted before blank lines are skipped, so the number in an error is the line's real
    // position in the text.
    ++number;
    if (row.empty()) continue;
    try {
      const nlohmann::json j = nlohmann::json::parse(row);
      TraceLine line;
      line.Pass = j.at("pass").get<int>();
      line.Report = j.at("report").get<std::string>();
      line.Page = j.at("page").get<int>();
      line.Section = j.at("section").get<int>();
      // "params" may be absent, which leaves the map empty. The other four keys are required: at()
      // throws when one is missing, as get() does for a wrong type, and the handler below adds the
      // line number to both.
      if (j.contains("params")) {
        for (const auto& [key, value] : j.at("params").items()) {
          line.Params[key] = value.get<std::string>();
        }
      }
      lines.push_back(std::move(line));
    } catch (const nlohmann::json::exception& e) {
      throw std::runtime_error("trace line " + std::to_string(number) + ": " + e.what());
    }
  }
  return lines;
}

TraceCapture::TraceCapture(TkrwReport& report) {
  // The report is given the address of out_, so this object must stay in place and either outlive
  // the report or be detached with SetTrace(nullptr).
  report.SetTrace(&out_);
}

std::vector<TraceLine> Select(const std::vector<TraceLine>& lines, int pass,
                              const std::string& report) {
  std::vector<TraceLine> out;
  for (const TraceLine& l : lines) {
    // The default report name is "main", so the lines of the terms are left out unless the caller
    // asks for them.
    if ((pass == 0 || l.Pass == pass) && (report.empty() || l.Report == report)) out.push_back(l);
  }
  return out;
}

std::vector<int> Sections(const std::vector<TraceLine>& lines) {
  std::vector<int> out;
  for (const TraceLine& l : lines) out.push_back(l.Section);
  return out;
}

std::vector<TraceLine> OfSection(const std::vector<TraceLine>& lines, int section) {
  std::vector<TraceLine> out;
  for (const TraceLine& l : lines) {
    if (l.Section == section) out.push_back(l);
  }
  return out;
}

std::vector<std::string> ParamValues(const std::vector<TraceLine>& lines, int section,
                                     const std::string& name) {
  std::vector<std::string> out;
  for (const TraceLine& l : lines) {
    if (l.Section == section) out.push_back(l.Param(name));
  }
  return out;
}

std::vector<std::string> Distinct(const std::vector<std::string>& values) {
  std::vector<std::string> out;
  for (const std::string& v : values) {
    // Only the last value kept is compared, so a value that comes back later is listed again and
    // the sequence of changes stays visible.
    if (out.empty() || out.back() != v) out.push_back(v);
  }
  return out;
}

int PageCount(const std::vector<TraceLine>& lines) {
  std::set<std::pair<int, int>> pages;
  // The key is pass and page: three pages printed in two passes count as 6, so select one pass
  // first to get the length of the document. The report name is not part of the key, so equal page
  // numbers of "main" and "terms" in one pass count once.
  for (const TraceLine& l : lines) pages.insert({l.Pass, l.Page});
  return static_cast<int>(pages.size());
}

}  // namespace livro_test
