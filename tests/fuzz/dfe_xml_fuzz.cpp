// Fuzz target: bytes read as one XML file of the import (NF-e, NFC-e, CT-e, CF-e, events) and
// stored into an in-memory database with two establishments, inside a transaction that is never
// committed.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "host/base/exception.h"
#include "host/db/transaction.h"
#include "host/dfe/dfe_importer.h"

namespace {

constexpr const char* kEstablishments = R"sql(
INSERT INTO EMPRESA VALUES (1, 'EMPRESA', NULL);
INSERT INTO ESTAB (CODIGOEMPRESA, CODIGOESTAB, NOMEESTAB, TIPOINSCR, INSCRFEDERAL, SIGLAESTADO)
  VALUES (1, 1, 'LOJA', 1, '12345678000195', 'RS'), (1, 2, 'SAT', 1, '11222333000181', 'RS');
)sql";

struct Fixture {
  Fixture()
      : db(livro::Database::OpenMemory()),
        tables(livro::EfdReferenceTables::Load(LIVRO_SOURCE_DIR "/data")) {
    std::ifstream in(LIVRO_SOURCE_DIR "/host/fiscal/schema.sql");
    db.ExecScript(std::string(std::istreambuf_iterator<char>(in), {}));
    db.ExecScript(kEstablishments);
  }
  livro::Database db;
  livro::EfdReferenceTables tables;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Fixture fixture;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  try {
    livro::DatabaseTransaction transaction(fixture.db);
    livro::dfe::ImportMessages messages;
    livro::dfe::XmlImporter importer(fixture.db, fixture.tables, {}, messages);
    importer.ImportXml("fuzz.xml", bytes);
    importer.Finish();
  } catch (const Exception&) {
    // A database error of a refused document is reported; anything else escaping is a finding.
  }
  return 0;
}
