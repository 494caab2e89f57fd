// XML of NF-e, NFC-e, CT-e and CF-e written from a few figures, with sound access keys (check
// digit computed), for the import's tests, fuzz corpus and benchmark.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace livro_test {

/// One item: amounts in cents, the rate in hundredths of a percent.
struct XmlItem {
  std::string cfop = "5102";
  std::string group = "ICMS00";  // the ICMS group element (ICMS00, ICMS10, ICMSSN102, ...)
  std::string cst = "00";        // CST, or the CSOSN for an ICMSSN group
  std::int64_t vProd = 0;
  std::int64_t vDesc = 0;
  std::int64_t vFrete = 0;
  std::int64_t vBC = 0;
  int pICMS = 0;
  std::int64_t vICMS = 0;
  std::int64_t vBCST = 0;
  std::int64_t vICMSST = 0;
  std::int64_t vIPI = 0;
  std::int64_t vICMSUFDest = 0;  // with vFCPUFDest: the ICMSUFDest group
  std::int64_t vFCPUFDest = 0;
  std::int64_t vCredICMSSN = 0;
};

struct XmlNote {
  int mod = 55;
  std::string cUF = "43";
  int serie = 1;
  long nNF = 1;
  std::string dhEmi = "2024-01-10T10:00:00-03:00";
  std::string dhSaiEnt;  // none when empty
  int tpNF = 1;
  int tpAmb = 1;
  std::string emitCnpj;
  std::string emitUf = "RS";
  int crt = 3;
  std::string destCnpj;  // none when empty (NFC-e)
  std::string destUf = "RS";
  std::vector<XmlItem> items;
  int cStat = 100;        // 0: no protocol (an NFe alone)
  std::int64_t vNF = -1;  // -1: the items' sum
  std::string encoding = "UTF-8";
  std::string xNomeEmit = "EMITENTE";
};

/// The access key of the note (44 digits, its check digit computed).
std::string NoteKey(const XmlNote& note);
/// An nfeProc (NFe + protNFe), or an NFe alone when cStat is 0.
std::string NfeXml(const XmlNote& note);
/// A procEventoNFe of cancellation (110111) of `key`, registered (135).
std::string CancelEventXml(const std::string& key, const std::string& cnpj,
                           const std::string& dhEvento, int cStat = 135);

struct XmlCte {
  std::string cUF = "43";
  int serie = 1;
  long nCT = 1;
  std::string dhEmi = "2024-01-12T08:00:00-03:00";
  std::string cfop = "5353";
  std::string emitCnpj;
  std::string emitUf = "RS";
  std::string remCnpj;  // the sender: the taker (toma 0)
  std::string remUf = "RS";
  std::string destCnpj;
  std::string destUf = "RS";
  std::int64_t vTPrest = 0;
  std::int64_t vBC = 0;
  int pICMS = 0;
  std::int64_t vICMS = 0;
  int cStat = 100;
};
std::string CteKey(const XmlCte& cte);
std::string CteXml(const XmlCte& cte);

struct XmlCfe {
  std::string cUF = "35";
  std::string nserieSAT = "900001234";
  long nCFe = 1;
  std::string dEmi = "20240115";
  std::string emitCnpj;
  std::vector<XmlItem> items;  // vProd - vDesc is vItem; ICMS00 taxes it at pICMS
  int tpAmb = 1;
};
std::string CfeKey(const XmlCfe& cfe);
std::string CfeXml(const XmlCfe& cfe);
/// A CFeCanc of `key`.
std::string CfeCancelXml(const std::string& key, const std::string& cnpj, const std::string& dEmi);

/// Cents as "1234.56".
std::string Decimal(std::int64_t cents);

/// Writes a .zip of (name, bytes) members.
void WriteZip(const std::string& path,
              const std::vector<std::pair<std::string, std::string>>& members);

}  // namespace livro_test
