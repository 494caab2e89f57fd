// The first pass over an EFD file: kind, line format and counts, with nothing written yet.
#include "host/efd/efd_file_check.h"

#include <fmt/format.h>

#include "host/efd/efd_counts.h"
#include "host/efd/efd_line_reader.h"
#include "host/efd/efd_values.h"

namespace livro {

namespace {

// A signed file carries its signature block after the 9999 line; it begins with this text.
constexpr std::string_view kSignatureStart = "SBRCAAEPDR";
// EFD Contribuições: 0000 has 14 fields, TIPO_ESCRIT (0/1) at 3 and the dates at 6 and 7.
constexpr std::size_t kContribuicoesFields = 14;
constexpr std::size_t kQuoted = 60;

bool IsDate(std::string_view text) {
  TDateTime d = 0;
  return ParseEfdDate(text, d);
}

// The rest of the file is binary: a signature pasted without the closing lines, or a file
// that is not text at all.
bool IsBinaryTail(const std::string& text) {
  return text.compare(0, kSignatureStart.size(), kSignatureStart) == 0 ||
         text.find('\0') != std::string::npos;
}

}  // namespace

const char* OtherSpedFile(const EfdLine& first) {
  if (first.Reg() != "0000") return nullptr;
  if (first.Field(2) == "LECF") return "uma ECF (Escrituração Contábil Fiscal)";
  if (first.Field(2) == "LECD") return "uma ECD (Escrituração Contábil Digital)";
  if (first.FieldCount() == kContribuicoesFields && IsDate(first.Field(6)) &&
      IsDate(first.Field(7)) && (first.Field(3) == "0" || first.Field(3) == "1"))
    return "uma EFD Contribuições (PIS/Cofins)";
  return nullptr;
}

bool CheckEfdFile(const std::string& path, EfdMessages& messages, EfdFileHeader& header,
                  const EfdProgress& progress) {
  const std::size_t errorsAtStart = messages.ErrorCount();
  header.Utf8 = EfdLineReader::IsUtf8File(path);
  EfdLineReader reader(path, header.Utf8);
  EfdCounts counts(path, messages);
  constexpr long kProgressEvery = 65536;
  long lastLine = 0;
  while (reader.Next()) {
    const long number = reader.LineNumber();
    const EfdLine& line = reader.Line();
    if (number == 1) {
      if (const char* other = reader.WellFormed() ? OtherSpedFile(line) : nullptr) {
        messages.Error(
            {path, 0, "", "", 0},
            fmt::format("o arquivo é {}, não uma EFD ICMS/IPI; nada foi importado", other));
        return false;
      }
      if (!reader.WellFormed() || line.Reg() != "0000") {
        messages.Error({path, 1, "", "", 0}, "o arquivo não começa pelo registro 0000");
        return false;
      }
      ParseEfdDate(line.Field(4), header.Inicio);
      ParseEfdDate(line.Field(5), header.Fim);
      header.Inscricao = std::string(line.Field(7).empty() ? line.Field(8) : line.Field(7));
    }
    if (!reader.WellFormed()) {
      if (IsBinaryTail(reader.Text())) break;
      lastLine = number;
      messages.Error({path, number, "", "", 0},
                     fmt::format("linha fora do formato |REG|campo|...|: \"{}\"",
                                 reader.Text().substr(0, kQuoted)));
      continue;
    }
    lastLine = number;
    counts.Add(line, number);
    if (progress && number % kProgressEvery == 0) progress(reader.BytesRead(), reader.FileSize());
  }
  counts.Finish(reader.SawClosing(), lastLine);
  return messages.ErrorCount() == errorsAtStart;
}

}  // namespace livro
