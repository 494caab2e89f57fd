// Templates of the layouts, written in the order the schemas give the elements.
#include "support/dfe_xml.h"

#include <fmt/format.h>
#include <zip.h>

#include <stdexcept>

namespace livro_test {

namespace {

// Modulo 11 digit over the digits from right to left, with weights running 2 to 9 and then
// starting again at 2. For "12" the sum is 2*2 + 1*3 = 7, so the digit is 11 - 7 = 4. The input
// must hold decimal digits, because each character is turned into a number by subtracting '0'.
int CheckDigit(const std::string& first43) {
  int sum = 0;
  int weight = 2;
  // The test runs before the decrement, so the unsigned index goes down to 0 without wrapping and
  // an empty string skips the loop.
  for (std::size_t i = first43.size(); i-- > 0;) {
    sum += (first43[i] - '0') * weight;
    weight = weight == 9 ? 2 : weight + 1;
  }
  const int rest = sum % 11;
  // A rest of 0 or 1 would give 11 or 10, which do not fit in one digit, so both map to 0.
  return rest < 2 ? 0 : 11 - rest;
}

// Pads with zeros on the left: ("7", 3) gives "007". Longer input comes back whole, not cut, so a
// number too big for its field makes the access key longer than 44 digits.
std::string Pad(const std::string& digits, std::size_t width) {
  return digits.size() >= width ? digits : std::string(width - digits.size(), '0') + digits;
}

// Writes the rate with four decimals, the last two fixed at zero: 1750 gives "17.5000". The rate
// must not be negative, since the sign would land in the remainder as well.
std::string Percent(int hundredths) {
  return fmt::format("{}.{:02}00", hundredths / 100, hundredths % 100);
}

std::string WithDigit(const std::string& first43) {
  return first43 + std::to_string(CheckDigit(first43));
}

// The item's share of the note total. ICMS is left out because it is already inside the price,
// while ST, IPI and freight come on top: 10000 - 500 + 200 + 1000 + 300 gives 11000 cents.
std::int64_t ItemValue(const XmlItem& i) {
  return i.vProd - i.vDesc + i.vFrete + i.vICMSST + i.vIPI;
}

// Builds the ICMS element, using the group name as both opening and closing tag. Amounts are
// copied from the item and nothing is calculated, so a test can give figures that disagree with
// the rates. A group that meets none of the conditions below, such as ICMS40 or ICMSSN102 without
// ST, holds just the origin and the code.
std::string Group(const XmlItem& i) {
  // A prefix test: rfind from position 0 can match only at the start. The Simples Nacional groups
  // carry their code in CSOSN, the others in CST.
  const bool sn = i.group.rfind("ICMSSN", 0) == 0;
  std::string g = fmt::format("<{}><orig>0</orig>{}", i.group,
                              sn ? "<CSOSN>" + i.cst + "</CSOSN>" : "<CST>" + i.cst + "</CST>");
  if (i.group == "ICMS00" || i.group == "ICMS10" || i.group == "ICMS20" || i.group == "ICMS70" ||
      i.group == "ICMS90" || i.group == "ICMSSN900") {
    // The reduction is a fixed 40% for display; vBC is written as given, so the caller passes the
    // base already reduced.
    if (i.group == "ICMS20" || i.group == "ICMS70") g += "<pRedBC>40.0000</pRedBC>";
    g += fmt::format("<modBC>3</modBC><vBC>{}</vBC><pICMS>{}</pICMS><vICMS>{}</vICMS>",
                     Decimal(i.vBC), Percent(i.pICMS), Decimal(i.vICMS));
  }
  // The credit rate is fixed at 2.56%, and the credit amount comes from the item whether or not it
  // matches that rate.
  if (i.group == "ICMSSN101")
    g += fmt::format("<pCredSN>2.5600</pCredSN><vCredICMSSN>{}</vCredICMSSN>",
                     Decimal(i.vCredICMSSN));
  // ICMS10, ICMS30 and ICMS70 get the ST fields even at zero, written as "0.00". Another group,
  // ICMSSN201 for example, gets them when its ST amount is positive.
  if (i.vICMSST > 0 || i.group == "ICMS10" || i.group == "ICMS30" || i.group == "ICMS70")
    g += fmt::format(
        "<modBCST>4</modBCST><vBCST>{}</vBCST><pICMSST>17.0000</pICMSST>"
        "<vICMSST>{}</vICMSST>",
        Decimal(i.vBCST), Decimal(i.vICMSST));
  return g + "</" + i.group + ">";
}

}  // namespace

// The sign is written apart from the digits because integer division drops it for small amounts:
// -5 / 100 is 0, yet the result must read "-0.05". Taking the absolute value first also keeps a
// second minus out of the cents.
std::string Decimal(std::int64_t cents) {
  return fmt::format("{}{}.{:02}", cents < 0 ? "-" : "", (cents < 0 ? -cents : cents) / 100,
                     (cents < 0 ? -cents : cents) % 100);
}

// Joins 2 digits of state, 4 of year and month, 14 of CNPJ, 2 of model, 3 of series, 9 of number,
// 1 of emission type and 8 of code, 43 in all, then adds the check digit. emitCnpj has no default
// and must be filled with 14 digits: without it the key has 30 characters and the slice at 35 in
// NfeXml throws std::out_of_range.
std::string NoteKey(const XmlNote& n) {
  // Takes year and month out of an ISO date: "2024-01-10..." gives "24" and "01", so "2401".
  const std::string aamm = n.dhEmi.substr(2, 2) + n.dhEmi.substr(5, 2);
  // The 8-digit code is derived from the number, so equal notes give equal keys: number 1 gives
  // 10000001. The modulo keeps the sum at eight digits for large numbers.
  return WithDigit(n.cUF + aamm + n.emitCnpj + std::to_string(n.mod) +
                   Pad(std::to_string(n.serie), 3) + Pad(std::to_string(n.nNF), 9) + "1" +
                   Pad(std::to_string(10000000 + n.nNF % 1000000), 8));
}

std::string NfeXml(const XmlNote& n) {
  // The Id, cNF, cDV and the protocol's chNFe all come from this one key, so they agree with each
  // other.
  const std::string key = NoteKey(n);
  // This sets the declaration alone; no text is converted. A name with accents must already be in
  // the bytes of that encoding, and text with markup characters must already be escaped.
  std::string x = fmt::format("<?xml version=\"1.0\" encoding=\"{}\"?>\n", n.encoding);
  // Opens the wrapper that the protocol block at the end closes. Both tests on cStat must stay the
  // same or the XML is no longer well formed.
  if (n.cStat != 0) x += "<nfeProc xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\">\n";
  x += "<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\">\n";
  x += fmt::format("<infNFe Id=\"NFe{}\" versao=\"4.00\">\n", key);
  // cNF is cut from the key at offset 35, which is 2+4+14+2+3+9+1, the length of what stands
  // before the code.
  x += fmt::format(
      "<ide><cUF>{}</cUF><cNF>{}</cNF><natOp>VENDA</natOp><mod>{}</mod><serie>{}</serie>"
      "<nNF>{}</nNF><dhEmi>{}</dhEmi>{}<tpNF>{}</tpNF><idDest>1</idDest><cMunFG>4314902</cMunFG>"
      "<tpImp>1</tpImp><tpEmis>1</tpEmis><cDV>{}</cDV><tpAmb>{}</tpAmb><finNFe>1</finNFe>"
      "<indFinal>0</indFinal><indPres>1</indPres><procEmi>0</procEmi><verProc>1.0</verProc></"
      "ide>\n",
      n.cUF, key.substr(35, 8), n.mod, n.serie, n.nNF, n.dhEmi,
      n.dhSaiEnt.empty() ? "" : "<dhSaiEnt>" + n.dhSaiEnt + "</dhSaiEnt>", n.tpNF, key.back(),
      n.tpAmb);
  x += fmt::format(
      "<emit><CNPJ>{}</CNPJ><xNome>{}</xNome><enderEmit><xLgr>RUA</xLgr><nro>1</nro>"
      "<xBairro>CENTRO</xBairro><cMun>4314902</cMun><xMun>PORTO ALEGRE</xMun><UF>{}</UF>"
      "</enderEmit><IE>0960000000</IE><CRT>{}</CRT></emit>\n",
      n.emitCnpj, n.xNomeEmit, n.emitUf, n.crt);
  if (!n.destCnpj.empty())
    x += fmt::format(
        "<dest><CNPJ>{}</CNPJ><xNome>DESTINATARIO</xNome><enderDest><xLgr>RUA</xLgr><nro>2</nro>"
        "<xBairro>CENTRO</xBairro><cMun>4314902</cMun><xMun>CIDADE</xMun><UF>{}</UF></enderDest>"
        "<indIEDest>1</indIEDest></dest>\n",
        n.destCnpj, n.destUf);
  // Sums in cents gathered from the items, so the totals block agrees with the item lines without
  // rounding.
  std::int64_t vProd = 0, vDesc = 0, vFrete = 0, vBC = 0, vICMS = 0, vBCST = 0, vST = 0, vIPI = 0,
               vDifal = 0, vFcp = 0, total = 0;
  int number = 0;
  for (const XmlItem& i : n.items) {
    // Counted up before use, because nItem starts at 1; the same number serves as product code and
    // in the product name.
    ++number;
    // The quantity is fixed at 1, so the unit price equals vProd. Freight and discount are left
    // out when zero rather than written as 0.00.
    x += fmt::format(
        "<det nItem=\"{}\"><prod><cProd>{}</cProd><cEAN>SEM GTIN</cEAN><xProd>PRODUTO {}</xProd>"
        "<NCM>22030000</NCM><CFOP>{}</CFOP><uCom>UN</uCom><qCom>1.0000</qCom><vUnCom>{}</vUnCom>"
        "<vProd>{}</vProd><cEANTrib>SEM GTIN</cEANTrib><uTrib>UN</uTrib><qTrib>1.0000</qTrib>"
        "<vUnTrib>{}</vUnTrib>{}{}<indTot>1</indTot></prod>\n<imposto><ICMS>{}</ICMS>",
        number, number, number, i.cfop, Decimal(i.vProd), Decimal(i.vProd), Decimal(i.vProd),
        i.vFrete ? "<vFrete>" + Decimal(i.vFrete) + "</vFrete>" : "",
        i.vDesc ? "<vDesc>" + Decimal(i.vDesc) + "</vDesc>" : "", Group(i));
    // The base is the product value and the printed rate is 10%; to be consistent the caller gives
    // vIPI as a tenth of vProd.
    if (i.vIPI > 0)
      x += fmt::format(
          "<IPI><cEnq>999</cEnq><IPITrib><CST>50</CST><vBC>{}</vBC><pIPI>10.0000</pIPI>"
          "<vIPI>{}</vIPI></IPITrib></IPI>",
          Decimal(i.vProd), Decimal(i.vIPI));
    // One positive amount is enough to write the group, and the other then appears as 0.00. Both
    // bases are the full product value.
    if (i.vICMSUFDest > 0 || i.vFCPUFDest > 0)
      x += fmt::format(
          "<ICMSUFDest><vBCUFDest>{}</vBCUFDest><vBCFCPUFDest>{}</vBCFCPUFDest><pFCPUFDest>2.0000"
          "</pFCPUFDest><pICMSUFDest>17.0000</pICMSUFDest><pICMSInter>12.00</pICMSInter>"
          "<pICMSInterPart>100.0000</pICMSInterPart><vFCPUFDest>{}</vFCPUFDest><vICMSUFDest>{}"
          "</vICMSUFDest><vICMSUFRemet>0.00</vICMSUFRemet></ICMSUFDest>",
          Decimal(i.vProd), Decimal(i.vProd), Decimal(i.vFCPUFDest), Decimal(i.vICMSUFDest));
    x += "</imposto></det>\n";
    vProd += i.vProd;
    vDesc += i.vDesc;
    vFrete += i.vFrete;
    vBC += i.vBC;
    vICMS += i.vICMS;
    vBCST += i.vBCST;
    vST += i.vICMSST;
    vIPI += i.vIPI;
    vDifal += i.vICMSUFDest;
    vFcp += i.vFCPUFDest;
    total += ItemValue(i);
  }
  // The placeholders are filled by position, so the arguments must follow the order of the
  // elements: vFcp stands before vDifal here, and swapping them would exchange the two totals
  // without an error. A vNF of zero or more replaces the sum, so 0 writes "0.00" and lets a test
  // declare a total that differs from the items.
  x += fmt::format(
      "<total><ICMSTot><vBC>{}</vBC><vICMS>{}</vICMS><vICMSDeson>0.00</vICMSDeson>"
      "<vFCPUFDest>{}</vFCPUFDest><vICMSUFDest>{}</vICMSUFDest><vFCP>0.00</vFCP><vBCST>{}</vBCST>"
      "<vST>{}</vST><vFCPST>0.00</vFCPST><vFCPSTRet>0.00</vFCPSTRet><vProd>{}</vProd>"
      "<vFrete>{}</vFrete><vSeg>0.00</vSeg><vDesc>{}</vDesc><vII>0.00</vII><vIPI>{}</vIPI>"
      "<vIPIDevol>0.00</vIPIDevol><vPIS>0.00</vPIS><vCOFINS>0.00</vCOFINS><vOutro>0.00</vOutro>"
      "<vNF>{}</vNF></ICMSTot></total>\n",
      Decimal(vBC), Decimal(vICMS), Decimal(vFcp), Decimal(vDifal), Decimal(vBCST), Decimal(vST),
      Decimal(vProd), Decimal(vFrete), Decimal(vDesc), Decimal(vIPI),
      Decimal(n.vNF >= 0 ? n.vNF : total));
  x += "<transp><modFrete>9</modFrete></transp></infNFe>\n";
  // SignedInfo is empty, so the signature fills its place in the structure but cannot be verified.
  x += "<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignedInfo/><SignatureValue>AA=="
       "</SignatureValue></Signature>\n</NFe>\n";
  // The protocol number is ten fixed digits plus the last five of the note number, 15 in all: note
  // 1 ends in 00001. The receipt time repeats dhEmi, and the reason text stays the same whatever
  // cStat is.
  if (n.cStat != 0)
    x += fmt::format(
        "<protNFe versao=\"4.00\"><infProt><tpAmb>{}</tpAmb><verAplic>RS1</verAplic>"
        "<chNFe>{}</chNFe><dhRecbto>{}</dhRecbto><nProt>1432400000{:05}</nProt>"
        "<digVal>AA==</digVal><cStat>{}</cStat><xMotivo>Autorizado o uso da NF-e</xMotivo>"
        "</infProt></protNFe>\n</nfeProc>\n",
        n.tpAmb, key, n.dhEmi, n.nNF % 100000, n.cStat);
  return x;
}

// The event Id is "ID", the event type 110111, the key and the sequence 01. cStat goes into the
// reply part alone, so a refused event differs from a registered one just there. The protocol
// being cancelled is fixed and equals the one NfeXml writes for note number 1.
std::string CancelEventXml(const std::string& key, const std::string& cnpj,
                           const std::string& dhEvento, int cStat) {
  return fmt::format(
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<procEventoNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.00\">\n"
      "<evento versao=\"1.00\"><infEvento Id=\"ID110111{}01\"><cOrgao>43</cOrgao><tpAmb>1</tpAmb>"
      "<CNPJ>{}</CNPJ><chNFe>{}</chNFe><dhEvento>{}</dhEvento><tpEvento>110111</tpEvento>"
      "<nSeqEvento>1</nSeqEvento><verEvento>1.00</verEvento><detEvento versao=\"1.00\">"
      "<descEvento>Cancelamento</descEvento><nProt>143240000000001</nProt>"
      "<xJust>Erro na emissao do documento</xJust></detEvento></infEvento></evento>\n"
      "<retEvento versao=\"1.00\"><infEvento><tpAmb>1</tpAmb><verAplic>RS1</verAplic>"
      "<cOrgao>43</cOrgao><cStat>{}</cStat><xMotivo>Evento registrado e vinculado a NF-e"
      "</xMotivo><chNFe>{}</chNFe><tpEvento>110111</tpEvento><nSeqEvento>1</nSeqEvento>"
      "<dhRegEvento>{}</dhRegEvento><nProt>143240000000099</nProt></infEvento></retEvento>\n"
      "</procEventoNFe>\n",
      key, cnpj, key, dhEvento, cStat, key, dhEvento);
}

// Same layout as NoteKey with the model fixed at 57. The code is 20000000 + nCT without a modulo,
// so nCT must stay below 80000000 to keep eight digits.
std::string CteKey(const XmlCte& c) {
  const std::string aamm = c.dhEmi.substr(2, 2) + c.dhEmi.substr(5, 2);
  return WithDigit(c.cUF + aamm + c.emitCnpj + "57" + Pad(std::to_string(c.serie), 3) +
                   Pad(std::to_string(c.nCT), 9) + "1" + Pad(std::to_string(20000000 + c.nCT), 8));
}

std::string CteXml(const XmlCte& c) {
  const std::string key = CteKey(c);
  // The tax amount chooses the group: at zero the freight is written as exempt, and vBC and pICMS
  // are then ignored.
  std::string icms = c.vICMS > 0
                         ? fmt::format(
                               "<ICMS00><CST>00</CST><vBC>{}</vBC><pICMS>{}</pICMS><vICMS>{}"
                               "</vICMS></ICMS00>",
                               Decimal(c.vBC), Percent(c.pICMS), Decimal(c.vICMS))
                         : std::string("<ICMS45><CST>40</CST></ICMS45>");
  // The protocol and its wrapper are written for any cStat, 0 included, unlike in NfeXml. The
  // sender's and recipient's states also serve as start and end of the route, and vTPrest is used
  // for the amount receivable too.
  return fmt::format(
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<cteProc xmlns=\"http://www.portalfiscal.inf.br/cte\" versao=\"4.00\">\n"
      "<CTe xmlns=\"http://www.portalfiscal.inf.br/cte\"><infCte Id=\"CTe{}\" versao=\"4.00\">\n"
      "<ide><cUF>{}</cUF><cCT>{}</cCT><CFOP>{}</CFOP><natOp>FRETE</natOp><mod>57</mod>"
      "<serie>{}</serie><nCT>{}</nCT><dhEmi>{}</dhEmi><tpImp>1</tpImp><tpEmis>1</tpEmis>"
      "<cDV>{}</cDV><tpAmb>1</tpAmb><tpCTe>0</tpCTe><procEmi>0</procEmi><verProc>1</verProc>"
      "<cMunEnv>4314902</cMunEnv><xMunEnv>PORTO ALEGRE</xMunEnv><UFEnv>RS</UFEnv><modal>01</modal>"
      "<tpServ>0</tpServ><UFIni>{}</UFIni><UFFim>{}</UFFim><retira>1</retira>"
      "<indIEToma>1</indIEToma><toma3><toma>0</toma></toma3></ide>\n"
      "<emit><CNPJ>{}</CNPJ><IE>0960000001</IE><xNome>TRANSPORTADORA</xNome><enderEmit>"
      "<xLgr>RUA</xLgr><nro>3</nro><xBairro>CENTRO</xBairro><cMun>4314902</cMun>"
      "<xMun>PORTO ALEGRE</xMun><UF>{}</UF></enderEmit><CRT>3</CRT></emit>\n"
      "<rem><CNPJ>{}</CNPJ><xNome>REMETENTE</xNome><enderReme><xLgr>RUA</xLgr><nro>1</nro>"
      "<xBairro>CENTRO</xBairro><cMun>4314902</cMun><xMun>CIDADE</xMun><UF>{}</UF></enderReme>"
      "</rem>\n<dest><CNPJ>{}</CNPJ><xNome>DESTINATARIO</xNome><enderDest><xLgr>RUA</xLgr>"
      "<nro>2</nro><xBairro>CENTRO</xBairro><cMun>4205407</cMun><xMun>CIDADE</xMun><UF>{}</UF>"
      "</enderDest></dest>\n<vPrest><vTPrest>{}</vTPrest><vRec>{}</vRec></vPrest>\n"
      "<imp><ICMS>{}</ICMS></imp>\n</infCte></CTe>\n"
      "<protCTe versao=\"4.00\"><infProt><tpAmb>1</tpAmb><verAplic>RS1</verAplic><chCTe>{}</chCTe>"
      "<dhRecbto>{}</dhRecbto><nProt>143240000000777</nProt><digVal>AA==</digVal>"
      "<cStat>{}</cStat><xMotivo>Autorizado o uso do CT-e</xMotivo></infProt></protCTe>\n"
      "</cteProc>\n",
      key, c.cUF, key.substr(35, 8), c.cfop, c.serie, c.nCT, c.dhEmi, key.back(), c.remUf, c.destUf,
      c.emitCnpj, c.emitUf, c.remCnpj, c.remUf, c.destCnpj, c.destUf, Decimal(c.vTPrest),
      Decimal(c.vTPrest), icms, key, c.dhEmi, c.cStat);
}

// Here the date has no dashes, so "20240115" gives "2401" in a single cut. The parts are
// 2+4+14+2+9+6+6 = 43 digits; the code for receipt 1 is 300001.
std::string CfeKey(const XmlCfe& c) {
  return WithDigit(c.cUF + c.dEmi.substr(2, 4) + c.emitCnpj + "59" + Pad(c.nserieSAT, 9) +
                   Pad(std::to_string(c.nCFe), 6) +
                   Pad(std::to_string(300000 + c.nCFe % 100000), 6));
}

std::string CfeXml(const XmlCfe& c) {
  const std::string key = CfeKey(c);
  // The code starts at offset 37 and has six digits, unlike the 35 and eight of the other
  // documents, because the serial number takes nine digits and the receipt number six.
  std::string x = fmt::format(
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<CFe><infCFe Id=\"CFe{}\" versao=\"0.08\" "
      "versaoDadosEnt=\"0.08\" versaoSB=\"010000\">\n<ide><cUF>{}</cUF><cNF>{}</cNF><mod>59</mod>"
      "<nserieSAT>{}</nserieSAT><nCFe>{:06}</nCFe><dEmi>{}</dEmi><hEmi>101500</hEmi>"
      "<cDV>{}</cDV><tpAmb>{}</tpAmb><CNPJ>16716114000172</CNPJ><signAC>AA==</signAC>"
      "<assinaturaQRCODE>AA==</assinaturaQRCODE><numeroCaixa>001</numeroCaixa></ide>\n"
      "<emit><CNPJ>{}</CNPJ><xNome>LOJA SP</xNome><enderEmit><xLgr>RUA</xLgr><nro>1</nro>"
      "<xBairro>CENTRO</xBairro><xMun>SAO PAULO</xMun><CEP>01001000</CEP></enderEmit>"
      "<IE>111111111111</IE><cRegTrib>3</cRegTrib><indRatISSQN>N</indRatISSQN></emit>\n<dest/>\n",
      key, c.cUF, key.substr(37, 6), c.nserieSAT, c.nCFe, c.dEmi, key.back(), c.tpAmb, c.emitCnpj);
  std::int64_t total = 0, vICMS = 0, vProd = 0, vDesc = 0;
  int number = 0;
  for (const XmlItem& i : c.items) {
    ++number;
    // Freight, ST and IPI of the item play no part in a CF-e; its value is price less discount.
    const std::int64_t vItem = i.vProd - i.vDesc;
    // Any group other than ICMS00 is written as ICMS40 with the item's own CST and no amount. Its
    // vICMS is still added to the total below, so such items should leave it at zero.
    const std::string group =
        i.group == "ICMS00"
            ? fmt::format(
                  "<ICMS00><Orig>0</Orig><CST>{}</CST><pICMS>{}</pICMS><vICMS>{}</vICMS>"
                  "</ICMS00>",
                  i.cst, Percent(i.pICMS), Decimal(i.vICMS))
            : fmt::format("<ICMS40><Orig>0</Orig><CST>{}</CST></ICMS40>", i.cst);
    x += fmt::format(
        "<det nItem=\"{}\"><prod><cProd>{}</cProd><xProd>ITEM</xProd><NCM>22030000</NCM>"
        "<CFOP>{}</CFOP><uCom>UN</uCom><qCom>1.0000</qCom><vUnCom>{}</vUnCom><vProd>{}</vProd>"
        "<indRegra>A</indRegra>{}<vItem>{}</vItem></prod><imposto><ICMS>{}</ICMS></imposto></"
        "det>\n",
        number, number, i.cfop, Decimal(i.vProd), Decimal(i.vProd),
        i.vDesc ? "<vDesc>" + Decimal(i.vDesc) + "</vDesc>" : "", Decimal(vItem), group);
    total += vItem;
    vICMS += i.vICMS;
    vProd += i.vProd;
    vDesc += i.vDesc;
  }
  // The same total is written as the receipt's value and as a single payment, so the payment
  // covers it exactly.
  x += fmt::format(
      "<total><ICMSTot><vICMS>{}</vICMS><vProd>{}</vProd><vDesc>{}</vDesc><vPIS>0.00</vPIS>"
      "<vCOFINS>0.00</vCOFINS><vPISST>0.00</vPISST><vCOFINSST>0.00</vCOFINSST><vOutro>0.00"
      "</vOutro></ICMSTot><vCFe>{}</vCFe></total>\n<pgto><MP><cMP>01</cMP><vMP>{}</vMP></MP>"
      "</pgto>\n</infCFe></CFe>\n",
      Decimal(vICMS), Decimal(vProd), Decimal(vDesc), Decimal(total), Decimal(total));
  return x;
}

// The state, model and zero total are fixed; the date is repeated at both levels of the document.
std::string CfeCancelXml(const std::string& key, const std::string& cnpj, const std::string& dEmi) {
  return fmt::format(
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<CFeCanc><infCFe Id=\"CFe{}\" chCanc=\"CFe{}\" "
      "versao=\"0.08\"><dEmi>{}</dEmi><ide><cUF>35</cUF><mod>59</mod><dEmi>{}</dEmi>"
      "<tpAmb>1</tpAmb></ide><emit><CNPJ>{}</CNPJ></emit><dest/><total><vCFe>0.00</vCFe></total>"
      "</infCFe></CFeCanc>\n",
      key, key, dEmi, dEmi, cnpj);
}

// Writes a fresh archive, replacing a file already at the path. With no members libzip leaves no
// file behind. Failures are raised as std::runtime_error after the handle is released.
void WriteZip(const std::string& path,
              const std::vector<std::pair<std::string, std::string>>& members) {
  int code = 0;
  zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
  if (z == nullptr) throw std::runtime_error("zip_open " + path);
  for (const auto& [name, bytes] : members) {
    // The 0 tells libzip not to free the buffer, and it does not copy it either: the bytes are
    // read at zip_close, so `members` must stay unchanged until then.
    zip_source_t* src = zip_source_buffer(z, bytes.data(), bytes.size(), 0);
    // A repeated name replaces the earlier entry. After a successful add the archive owns the
    // source, so it is freed by hand only when the add fails.
    if (src == nullptr || zip_file_add(z, name.c_str(), src, ZIP_FL_OVERWRITE) < 0) {
      if (src != nullptr) zip_source_free(src);
      zip_discard(z);
      throw std::runtime_error("zip_file_add " + name);
    }
  }
  // A failed close leaves the handle open, so it must still be discarded.
  if (zip_close(z) != 0) {
    zip_discard(z);
    throw std::runtime_error("zip_close " + path);
  }
}

}  // namespace livro_test
