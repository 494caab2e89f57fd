// The records the EFD reader knows, as data: for each one its minimum field count, what reading
// it does and the positions of the fields it reads (internal to the importer).
#pragma once

#include <cstddef>
#include <string_view>

namespace livro {

class EfdFileImport;
class EfdFieldReader;
class EfdLine;

}  // namespace livro

namespace livro {

/// Field positions of an analytic record (CST, CFOP, rate and amounts); 0: no such field.
struct EfdAnalyticLayout {
  std::size_t Cst = 2;
  std::size_t Cfop = 3;
  std::size_t Operacao = 5;
  std::size_t Base = 6;
  std::size_t Icms = 7;
  std::size_t BaseSt = 0;
  std::size_t IcmsSt = 0;
  std::size_t ReducaoBase = 0;
  std::size_t Ipi = 0;
  std::size_t Obs = 0;
  /// The record's own date (D300, D410); 0: the date of its document.
  std::size_t Data = 0;
  /// The base and tax may be empty (C390, D410): empty reads as zero without a warning.
  bool BaseOpcional = false;
  /// The record is a document of its own (D300): it opens one before its row.
  bool ProprioDocumento = false;
};

/// Field positions of a document that analytic records belong to; 0: no such field.
struct EfdDocumentLayout {
  std::size_t CodSit = 0;
  std::size_t CodPart = 0;
  /// The municipality of the consumers (C600, D600): its state is the rows' state.
  std::size_t CodMun = 0;
  std::size_t DtDoc = 0;
  const char* DtDocName = "DT_DOC";
  /// The entry/exit or acquisition date that dates the rows when filled (DT_E_S, DT_A_P).
  std::size_t DtEntrada = 0;
  const char* DtEntradaName = "";
  /// The first day of a range of documents (C700, D695 DT_DOC_INI).
  std::size_t DtDocIni = 0;
  /// The first day of the range must be inside the file's period (C700).
  bool DtDocIniNoPeriodo = false;
  /// A document date before the period makes the rows late (C860: they go to special debits).
  bool AnteriorEhExtemporaneo = false;
  /// The document's DIFAL and FCP (C101) are shared over its rows.
  bool ComPartilha = false;
};

struct EfdRecordSpec;
using EfdRecordHandler = void (EfdFileImport::*)(const EfdRecordSpec&, EfdFieldReader&,
                                                 const EfdLine&);

/// One record type: its name, the fields a line must have at least, the handler and layouts.
struct EfdRecordSpec {
  std::string_view Reg;
  std::size_t MinFields = 0;
  EfdRecordHandler Handler = nullptr;
  EfdAnalyticLayout Analytic{};
  EfdDocumentLayout Document{};
};

}  // namespace livro
