// Imports a generated EFD file of 1,000,000 analytic records into a new SQLite database, the way
// import-efd does (one transaction), and reports time, rows per second and memory along the way.
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "host/db/transaction.h"
#include "host/efd/efd_importer.h"
#include "host/efd/efd_store.h"
#include "host/efd/efd_values.h"

namespace fs = std::filesystem;

namespace {

// Counts C190 rows, not notes: at two rows a note, the default writes 500,000 C100 notes.
constexpr long kAnalyticRecords = 1000000;
constexpr long kRowsPerNote = 2;

std::string Cents(std::int64_t c) {
  return FormatCents(c);
}

// Drops the points of the formatted amount and keeps the decimal comma, so a "1.234,56" would be
// written in the file as "1234,56".
std::string Plain(std::int64_t c) {
  std::string s = FormatCents(c);
  std::string out;
  for (char ch : s)
    if (ch != '.') out.push_back(ch);
  return out;
}

// Writes the file: block 0 with three participants, C100 notes of two C190 rows each spread
// over the month, E100/E110 stating the totals, and the counts of block 9.
void WriteFile(const std::string& path, long analytic) {
  std::ofstream out(path, std::ios::binary);
  std::map<std::string, long> counts;
  std::map<char, long> blocks;
  long lines = 0;
  // `rest` must bring its own closing "|": ("0001", "0|") gives "|0001|0|". Each record has to be
  // written through here, because block 9 is built from these three tallies; the first character
  // of the record name is its block.
  auto line = [&](const std::string& reg, const std::string& rest) {
    out << '|' << reg << '|' << rest << "\r\n";
    ++counts[reg];
    ++blocks[reg[0]];
    ++lines;
  };
  // The + 1 is the closing line itself, which is not tallied yet when its text is built. Block 0
  // has six lines before it, so 0990 states 7.
  auto close = [&](const std::string& reg) { line(reg, std::to_string(blocks[reg[0]] + 1) + "|"); };
  line("0000",
       "017|0|01012024|31012024|EMPRESA DE CARGA LTDA|99888777000100||RS|0960009999|4314902|||"
       "A|1|");
  line("0001", "0|");
  line("0005", "CARGA|90000000|RUA A|1||CENTRO|||||");
  line("0150", "P1|FORNECEDOR|1058|11111111000191|||4314902||RUA|1|||");
  line("0150", "P2|CLIENTE SC|1058|22222222000191|||4205407||RUA|2|||");
  line("0150", "P3|CLIENTE SP|1058|33333333000191|||3550308||RUA|3|||");
  close("0990");
  line("C001", "0|");
  std::int64_t debitos = 0;
  std::int64_t creditos = 0;
  const char* parts[] = {"P1", "P2", "P3"};
  const char* cfops[] = {"1102", "6102", "5102"};
  // An odd count loses its last row to the integer division: 5 rows asked for give 2 notes and 4
  // rows.
  for (long n = 0; n < analytic / kRowsPerNote; ++n) {
    // Kind 0 is an entry from P1 and goes to the credits; kinds 1 and 2 are exits to P2 and P3 and
    // go to the debits.
    const int kind = static_cast<int>(n % 3);
    // The day runs from 10 to 27, so it has two digits without padding and stays inside the period
    // of record 0000.
    const std::string day = std::to_string(10 + n % 18) + "012024";
    const std::int64_t a = 10000 + (n % 97) * 137;
    const std::int64_t b = 5000 + (n % 13) * 91;
    const std::int64_t icmsA = a * 17 / 100;
    const std::int64_t icmsB = b * 17 / 100;
    line("C100", std::string(kind == 0 ? "0|1|" : "1|0|") + parts[kind] + "|55|00|1|" +
                     std::to_string(n + 1) + "||" + day + "|" + day + "|" + Plain(a + b) +
                     "|0|0|0|" + Plain(a + b) + "|9|0|0|0|" + Plain(a + b) + "|" +
                     Plain(icmsA + icmsB) + "|0|0|0|0|0|0|0|");
    line("C190", std::string("000|") + cfops[kind] + "|17,00|" + Plain(a) + "|" + Plain(a) + "|" +
                     Plain(icmsA) + "|0|0|0|0||");
    // The second row is taxed on half its value. The other part is taken by subtraction, so the
    // two add up to b when it is odd: for n = 1, b = 5091 splits into 2545 and 2546 cents, and the
    // tax is 2545 * 17 / 100 = 432.
    line("C190", std::string("020|") + cfops[kind] + "|17,00|" + Plain(b) + "|" + Plain(b / 2) +
                     "|" + Plain(b / 2 * 17 / 100) + "|0|0|" + Plain(b - b / 2) + "|0||");
    // Must repeat the expressions of the two C190 rows, truncation included, or E110 would differ
    // from their sum. For n = 0 it is 1700 + 425 = 2125 cents.
    const std::int64_t icms = icmsA + b / 2 * 17 / 100;
    (kind == 0 ? creditos : debitos) += icms;
  }
  close("C990");
  line("E001", "0|");
  line("E100", "01012024|31012024|");
  // The balance due stops at zero when the credits are the larger side.
  const std::int64_t saldo = debitos > creditos ? debitos - creditos : 0;
  line("E110", Plain(debitos) + "|0|0|0|" + Plain(creditos) + "|0|0|0|0|" + Plain(saldo) + "|0|" +
                   Plain(saldo) + "|0|0|");
  close("E990");
  line("9001", "0|");
  std::map<std::string, long> stated = counts;  // the 9900 lines change `counts` as they go
  // 9990 and 9999 are still to be written, one line each, but need their 9900 line like the rest.
  stated["9990"] = 1;
  stated["9999"] = 1;
  // The key goes in before the size is taken, so that 9900 counts the line about itself. With at
  // least one note there are 14 record types so far, and 17 with these three.
  stated["9900"] = 0;
  stated["9900"] = static_cast<long>(stated.size());
  for (const auto& [reg, count] : stated) line("9900", reg + "|" + std::to_string(count) + "|");
  // The 2 stands for this line and the 9999 after it: 9001 and seventeen 9900 lines make 18, so 20
  // is stated.
  line("9990", std::to_string(blocks['9'] + 2) + "|");
  line("9999", std::to_string(lines + 1) + "|");
  std::printf("file: %s, %ld lines, %.1f MB, debits %s, credits %s\n", path.c_str(), lines,
              static_cast<double>(fs::file_size(path)) / 1e6, Cents(debitos).c_str(),
              Cents(creditos).c_str());
}

// The second number of statm is the resident set in pages; with pages of 4096 bytes each one adds
// 4 kB.
long ResidentKb() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0;
  long resident = 0;
  statm >> pages >> resident;
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

double CpuSeconds() {
  return static_cast<double>(std::clock()) / CLOCKS_PER_SEC;
}

std::string Schema() {
  std::ifstream in(LIVRO_SOURCE_DIR "/host/fiscal/schema.sql");
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

int main(int argc, char** argv) {
  const long analytic = argc > 1 ? std::stol(argv[1]) : kAnalyticRecords;
  const fs::path dir = fs::temp_directory_path() / ("efd-bench-" + std::to_string(getpid()));
  fs::create_directories(dir);
  const std::string file = (dir / "efd.txt").string();
  const std::string dbPath = (dir / "livro.db").string();
  WriteFile(file, analytic);

  const livro::EfdReferenceTables tables =
      livro::EfdReferenceTables::Load(LIVRO_SOURCE_DIR "/data");
  livro::Database db = livro::Database::OpenFile(dbPath);
  db.ExecScript(Schema());
  livro::EfdStore::PrepareConnection(db);
  livro::EfdMessages messages;
  livro::EfdImportSettings settings;
  // Taken once the reference tables are loaded and the schema is in place, so growth in the later
  // samples comes from the import.
  const long startKb = ResidentKb();
  std::vector<long> samples;
  const auto wall0 = std::chrono::steady_clock::now();
  const double cpu0 = CpuSeconds();
  {
    livro::DatabaseTransaction transaction(db);
    livro::EfdImporter importer(db, tables, settings, messages);
    std::uint64_t next = 0;
    const auto result = importer.ImportFile(file, [&](std::uint64_t done, std::uint64_t total) {
      // Compares by multiplying, so no quarter is rounded. The first call samples at once because
      // `next` is 0; after that a sample is due at 1/4, 2/4, 3/4 and the end. A call that jumps
      // past two marks takes one sample, and the following call catches up.
      if (done * 4 >= next * total) {
        samples.push_back(ResidentKb());
        ++next;
      }
    });
    if (messages.ErrorCount() > 0) {
      for (const auto& e : messages.ErrorLines()) std::fprintf(stderr, "%s\n", e.c_str());
      return 1;
    }
    // The clocks are read after the commit, so its cost is part of the reported time.
    transaction.Commit();
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
    const double cpu = CpuSeconds() - cpu0;
    // The generated file covers a single month, so the first entry holds all its rows; the test
    // avoids front() on an empty list.
    const long rows = result.Meses.empty() ? 0 : result.Meses.front().Linhas;
    std::printf("imported %ld rows in %.2f s wall, %.2f s processor (%.0f rows/s)\n", rows, wall,
                cpu, static_cast<double>(rows) / wall);
  }
  std::printf("resident memory: %ld kB before; at each quarter of the file:", startKb);
  for (long kb : samples) std::printf(" %ld", kb);
  rusage usage{};
  // The peak is that of the whole process since it started, so writing the file and loading the
  // tables count too. Linux gives ru_maxrss in kB.
  getrusage(RUSAGE_SELF, &usage);
  std::printf(" kB; peak %ld kB; warnings %zu\n", usage.ru_maxrss, messages.WarningCount());
  for (const auto& w : messages.WarningLines()) std::printf("  %s\n", w.c_str());
  fs::remove_all(dir);
  return 0;
}
