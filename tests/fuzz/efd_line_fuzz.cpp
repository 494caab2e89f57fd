// Fuzz target: EFD file bytes split into lines and fields and read by the value parsers, then
// imported into an in-memory database inside a transaction that is never committed.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "host/base/exception.h"
#include "host/db/transaction.h"
#include "host/efd/efd_importer.h"
#include "host/efd/efd_line_reader.h"
#include "host/efd/efd_text.h"
#include "host/efd/efd_values.h"

namespace {

struct Fixture {
  Fixture()
      : db(livro::Database::OpenMemory()),
        tables(livro::EfdReferenceTables::Load(LIVRO_SOURCE_DIR "/data")),
        path("/tmp/efd-fuzz-" + std::to_string(getpid()) + ".txt") {
    std::ifstream in(LIVRO_SOURCE_DIR "/host/fiscal/schema.sql");
    db.ExecScript(std::string(std::istreambuf_iterator<char>(in), {}));
  }
  Fixture(const Fixture&) = delete;
  Fixture& operator=(const Fixture&) = delete;
  ~Fixture() { std::remove(path.c_str()); }
  livro::Database db;
  livro::EfdReferenceTables tables;
  std::string path;
};

// What a message shows of the bytes has no control character left and what is stored is valid
// UTF-8 without one: anything else is a finding.
void CheckEscapes(const std::string& bytes) {
  for (const char c : EscapeControls(bytes)) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F) __builtin_trap();
  }
  bool replaced = false;
  const std::string stored = ReplaceControls(bytes, replaced);
  if (!IsValidUtf8(stored) || EscapeControls(stored) != stored) __builtin_trap();
}

void ParseFields(const std::string& bytes) {
  CheckEscapes(bytes);
  std::string text = bytes;
  if (!IsValidUtf8(bytes)) {
    text.clear();
    AppendLatin1AsUtf8(bytes, text);
  }
  livro::EfdLine line;
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t nl = text.find('\n', start);
    const std::size_t end = nl == std::string::npos ? text.size() : nl;
    if (line.Split(std::string_view(text).substr(start, end - start))) {
      for (std::size_t i = 1; i <= line.FieldCount() + 1; ++i) {
        std::int64_t cents = 0;
        TDateTime date = 0;
        ParseEfdAmount(line.Field(i), cents);
        ParseEfdDate(line.Field(i), date);
      }
    }
    if (nl == std::string::npos) break;
    start = nl + 1;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Fixture fixture;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  ParseFields(bytes);
  {
    std::ofstream out(fixture.path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  try {
    livro::DatabaseTransaction transaction(fixture.db);
    livro::EfdMessages messages;
    livro::EfdImporter importer(fixture.db, fixture.tables, {}, messages);
    importer.ImportFile(fixture.path);
  } catch (const Exception&) {
    // A refused file is reported with a message; anything else escaping is a finding.
  }
  return 0;
}
