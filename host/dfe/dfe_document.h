// The document model of the XML import: what an NF-e, NFC-e, CT-e or CF-e says that the book
// needs, in cents, whatever layout it came from.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/base/date_time.h"

namespace livro::dfe {

/// The document models the import reads (the value is the layout's `mod`).
enum class Model { NFe = 55, NFCe = 65, CTe = 57, CFe = 59 };

/// "NF-e", "NFC-e", "CT-e", "CF-e".
const char* ModelName(Model model);

/// What the authorisation protocol says of a document.
enum class Authorisation {
  Authorised,  // cStat 100, 150 (CF-e: issued by the SAT)
  Cancelled,   // cStat 101, or a cancellation event carried inside the same file
  Denied,      // cStat 110, 301, 302, 303: the number is used, with no values
  Missing,     // no protocol: an unsigned or unauthorised copy
  Rejected,    // any other status: the document does not exist
};

/// A party of a document: its CNPJ (14 digits) or CPF (11 digits) and its state.
struct Party {
  std::string Doc;
  std::string Uf;
};

/// One item of a document with the figures of its ICMS group (missing fields are 0).
struct Item {
  int Number = 0;
  long Line = 0;              // line of the item in its file
  std::string Cfop;           // four digits, as in the file
  std::string Cst;            // origin + CST (three digits) or the CSOSN
  std::int64_t Aliquota = 0;  // pICMS in ten-thousandths of a percent
  std::int64_t Contabil = 0;  // valor contábil of the item
  std::int64_t Base = 0;
  std::int64_t Icms = 0;
  std::int64_t BaseSt = 0;
  std::int64_t IcmsSt = 0;  // vICMSST + vFCPST
  std::int64_t Ipi = 0;
  std::int64_t ReducaoBase = 0;  // what a reduced base leaves out of the operation
  std::int64_t Difal = 0;        // vICMSUFDest
  std::int64_t Fcp = 0;          // vFCPUFDest
  bool InTotal = true;           // indTot = 1: counts in the document's total
};

/// One document as read from its file.
struct Document {
  Model Modelo = Model::NFe;
  std::string Key;  // 44 digits
  int Serie = 0;
  long Numero = 0;
  TDateTime Emissao = 0;
  TDateTime SaidaEntrada = 0;  // 0 when the file has none
  bool Saida = true;           // tpNF 1 (CT-e and CF-e: always an exit of the issuer)
  bool Homologacao = false;    // tpAmb 2 (in the document or its protocol)
  Authorisation Situacao = Authorisation::Missing;
  int CStat = 0;
  std::string Protocolo;
  Party Emitente;
  Party Destinatario;  // empty Doc when the document names none
  Party Tomador;       // CT-e: the party that pays the freight
  int Crt = 0;         // NF-e: 1, 2 Simples Nacional; 3 normal; 4 MEI
  std::vector<Item> Itens;
  std::int64_t Total = 0;       // vNF, vTPrest, vCFe
  std::int64_t ItensTotal = 0;  // what the items add up to, to compare with Total
};

/// A cancellation (event 110111 or 110112 registered, or a CFeCanc) of the document `Key`.
struct Cancellation {
  std::string Key;
  TDateTime Data = 0;
  std::string Protocolo;
};

}  // namespace livro::dfe
