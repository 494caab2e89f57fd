// EfdFileCheck: the first pass over an EFD file, before anything is written: the kind of file,
// its line format and every count it states (blocks, 9900, 9999).
#pragma once

#include <string>

#include "host/base/date_time.h"
#include "host/efd/efd_importer.h"
#include "host/efd/efd_line_reader.h"
#include "host/efd/efd_messages.h"

namespace livro {

/// What the first pass learns of a file's 0000 record.
struct EfdFileHeader {
  TDateTime Inicio = 0;
  TDateTime Fim = 0;
  /// The establishment's CNPJ, or its CPF when the file has no CNPJ.
  std::string Inscricao;
  /// The file is valid UTF-8 up to its 9999 line (else it is read as ISO-8859-1).
  bool Utf8 = true;
};

/// Reads the whole file once; problems go to `messages` as errors. True when the file may be
/// imported (no error was added).
bool CheckEfdFile(const std::string& path, EfdMessages& messages, EfdFileHeader& header,
                  const EfdProgress& progress = {});

/// The name of another SPED file whose first line this is ("EFD Contribuições", "ECF", "ECD"),
/// or null for a line that may be the 0000 of an EFD ICMS/IPI file.
const char* OtherSpedFile(const EfdLine& first);

}  // namespace livro
