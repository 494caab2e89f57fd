// import-xml over a generated .zip of NF-e (five items each, 100,000 by default): the program's
// wall time and peak memory, at a tenth of the count and at the full count (flat memory: the two
// peaks stay close), against a plain parse of the same members with the same libraries (libzip
// reading, pugixml parsing) in this process.
//
//   dfe_import_bench [COUNT]
#include <sys/wait.h>
#include <unistd.h>
#include <zip.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <pugixml.hpp>
#include <string>
#include <vector>

#include "host/db/database.h"
#include "support/dfe_xml.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kIssuer = "12345678000195";

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) {
  return std::chrono::duration<double>(Clock::now() - since).count();
}

livro_test::XmlNote Note(long n) {
  livro_test::XmlNote note;
  note.nNF = n;
  note.emitCnpj = kIssuer;
  note.destCnpj = "22222222000191";
  note.dhEmi = n % 2 == 0 ? "2024-01-15T10:00:00-03:00" : "2024-02-15T10:00:00-03:00";
  for (int i = 0; i < 5; ++i) {
    livro_test::XmlItem item;
    item.cfop = i < 3 ? "5102" : "5405";
    item.vProd = 1000 + (n * 7 + i * 13) % 90000;
    if (i < 3) {
      item.vBC = item.vProd;
      item.pICMS = 1700;
      item.vICMS = item.vProd * 17 / 100;
    } else {
      item.group = "ICMS60";
      item.cst = "60";
    }
    note.items.push_back(item);
  }
  return note;
}

// The .zip of `count` notes, in folders of 1,000 as an office keeps them (the texts stay in
// memory until libzip has written the archive).
void WriteArchive(const fs::path& zipPath, long count) {
  int code = 0;
  zip_t* z = zip_open(zipPath.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
  if (z == nullptr) throw std::runtime_error("zip_open");
  std::vector<std::string> texts;
  texts.reserve(static_cast<std::size_t>(count));
  for (long n = 1; n <= count; ++n) {
    texts.push_back(livro_test::NfeXml(Note(n)));
    zip_source_t* src = zip_source_buffer(z, texts.back().data(), texts.back().size(), 0);
    const std::string name = std::to_string(n / 1000) + "/" + std::to_string(n) + "-nfe.xml";
    if (src == nullptr || zip_file_add(z, name.c_str(), src, 0) < 0)
      throw std::runtime_error("zip_file_add");
  }
  if (zip_close(z) != 0) throw std::runtime_error("zip_close");
}

struct Run {
  double seconds = 0;
  long peakKb = 0;
  int status = -1;
};

// The program as a process of its own: its wall time and peak RSS, taken by GNU time (a process
// forked from this one would count this one's pages as its own).
Run Program(const std::vector<std::string>& args, const fs::path& dir) {
  const std::string program =
      (fs::read_symlink("/proc/self/exe").parent_path() / "livro-icms").string();
  const std::string peakFile = (dir / "peak.txt").string();
  std::vector<std::string> all = {"/usr/bin/time", "-f", "%M", "-o", peakFile, program};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (const std::string& a : all) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::fflush(stdout);
  const auto start = Clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    if (std::freopen("/dev/null", "w", stdout) == nullptr) _exit(127);
    execv(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  Run r;
  r.seconds = Seconds(start);
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::ifstream(peakFile) >> r.peakKb;
  return r;
}

// Every member read and parsed, nothing kept: the floor an import cannot go below.
double PlainParse(const fs::path& zipPath, long& members) {
  const auto start = Clock::now();
  int code = 0;
  zip_t* z = zip_open(zipPath.c_str(), ZIP_RDONLY, &code);
  std::string buffer;
  char chunk[1 << 16];
  members = 0;
  const zip_int64_t n = zip_get_num_entries(z, 0);
  for (zip_int64_t i = 0; i < n; ++i) {
    zip_file_t* f = zip_fopen_index(z, static_cast<zip_uint64_t>(i), 0);
    buffer.clear();
    for (zip_int64_t got; (got = zip_fread(f, chunk, sizeof chunk)) > 0;)
      buffer.append(chunk, static_cast<std::size_t>(got));
    zip_fclose(f);
    pugi::xml_document doc;
    if (doc.load_buffer(buffer.data(), buffer.size(), pugi::parse_default, pugi::encoding_utf8))
      ++members;
  }
  zip_discard(z);
  return Seconds(start);
}

Run Import(const fs::path& dir, const fs::path& zipPath, const std::string& tag) {
  const std::string db = (dir / ("livro-" + tag + ".db")).string();
  fs::remove(db);
  if (Program({"init-db", db}, dir).status != 0) throw std::runtime_error("init-db");
  livro::Database::OpenFile(db).ExecScript(
      "INSERT INTO EMPRESA VALUES (1, 'EMPRESA', NULL); INSERT INTO ESTAB (CODIGOEMPRESA, "
      "CODIGOESTAB, NOMEESTAB, TIPOINSCR, INSCRFEDERAL, SIGLAESTADO) VALUES (1, 1, 'LOJA', 1, "
      "'12345678000195', 'RS'); INSERT INTO OPCAOICMSRS VALUES (1, 1, '2019-01-01', '1', 1, 1);");
  Run r = Program({"import-xml", "--quiet", "--db", db, zipPath.string()}, dir);
  fs::remove(db);
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  const long count = argc > 1 ? std::atol(argv[1]) : 100000;
  const fs::path dir = fs::temp_directory_path() / ("livro-dfe-bench-" + std::to_string(getpid()));
  fs::create_directories(dir);
  std::printf("import-xml: a .zip of %ld NF-e of five items each\n", count);
  std::vector<std::pair<long, fs::path>> sizes = {{count / 10, dir / "tenth.zip"},
                                                  {count, dir / "all.zip"}};
  for (const auto& [n, path] : sizes) {
    const auto start = Clock::now();
    WriteArchive(path, n);
    std::printf("  archive of %ld: %.1f MB, written in %.1f s\n", n,
                static_cast<double>(fs::file_size(path)) / 1e6, Seconds(start));
  }
  std::printf("%10s %10s %10s %10s %12s %8s\n", "documents", "import s", "docs/s", "peak MB",
              "plain parse", "ratio");
  for (const auto& [n, path] : sizes) {
    long members = 0;
    const double plain = PlainParse(path, members);
    const Run r = Import(dir, path, std::to_string(n));
    if (r.status != 0 || members != n) {
      std::printf("import of %ld failed (status %d, %ld members parsed)\n", n, r.status, members);
      fs::remove_all(dir);
      return 1;
    }
    std::printf("%10ld %10.2f %10.0f %10.1f %10.2f s %8.1f\n", n, r.seconds,
                static_cast<double>(n) / r.seconds, static_cast<double>(r.peakKb) / 1024.0, plain,
                r.seconds / plain);
  }
  fs::remove_all(dir);
  return 0;
}
