// Joining the traces and text parts of workers.
#include "app/run/trace_join.h"

#include <cstdlib>
#include <fstream>

#include "host/base/exception.h"

namespace livro {

// Loads every trace into memory, then goes through the lines once per pass, since the joined trace
// is grouped by pass while a worker's file may hold both. The page offset restarts at zero for
// each pass and grows from the results, so they must stand in the same order as the traces, one
// for each. AppendFile joins text parts by copying their bytes unchanged.
void JoinTraces(const std::vector<std::string>& traces, const std::vector<PartResult>& results,
                TempFile& out) {
  std::vector<std::vector<std::string>> lines(traces.size());
  for (std::size_t k = 0; k < traces.size(); ++k) {
    std::ifstream in(traces[k]);
    for (std::string line; std::getline(in, line);) lines[k].push_back(line);
  }
  static const std::string kPass = "{\"pass\":";
  static const std::string kPage = "\"page\":";
  for (int pass = 1; pass <= 2; ++pass) {
    int offset = 0;
    for (std::size_t k = 0; k < traces.size(); ++k) {
      for (const std::string& line : lines[k]) {
        if (line.compare(0, kPass.size(), kPass) != 0 ||
            std::atoi(line.c_str() + kPass.size()) != pass) {
          continue;
        }
        const auto at = line.find(kPage);
        if (at == std::string::npos) throw Exception("Rastro de uma parte ilegível: " + line);
        const auto digits = at + kPage.size();
        auto end = digits;
        while (end < line.size() && line[end] >= '0' && line[end] <= '9') ++end;
        // Only the digits are replaced: with an offset of 12, "page":3 becomes "page":15 and the
        // rest of the line is kept.
        const int page = std::atoi(line.substr(digits, end - digits).c_str()) + offset;
        out.Write(line.substr(0, digits) + std::to_string(page) + line.substr(end) + "\n");
      }
      const PrintOutcome& o = results[k].Outcome;
      const bool twoPasses = o.firstPassPages > 0;
      // With 10 first-pass pages and 12 final ones, the next worker's pages move by 10 in pass 1
      // and by 12 in pass 2.
      offset += pass == 1 && twoPasses ? o.firstPassPages : o.pageCount;
    }
  }
}

void AppendFile(const std::string& path, TempFile& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw Exception("Parte da impressão não encontrada: '" + path + "'");
  std::vector<char> buffer(1 << 16);
  while (in) {
    in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    // A short last read fails the stream but still delivers bytes, so the count decides what is
    // written.
    const auto got = static_cast<std::size_t>(in.gcount());
    if (got > 0) out.Write(buffer.data(), got);
  }
}

}  // namespace livro
