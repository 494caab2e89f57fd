// CT-e 3.00 / 4.00 (model 57): one CFOP and one ICMS group per document, the taker of the
// service, the value of the service and the protocol.
#include <fmt/format.h>

#include "host/dfe/access_key.h"
#include "host/dfe/dfe_reader.h"

namespace livro::dfe {

namespace {

// The scale of pICMS: a text of "12.00" percent is kept as 120000.
constexpr int kPercentPlaces = 4;

// "2024-03-15T08:00:00-03:00" gives "2403", the year and month as the access key writes them. The
// length test keeps both substr calls in range; a shorter text gives an empty string.
std::string YearMonth(const std::string& isoDate) {
  if (isoDate.size() < 7) return {};
  return isoDate.substr(2, 2) + isoDate.substr(5, 2);
}

// The CPF is read only when there is no CNPJ. With neither, Doc stays empty, and an empty Doc
// matches no establishment in the importer.
Party PartyOf(pugi::xml_node party, const char* address) {
  Party p;
  p.Doc = TextAt(party, "CNPJ");
  if (p.Doc.empty()) p.Doc = TextAt(party, "CPF");
  p.Uf = TextAt(party, std::string(address) + "/UF");
  return p;
}

// The taker: toma3 (or the 2.00 toma03) names one of the parties, toma4 is another.
Party Taker(const FieldReader& f, pugi::xml_node inf) {
  const pugi::xml_node ide = Child(inf, "ide");
  pugi::xml_node toma3 = Child(ide, "toma3");
  if (!toma3) toma3 = Child(ide, "toma03");
  if (toma3) {
    const std::string who = TextAt(toma3, "toma");
    if (who == "0") return PartyOf(Child(inf, "rem"), "enderReme");
    if (who == "1") return PartyOf(Child(inf, "exped"), "enderExped");
    if (who == "2") return PartyOf(Child(inf, "receb"), "enderReceb");
    if (who == "3") return PartyOf(Child(inf, "dest"), "enderDest");
    f.Fail("ide/toma3/toma", fmt::format("tomador \"{}\" não é 0, 1, 2 nem 3", who));
  }
  const pugi::xml_node toma4 = Child(ide, "toma4");
  if (toma4) return PartyOf(toma4, "enderToma");
  // The function has no value to return past this point, so it relies on Fail not returning.
  f.Fail("ide/toma3", "o CT-e não informa o tomador (toma3 ou toma4)");
}

}  // namespace

ReadOutcome ReadCte(const XmlSource& source, pugi::xml_node cte, pugi::xml_node protocol) {
  // An empty node has no place in the file to point to, so the failure is reported at the root.
  if (!cte) source.Fail(source.Root(), "falta o elemento CTe");
  const pugi::xml_node inf = Child(cte, "infCte");
  if (!inf) source.Fail(cte, "falta o elemento infCte");
  ReadOutcome out;
  out.What = ReadOutcome::Kind::Document;
  Document& doc = out.document;
  doc.Modelo = Model::CTe;
  const FieldReader f(source, inf);
  const std::string id = inf.attribute("Id").value();
  if (id.rfind("CTe", 0) != 0)
    source.Fail(inf, fmt::format("o atributo Id \"{}\" não começa por CTe", id));
  doc.Key = id.substr(3);
  const std::string mod = f.Required("ide/mod");
  if (mod != "57") f.Fail("ide/mod", fmt::format("modelo \"{}\" não é CT-e (57)", mod));
  doc.Serie = static_cast<int>(f.Integer("ide/serie"));
  doc.Numero = f.Integer("ide/nCT");
  // The text is kept beside the parsed date because the key comparison below takes its year and
  // month from it.
  const std::string emissao = f.Required("ide/dhEmi");
  doc.Emissao = f.IsoDate("ide/dhEmi", true);
  doc.Saida = true;
  doc.Homologacao = f.Optional("ide/tpAmb") == "2" || TextAt(protocol, "tpAmb") == "2";
  doc.Emitente.Doc = f.Optional("emit/CNPJ");
  if (doc.Emitente.Doc.empty()) doc.Emitente.Doc = f.Optional("emit/CPF");
  if (doc.Emitente.Doc.empty()) f.Fail("emit/CNPJ", "o emitente não tem CNPJ nem CPF");
  doc.Emitente.Uf = f.Required("emit/enderEmit/UF");
  doc.Tomador = Taker(f, inf);
  // The taker also stands as the recipient, so code that reads either field finds the same party.
  doc.Destinatario = doc.Tomador;

  // The key is rebuilt from the document's own fields to be compared with the one in Id. The parts
  // add up to 44 digits: 2 + 4 + 14 + 2 + 3 + 9 + 1 + 8 + 1.
  KeyFields k;
  k.Uf = PadDigits(f.Required("ide/cUF"), 2);
  k.AnoMes = YearMonth(emissao);
  // The key has 14 places for the issuer, so an 11-digit CPF gets three zeros in front.
  k.Emitente = doc.Emitente.Doc.size() == 11 ? "000" + doc.Emitente.Doc : doc.Emitente.Doc;
  k.Modelo = mod;
  k.Serie = PadDigits(std::to_string(doc.Serie), 3);
  k.Numero = PadDigits(std::to_string(doc.Numero), 9);
  k.TipoEmissao = f.Optional("ide/tpEmis");
  // A missing cCT stays empty instead of being padded into a code the file does not give.
  k.Codigo = f.Optional("ide/cCT").empty() ? "" : PadDigits(f.Optional("ide/cCT"), 8);
  k.Digito = f.Optional("ide/cDV");
  CheckKey(source, inf, AccessKeyProblem(doc.Key, k, false));

  Item item;
  item.Number = 1;
  item.Line = source.LineOf(Child(inf, "imp"));
  item.Cfop = f.Required("ide/CFOP");
  item.Contabil = f.Cents("vPrest/vTPrest");
  const pugi::xml_node icms = Path(inf, "imp/ICMS");
  pugi::xml_node group;
  // Children that are not elements, such as comments, are passed over; the first element is the
  // document's single ICMS group.
  for (pugi::xml_node g = icms.first_child(); g; g = g.next_sibling())
    if (g.type() == pugi::node_element) {
      group = g;
      break;
    }
  if (!group) f.Fail("imp/ICMS", "falta o grupo de ICMS do CT-e");
  const FieldReader g(source, group);
  const std::string_view name = LocalName(group);
  const std::string cst = g.Optional("CST");
  // The origin digit is fixed at 0, so CST "20" becomes "020"; a group without a CST becomes
  // "090".
  item.Cst = "0" + (cst.empty() ? std::string("90") : cst);
  // For any other group the base, the tax and the rate keep their zeros.
  if (name == "ICMS00" || name == "ICMS20" || name == "ICMS90") {
    item.Base = g.Cents("vBC");
    item.Icms = g.Cents("vICMS");
    item.Aliquota = g.Scaled("pICMS", kPercentPlaces);
  }
  // With a service of 1000.00 and a base of 800.00 this is 100000 - 80000 = 20000 cents. A base
  // above the value gives 0, never a negative figure.
  item.ReducaoBase = item.Contabil > item.Base ? item.Contabil - item.Base : 0;
  item.Difal = f.Cents("imp/ICMSUFFim/vICMSUFFim");
  item.Fcp = f.Cents("imp/ICMSUFFim/vFCPUFFim");
  doc.Itens.push_back(std::move(item));
  // The item has been moved into the vector, so its value is read from there. With a single item
  // both totals are equal, and the importer's comparison of the two passes.
  doc.Total = doc.Itens.front().Contabil;
  doc.ItensTotal = doc.Total;

  // The document is still returned in full; ImportDocument is what turns a Missing one away, with
  // a warning that names it.
  if (!protocol) {
    doc.Situacao = Authorisation::Missing;
    return out;
  }
  const FieldReader p(source, protocol);
  // A protocol that carries no key is accepted; one that carries another document's key stops the
  // reading.
  if (const std::string chave = p.Optional("chCTe"); !chave.empty() && chave != doc.Key)
    CheckKey(source, protocol,
             fmt::format("o protocolo é da chave {}, o documento da chave {}", chave, doc.Key));
  doc.CStat = SmallCode(p.Optional("cStat"));
  doc.Situacao = AuthorisationOf(doc.CStat);
  doc.Protocolo = p.Optional("nProt");
  return out;
}

}  // namespace livro::dfe
