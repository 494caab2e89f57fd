// NF-e and NFC-e 4.00 (and the 3.10 and 2.00 dates): identification, parties, items with their
// ICMS group, the total and the protocol.
#include <fmt/format.h>

#include "host/dfe/access_key.h"
#include "host/dfe/dfe_reader.h"

namespace livro::dfe {

namespace {

constexpr int kPercentPlaces = 4;
constexpr std::size_t kMaxItems = 990;  // nItem runs from 1 to 990

// Digits of the issue date for the key's AAMM: "2024-01-15..." → "2401".
std::string YearMonth(const std::string& isoDate) {
  // Too short a date gives an empty text instead of making substr throw.
  if (isoDate.size() < 7) return {};
  return isoDate.substr(2, 2) + isoDate.substr(5, 2);
}

// The item's ICMS group: the first element under imposto/ICMS.
pugi::xml_node IcmsGroup(pugi::xml_node imposto) {
  // The name of the group element changes with the tax situation, so it is found by position; text
  // and comment nodes before it are skipped.
  const pugi::xml_node icms = Child(imposto, "ICMS");
  for (pugi::xml_node g = icms.first_child(); g; g = g.next_sibling())
    if (g.type() == pugi::node_element) return g;
  return {};
}

// Reads one det into an Item with amounts in cents. `hasIcms` tells the caller whether there was
// an ICMS group; without one the tax fields of the group stay at their defaults and ReadNfe drops
// the item.
Item ReadItem(const XmlSource& source, pugi::xml_node det, bool& hasIcms) {
  Item item;
  const FieldReader d(source, det);
  item.Line = source.LineOf(det);
  item.Number = SmallCode(det.attribute("nItem").value());
  const FieldReader prod(source, Child(det, "prod"));
  if (!prod.Node()) source.Fail(det, "falta o elemento prod");
  item.Cfop = prod.Required("CFOP");
  // A missing indTot counts as being in the total; only an explicit "0" takes the item out.
  item.InTotal = prod.Optional("indTot") != "0";
  const std::int64_t mercadoria = prod.Cents("vProd") + prod.Cents("vFrete") + prod.Cents("vSeg") +
                                  prod.Cents("vOutro") - prod.Cents("vDesc");
  const pugi::xml_node imposto = Child(det, "imposto");
  const pugi::xml_node group = IcmsGroup(imposto);
  hasIcms = static_cast<bool>(group);
  std::int64_t deson = 0;
  if (group) {
    const FieldReader g(source, group);
    const std::string orig = g.Optional("orig");
    const std::string cst = g.Optional("CST");
    const std::string csosn = g.Optional("CSOSN");
    if (cst.empty() && csosn.empty()) g.Fail("CST", "o grupo de ICMS não tem CST nem CSOSN");
    // A CST gets the origin digit in front, "0" when none is stated, so "60" becomes "060". A
    // CSOSN such as "102" has three digits already and is kept without its origin.
    item.Cst = cst.empty() ? csosn : (orig.empty() ? "0" : orig) + cst;
    item.Base = g.Cents("vBC");
    item.Icms = g.Cents("vICMS");
    item.Aliquota = g.Scaled("pICMS", kPercentPlaces);
    item.BaseSt = g.Cents("vBCST");
    item.IcmsSt = g.Cents("vICMSST") + g.Cents("vFCPST");
    // The relieved ICMS lowers the item's value only if the document says that it is deducted;
    // otherwise `deson` stays 0.
    if (g.Optional("indDeduzDeson") == "1") deson = g.Cents("vICMSDeson");
  }
  const FieldReader tax(source, imposto);
  item.Ipi = tax.Cents("IPI/IPITrib/vIPI");
  const std::int64_t ii = tax.Cents("II/vII");
  const std::int64_t ipiDevol = d.Cents("impostoDevol/IPI/vIPIDevol");
  item.Difal = tax.Cents("ICMSUFDest/vICMSUFDest");
  item.Fcp = tax.Cents("ICMSUFDest/vFCPUFDest");
  // With goods of 1000.00, freight 50.00 and discount 30.00, mercadoria is 1020.00; adding 40.00
  // of ICMS-ST and 100.00 of IPI gives a Contabil of 1160.00.
  item.Contabil = mercadoria + item.IcmsSt + item.Ipi + ii + ipiDevol - deson;
  const std::int64_t semTributos = item.Contabil - item.IcmsSt - item.Ipi;
  // What the value without ST and IPI exceeds the base by: 1020.00 against a base of 700.00 gives
  // 320.00. A base above that value gives 0, never a negative reduction.
  item.ReducaoBase = semTributos > item.Base ? semTributos - item.Base : 0;
  return item;
}

// A cancellation event appended inside the nfeProc (seen in files kept by some systems).
bool HasAppendedCancellation(pugi::xml_node proc, const std::string& key) {
  for (pugi::xml_node n = proc.first_child(); n; n = n.next_sibling()) {
    const std::string_view name = LocalName(n);
    pugi::xml_node inf;
    // The result of the event is found either directly under the proc or one level down in its own
    // procEventoNFe. Other children leave `inf` null and are skipped.
    if (name == "retEvento") inf = Child(n, "infEvento");
    if (name == "procEventoNFe") inf = Path(n, "retEvento/infEvento");
    if (!inf) continue;
    const std::string type = TextAt(inf, "tpEvento");
    const std::string cStat = TextAt(inf, "cStat");
    // Type, status and key must all agree; an event for another key does not end the search.
    if ((type == "110111" || type == "110112") && (cStat == "135" || cStat == "155") &&
        TextAt(inf, "chNFe") == key)
      return true;
  }
  return false;
}

}  // namespace

ReadOutcome ReadNfe(const XmlSource& source, pugi::xml_node nfe, pugi::xml_node protocol,
                    pugi::xml_node proc) {
  if (!nfe) source.Fail(source.Root(), "falta o elemento NFe");
  const pugi::xml_node inf = Child(nfe, "infNFe");
  if (!inf) source.Fail(nfe, "falta o elemento infNFe");
  ReadOutcome out;
  out.What = ReadOutcome::Kind::Document;
  Document& doc = out.document;
  const FieldReader f(source, inf);
  const std::string id = inf.attribute("Id").value();
  if (id.rfind("NFe", 0) != 0)
    source.Fail(inf, fmt::format("o atributo Id \"{}\" não começa por NFe", id));
  doc.Key = id.substr(3);

  const std::string mod = f.Required("ide/mod");
  if (mod == "55")
    doc.Modelo = Model::NFe;
  else if (mod == "65")
    doc.Modelo = Model::NFCe;
  else
    f.Fail("ide/mod", fmt::format("modelo \"{}\" não é NF-e (55) nem NFC-e (65)", mod));
  doc.Serie = static_cast<int>(f.Integer("ide/serie"));
  doc.Numero = f.Integer("ide/nNF");
  // Layouts that state dhEmi are read from it, the others from dEmi. The same choice serves the
  // text for the key's AAMM and the date itself, so both come from one element.
  const bool hasDh = !f.Optional("ide/dhEmi").empty();
  const std::string emissao = f.Required(hasDh ? "ide/dhEmi" : "ide/dEmi");
  doc.Emissao = f.IsoDate(hasDh ? "ide/dhEmi" : "ide/dEmi", true);
  doc.SaidaEntrada = f.Optional("ide/dhSaiEnt").empty() ? f.IsoDate("ide/dSaiEnt", false)
                                                        : f.IsoDate("ide/dhSaiEnt", false);
  const std::string tpNF = f.Required("ide/tpNF");
  if (tpNF != "0" && tpNF != "1")
    f.Fail("ide/tpNF", fmt::format("tpNF \"{}\" não é 0 nem 1", tpNF));
  doc.Saida = tpNF == "1";
  // Either the document or its protocol naming environment 2 is enough.
  doc.Homologacao = f.Optional("ide/tpAmb") == "2" || TextAt(protocol, "tpAmb") == "2";

  const std::string cnpj = f.Optional("emit/CNPJ");
  const std::string cpf = f.Optional("emit/CPF");
  if (cnpj.empty() && cpf.empty()) f.Fail("emit/CNPJ", "o emitente não tem CNPJ nem CPF");
  doc.Emitente.Doc = cnpj.empty() ? cpf : cnpj;
  doc.Emitente.Uf = f.Required("emit/enderEmit/UF");
  doc.Crt = SmallCode(f.Optional("emit/CRT"));
  doc.Destinatario.Doc = f.Optional("dest/CNPJ");
  if (doc.Destinatario.Doc.empty()) doc.Destinatario.Doc = f.Optional("dest/CPF");
  doc.Destinatario.Uf = f.Optional("dest/enderDest/UF");
  // A foreign buyer may have no UF. Without "EX" here, OtherPartyUf would take the empty state for
  // an unnamed consumer and book the issuer's own state.
  if (doc.Destinatario.Uf.empty() && !f.Optional("dest/idEstrangeiro").empty())
    doc.Destinatario.Uf = "EX";

  // The fields are brought to the widths they have inside the key: series 1 becomes "001", number
  // 1234 becomes "000001234". The check runs before any item is read, so a key that disagrees
  // stops the document early.
  KeyFields k;
  k.Uf = PadDigits(f.Required("ide/cUF"), 2);
  k.AnoMes = YearMonth(emissao);
  // The key has 14 places for the issuer and a CPF has 11 digits, hence the three zeros.
  k.Emitente = cnpj.empty() ? "000" + cpf : cnpj;
  k.Modelo = mod;
  k.Serie = PadDigits(std::to_string(doc.Serie), 3);
  k.Numero = PadDigits(std::to_string(doc.Numero), 9);
  k.TipoEmissao = f.Optional("ide/tpEmis");
  // A missing cNF stays empty instead of being padded to eight zeros, which would look like a
  // stated code.
  k.Codigo = f.Optional("ide/cNF").empty() ? "" : PadDigits(f.Optional("ide/cNF"), 8);
  k.Digito = f.Optional("ide/cDV");
  CheckKey(source, inf, AccessKeyProblem(doc.Key, k, false));

  std::int64_t items = 0;
  for (pugi::xml_node det = inf.first_child(); det; det = det.next_sibling()) {
    if (LocalName(det) != "det") continue;
    bool hasIcms = false;
    Item item = ReadItem(source, det, hasIcms);
    if (!hasIcms) continue;  // a service item (ISSQN): counted in vServ, not in the book
    // Only the items kept are counted, so service items do not use up the limit.
    if (doc.Itens.size() == kMaxItems) source.Fail(det, "o documento tem mais de 990 itens");
    // An item outside the total is still kept and makes rows in the book; it is only left out of
    // this sum.
    if (item.InTotal) items += item.Contabil;
    doc.Itens.push_back(std::move(item));
  }
  if (doc.Itens.empty()) source.Fail(inf, "o documento não tem itens com ICMS (det)");
  doc.Total = f.Cents("total/ICMSTot/vNF");
  // Tells a vNF that is missing from one that states zero.
  if (TextAt(inf, "total/ICMSTot/vNF").empty())
    f.Fail("total/ICMSTot/vNF", "elemento obrigatório ausente ou vazio");
  // Service items were skipped above, so their value is added back from vServ to make the sum
  // comparable with vNF: 800.00 of goods and 200.00 of services give 1000.00.
  doc.ItensTotal = items + f.Cents("total/ISSQNtot/vServ");

  // Without a protocol the document is still returned, marked Missing, and the protocol number and
  // status keep their defaults.
  if (!protocol) {
    doc.Situacao = Authorisation::Missing;
    return out;
  }
  const FieldReader p(source, protocol);
  // A protocol that states no key is accepted; one that states another key is refused, as its
  // status would belong to a different document.
  if (const std::string chave = p.Optional("chNFe"); !chave.empty() && chave != doc.Key)
    CheckKey(source, protocol,
             fmt::format("o protocolo é da chave {}, o documento da chave {}", chave, doc.Key));
  doc.CStat = SmallCode(p.Optional("cStat"));
  doc.Situacao = AuthorisationOf(doc.CStat);
  doc.Protocolo = p.Optional("nProt");
  // Only an authorised document can turn into a cancelled one here; any other status from the
  // protocol stands.
  if (doc.Situacao == Authorisation::Authorised && proc && HasAppendedCancellation(proc, doc.Key))
    doc.Situacao = Authorisation::Cancelled;
  return out;
}

}  // namespace livro::dfe
