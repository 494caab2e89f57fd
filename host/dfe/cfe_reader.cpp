// CF-e SAT 0.07 / 0.08 (model 59) and its cancellation (CFeCanc): no protocol, the date in
// dEmi (AAAAMMDD), items valued by vItem and taxed on it.
#include <fmt/format.h>

#include "host/dfe/access_key.h"
#include "host/dfe/dfe_reader.h"

namespace livro::dfe {

namespace {

constexpr int kPercentPlaces = 4;
constexpr std::size_t kMaxItems = 500;  // nItem runs from 1 to 500

// Rebuilds the text with dashes, 20240131 becoming 2024-01-31, and leaves the calendar check to
// TryISOToDate. The length is tested first because substr throws when it starts past the end.
TDateTime CompactDate(const FieldReader& f, const char* path) {
  const std::string text = f.Required(path);
  TDateTime date = 0;
  if (text.size() != 8 ||
      !TryISOToDate(text.substr(0, 4) + "-" + text.substr(4, 2) + "-" + text.substr(6, 2), date))
    f.Fail(path, fmt::format("\"{}\" não é uma data AAAAMMDD", text));
  return date;
}

// Skips text and comment nodes; the result is a null node when there is no element. ReadCfe uses
// it to take the ICMS group whatever its element name is.
pugi::xml_node FirstElement(pugi::xml_node node) {
  for (pugi::xml_node g = node.first_child(); g; g = g.next_sibling())
    if (g.type() == pugi::node_element) return g;
  return {};
}

}  // namespace

ReadOutcome ReadCfe(const XmlSource& source, pugi::xml_node cfe) {
  const pugi::xml_node inf = Child(cfe, "infCFe");
  if (!inf) source.Fail(cfe, "falta o elemento infCFe");
  ReadOutcome out;
  out.What = ReadOutcome::Kind::Document;
  Document& doc = out.document;
  doc.Modelo = Model::CFe;
  const FieldReader f(source, inf);
  const std::string id = inf.attribute("Id").value();
  if (id.rfind("CFe", 0) != 0)
    source.Fail(inf, fmt::format("o atributo Id \"{}\" não começa por CFe", id));
  // Only the prefix is checked here; the length and digits of the rest are left to
  // AccessKeyProblem below.
  doc.Key = id.substr(3);
  const std::string mod = f.Required("ide/mod");
  if (mod != "59") f.Fail("ide/mod", fmt::format("modelo \"{}\" não é CF-e (59)", mod));
  const std::string serie = f.Required("ide/nserieSAT");
  // The SAT serial number is not kept as the document's series; it serves only to check the key.
  doc.Serie = 0;
  doc.Numero = f.Integer("ide/nCFe");
  doc.Emissao = CompactDate(f, "ide/dEmi");
  doc.Saida = true;
  doc.Homologacao = f.Optional("ide/tpAmb") == "2";
  doc.Situacao = Authorisation::Authorised;
  doc.Emitente.Doc = f.Required("emit/CNPJ");
  const std::string cUF = f.Required("ide/cUF");
  doc.Emitente.Uf = UfOfCode(cUF);
  doc.Destinatario.Doc = f.Optional("dest/CNPJ");
  if (doc.Destinatario.Doc.empty()) doc.Destinatario.Doc = f.Optional("dest/CPF");
  // The buyer's state is taken from the issuer, and only when a CNPJ or CPF identifies the buyer.
  if (!doc.Destinatario.Doc.empty()) doc.Destinatario.Uf = doc.Emitente.Uf;
  doc.Crt = SmallCode(f.Optional("emit/cRegTrib"));

  const std::string dEmi = f.Required("ide/dEmi");
  KeyFields k;
  k.Uf = PadDigits(cUF, 2);
  // Takes AAMM out of AAAAMMDD: 20240131 gives 2401. CompactDate has already tested this text for
  // eight characters.
  k.AnoMes = dEmi.substr(2, 4);
  k.Emitente = doc.Emitente.Doc;
  k.Modelo = mod;
  k.Serie = PadDigits(serie, 9);
  k.Numero = PadDigits(std::to_string(doc.Numero), 6);
  // An absent code must stay empty so that it is not compared; padding it would give 000000 and a
  // false mismatch.
  k.Codigo = f.Optional("ide/cNF").empty() ? "" : PadDigits(f.Optional("ide/cNF"), 6);
  k.Digito = f.Optional("ide/cDV");
  CheckKey(source, inf, AccessKeyProblem(doc.Key, k, true));

  for (pugi::xml_node det = inf.first_child(); det; det = det.next_sibling()) {
    if (LocalName(det) != "det") continue;
    // Tested before the item is added, so the 500th passes and the 501st is refused.
    if (doc.Itens.size() == kMaxItems) source.Fail(det, "o cupom tem mais de 500 itens");
    Item item;
    item.Line = source.LineOf(det);
    item.Number = SmallCode(det.attribute("nItem").value());
    const FieldReader prod(source, Child(det, "prod"));
    if (!prod.Node()) source.Fail(det, "falta o elemento prod");
    item.Cfop = prod.Required("CFOP");
    item.Contabil = prod.Cents("vItem");
    // Tests the text, not the amount, so a vItem written as 0.00 stands. Otherwise the value is
    // built from its parts: 10.00 less 1.00 discount, plus 0.50 other, less 0.20 and plus 0.30
    // apportioned, gives 960 cents.
    if (prod.Optional("vItem").empty())
      item.Contabil = prod.Cents("vProd") - prod.Cents("vDesc") + prod.Cents("vOutro") -
                      prod.Cents("vRatDesc") + prod.Cents("vRatAcr");
    const pugi::xml_node group = FirstElement(Path(det, "imposto/ICMS"));
    if (!group) source.Fail(det, "o item não tem grupo de ICMS");
    const FieldReader g(source, group);
    const std::string cst = g.Optional("CST");
    const std::string orig = g.Optional("Orig").empty() ? g.Optional("orig") : g.Optional("Orig");
    // Origin and CST are joined, so origin 1 with CST 60 gives 160, and a missing origin counts as
    // 0. A CSOSN is kept without the origin.
    item.Cst = cst.empty() ? g.Optional("CSOSN") : (orig.empty() ? "0" : orig) + cst;
    if (item.Cst.empty()) g.Fail("CST", "o grupo de ICMS não tem CST nem CSOSN");
    item.Icms = g.Cents("vICMS");
    item.Aliquota = g.Scaled("pICMS", kPercentPlaces);
    if (item.Icms > 0) item.Base = item.Contabil;  // the layout has no vBC: the base is vItem
    doc.ItensTotal += item.Contabil;
    doc.Itens.push_back(std::move(item));
  }
  if (doc.Itens.empty()) source.Fail(inf, "o cupom não tem itens (det)");
  // Tested on the text so that a total of 0.00 passes while an absent or empty one is refused.
  if (TextAt(inf, "total/vCFe").empty())
    f.Fail("total/vCFe", "elemento obrigatório ausente ou vazio");
  doc.Total = f.Cents("total/vCFe");
  return out;
}

ReadOutcome ReadCfeCancellation(const XmlSource& source, pugi::xml_node cancel) {
  const pugi::xml_node inf = Child(cancel, "infCFe");
  if (!inf) source.Fail(cancel, "falta o elemento infCFe");
  const std::string chCanc = inf.attribute("chCanc").value();
  // 47 is the three letters of the prefix plus the 44 digits of the key.
  if (chCanc.rfind("CFe", 0) != 0 || chCanc.size() != 47)
    source.Fail(inf, fmt::format("o atributo chCanc \"{}\" não é CFe seguido da chave", chCanc));
  ReadOutcome out;
  const FieldReader f(source, inf);
  // Decided before the key is checked, so a test-environment cancellation is skipped with a note
  // even when its key is bad.
  if (f.Optional("ide/tpAmb") == "2") {
    out.What = ReadOutcome::Kind::Ignored;
    out.note = fmt::format("cancelamento do CF-e {} do ambiente de homologação: não importado",
                           chCanc.substr(3));
    return out;
  }
  out.What = ReadOutcome::Kind::Cancellation;
  out.cancellation.Key = chCanc.substr(3);
  // With no fields given, only the length, the digits and the check digit are tested.
  const std::string problem = AccessKeyProblem(out.cancellation.Key, {}, true);
  CheckKey(source, inf, problem);
  // The date is optional here, but one that is present must be valid.
  if (!f.Optional("ide/dEmi").empty()) out.cancellation.Data = CompactDate(f, "ide/dEmi");
  return out;
}

}  // namespace livro::dfe
