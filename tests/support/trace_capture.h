// Reads the engine's trace of printed sections (one JSON object a line) into structs for asserts.
#pragma once

#include <map>
#include <sstream>
#include <string>
#include <vector>

class TkrwReport;

namespace livro_test {

/// One printed section as the engine traced it.
struct TraceLine {
  int Pass = 0;
  std::string Report;  // "main" or "terms"
  int Page = 0;
  int Section = 0;
  std::map<std::string, std::string> Params;
  /// The text of a parameter the section showed; empty when it showed none of that name.
  std::string Param(const std::string& name) const;
};

/// Parses trace text; raises std::runtime_error with the line number on malformed input.
std::vector<TraceLine> ParseTrace(const std::string& text);

/// Attaches a string stream to a report as its trace.
class TraceCapture {
 public:
  /// Starts capturing the trace of `report`.
  explicit TraceCapture(TkrwReport& report);
  /// Every line captured so far.
  std::vector<TraceLine> Lines() const { return ParseTrace(out_.str()); }
  std::string Text() const { return out_.str(); }

 private:
  std::ostringstream out_;
};

/// Lines of one pass (0: every pass) and report ("" every report).
std::vector<TraceLine> Select(const std::vector<TraceLine>& lines, int pass = 0,
                              const std::string& report = "main");
/// Section numbers in printing order.
std::vector<int> Sections(const std::vector<TraceLine>& lines);
/// Lines of one section number.
std::vector<TraceLine> OfSection(const std::vector<TraceLine>& lines, int section);
/// The values of a parameter on the lines of one section, in order.
std::vector<std::string> ParamValues(const std::vector<TraceLine>& lines, int section,
                                     const std::string& name);
/// `values` with consecutive repeats collapsed ("a a b a" -> "a b a").
std::vector<std::string> Distinct(const std::vector<std::string>& values);
/// Number of distinct pages of the lines.
int PageCount(const std::vector<TraceLine>& lines);

}  // namespace livro_test
