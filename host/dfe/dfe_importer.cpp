// The run of an XML import, document by document.
#include "host/dfe/dfe_importer.h"

#include <fmt/format.h>

#include "host/dfe/dfe_decimal.h"

namespace livro::dfe {

namespace {

// The lines hold at most kMaxShown texts while total counts them all: 20 lines of 23 errors end
// with "... e mais 3 erros".
std::vector<std::string> WithRest(std::vector<std::string> lines, std::size_t total,
                                  const char* noun) {
  if (total > lines.size())
    lines.push_back(fmt::format("... e mais {} {}", total - lines.size(), noun));
  return lines;
}

std::string MonthText(TDateTime d) {
  return fmt::format("{:02}/{}", MonthOf(d), YearOf(d));
}

std::string Describe(const Document& doc) {
  if (doc.Modelo == Model::CFe) return fmt::format("CF-e nº {} (chave {})", doc.Numero, doc.Key);
  return fmt::format("{} série {} nº {} (chave {})", ModelName(doc.Modelo), doc.Serie, doc.Numero,
                     doc.Key);
}

std::string Plural(long n, const char* one, const char* many) {
  return fmt::format("{} {}", n, n == 1 ? one : many);
}

}  // namespace

// The count goes on after the texts stop being kept. Writing() depends on it, so one error is
// enough to end all further writing in the run.
void ImportMessages::Error(std::string text) {
  if (errors_.size() < kMaxShown) errors_.push_back(std::move(text));
  ++errorCount_;
}

void ImportMessages::Warning(std::string text) {
  if (warnings_.size() < kMaxShown) warnings_.push_back(std::move(text));
  ++warningCount_;
}

std::vector<std::string> ImportMessages::ErrorLines() const {
  return WithRest(errors_, errorCount_, "erros");
}

std::vector<std::string> ImportMessages::WarningLines() const {
  return WithRest(warnings_, warningCount_, "avisos");
}

std::string MonthTallyLine(const MonthTally& m) {
  return fmt::format("{} ({}:{}) {}: {}, {}, {}, valor total {}", m.Nome, m.Empresa, m.Estab,
                     MonthText(m.Inicio), Plural(m.Documentos, "documento", "documentos"),
                     Plural(m.Itens, "item", "itens"),
                     Plural(m.Cancelados, "cancelado", "cancelados"), FormatCentsBr(m.Total));
}

// The lock comes before the two reads, so the establishments and cancelled keys held in memory
// already include what an import that finished while this one waited has stored.
XmlImporter::XmlImporter(Database& db, const EfdReferenceTables& tables, XmlImportSettings settings,
                         ImportMessages& messages)
    : db_(db), tables_(tables), settings_(std::move(settings)), messages_(messages), store_(db) {
  EfdStore::LockForImport(db_);
  estabs_ = store_.Establishments();
  cancelled_ = store_.CancelledKeys();
}

XmlImporter::~XmlImporter() = default;

void XmlImporter::List(const std::string& line) {
  if (settings_.Listing) settings_.Listing(line);
}

// Finds the establishment by its CNPJ or CPF and then applies the Only filter; null means the
// document has no side for that party. The pointer leads into estabs_, which must keep the entry
// while a SideOf uses it.
const Establishment* XmlImporter::Chosen(const std::string& doc) const {
  if (doc.empty()) return nullptr;
  const auto it = estabs_.find(doc);
  if (it == estabs_.end()) return nullptr;
  if (settings_.Only.empty()) return &it->second;
  for (const auto& [empresa, estab] : settings_.Only)
    if (it->second.Empresa == empresa && it->second.Estab == estab) return &it->second;
  return nullptr;
}

// Each company's conversion is built at its first use and kept for the run. The reference stays
// valid when other companies are added, since the map holds pointers.
const CfopConversion& XmlImporter::ConversionOf(int empresa) {
  std::unique_ptr<CfopConversion>& c = conversions_[empresa];
  if (!c) c = std::make_unique<CfopConversion>(store_.CfopMap(empresa), tables_);
  return *c;
}

// Any day of a month leads to the same entry: 17/01/2024 is filed under 01/01/2024. An Empresa of
// 0 marks an entry the map has just created, whose names and dates are still to be filled in.
MonthTally& XmlImporter::Tally(const Establishment& e, TDateTime date) {
  const TDateTime first = EncodeDate(YearOf(date), MonthOf(date), 1);
  MonthTally& m = months_[{e.Empresa, e.Estab, first}];
  if (m.Empresa == 0) {
    m.Nome = e.Nome;
    m.Empresa = e.Empresa;
    m.Estab = e.Estab;
    m.Inicio = first;
  }
  return m;
}

// One unreadable file does not end the run: its XmlError becomes an error message and the next
// file can be read. From then on Writing() is false, so later files are still checked and listed
// but no longer stored.
void XmlImporter::ImportXml(const std::string& name, std::string_view bytes) {
  ++result_.Lidos;
  try {
    const XmlSource source(name, bytes);
    if (source.Latin1Fallback())
      messages_.Warning(name +
                        ": o texto não é UTF-8 e não declara a codificação; lido como ISO-8859-1");
    const ReadOutcome read = ReadDfe(source);
    switch (read.What) {
      case ReadOutcome::Kind::Document:
        ImportDocument(name, read.document);
        break;
      case ReadOutcome::Kind::Cancellation:
        ++result_.Eventos;
        ImportCancellation(name, read.cancellation);
        break;
      case ReadOutcome::Kind::Ignored:
        ++result_.Eventos;
        List(name + ": " + read.note);
        break;
      case ReadOutcome::Kind::Unknown:
        ++result_.NaoImportados;
        messages_.Warning(name + ": " + read.note);
        break;
    }
  } catch (const XmlError& e) {
    messages_.Error(e.what());
  }
}

// A document between two establishments of the database gives two sides, and each is booked
// separately by ImportSide.
std::vector<XmlImporter::SideOf> XmlImporter::SidesOf(const std::string& name,
                                                      const Document& doc) {
  std::vector<SideOf> sides;
  if (const Establishment* e = Chosen(doc.Emitente.Doc)) sides.push_back({e, Side::Issuer});
  // NFC-e and CF-e are sales to the final consumer: never anyone's entry.
  if (doc.Modelo == Model::NFCe || doc.Modelo == Model::CFe) return sides;
  const std::string& other = doc.Modelo == Model::CTe ? doc.Tomador.Doc : doc.Destinatario.Doc;
  // A document issued to oneself is booked once, on the issuer's side.
  if (other == doc.Emitente.Doc) return sides;
  if (const Establishment* e = Chosen(other)) {
    // An entry note is already the issuer's entry, so booking it for the other party too is
    // refused with a warning.
    if (doc.Modelo == Model::NFe && !doc.Saida) {
      messages_.Warning(
          fmt::format("{}: {}: nota de entrada emitida por {} para {} ({}:{}): "
                      "lançada só pelo emitente",
                      name, Describe(doc), doc.Emitente.Doc, e->Nome, e->Empresa, e->Estab));
    } else {
      sides.push_back({e, Side::Recipient});
    }
  }
  return sides;
}

// The order of the tests decides what is reported. Test-environment documents go first, whatever
// their status. Documents of other establishments are only listed, before the totals are compared,
// so that their sums raise no warnings.
void XmlImporter::ImportDocument(const std::string& name, const Document& doc) {
  const std::string what = Describe(doc);
  if (doc.Homologacao) {
    ++result_.NaoImportados;
    messages_.Warning(
        fmt::format("{}: {}: documento do ambiente de homologação (tpAmb 2), sem "
                    "valor fiscal: não importado",
                    name, what));
    return;
  }
  if (doc.Situacao == Authorisation::Missing) {
    ++result_.NaoImportados;
    messages_.Warning(
        fmt::format("{}: {}: sem protocolo de autorização: não importado", name, what));
    return;
  }
  if (doc.Situacao == Authorisation::Rejected) {
    ++result_.NaoImportados;
    messages_.Warning(
        fmt::format("{}: {}: situação {} do protocolo não é de uso autorizado: não "
                    "importado",
                    name, what, doc.CStat));
    return;
  }
  const std::vector<SideOf> sides = SidesOf(name, doc);
  if (sides.empty()) {
    ++result_.SemEstabelecimento;
    List(fmt::format("{}: {}: não é de estabelecimento do banco de dados", name, what));
    return;
  }
  // The comparison is exact: a difference of one cent keeps the document out. Denied documents are
  // exempt because they are registered without values.
  if (doc.Situacao != Authorisation::Denied && doc.ItensTotal != doc.Total) {
    ++result_.NaoImportados;
    messages_.Warning(
        fmt::format("{}: {}: os itens somam {} e o total do documento é {}: não "
                    "importado",
                    name, what, FormatCentsBr(doc.ItensTotal), FormatCentsBr(doc.Total)));
    return;
  }
  if (doc.Situacao == Authorisation::Denied)
    messages_.Warning(fmt::format("{}: {}: uso denegado (situação {}): registrado sem valores",
                                  name, what, doc.CStat));
  for (const SideOf& side : sides) ImportSide(name, doc, side);
}

void XmlImporter::ImportSide(const std::string& name, const Document& doc, const SideOf& side) {
  const Establishment& e = *side.Est;
  const std::string who = fmt::format("{} ({}:{})", e.Nome, e.Empresa, e.Estab);
  const char* lado = BookOrigin(doc, side.Lado) == 'B' ? "saída" : "entrada";
  const std::optional<std::string> stored = store_.Situation(e, doc.Key);
  // The cancellation may be in the document's own status or may have arrived earlier as an event,
  // from this run or a former one; cancelled_ covers both.
  const bool cancelled = doc.Situacao == Authorisation::Cancelled || cancelled_.count(doc.Key) > 0;
  if (stored) {
    ++result_.JaImportados;
    List(fmt::format("{}: {}: {} de {}: já importado", name, Describe(doc), lado, who));
    // The stored copy is still regular but this one says cancelled, so the file acts as its own
    // cancellation, with neither date nor protocol.
    if (doc.Situacao == Authorisation::Cancelled && *stored == kSituacaoRegular)
      ImportCancellation(name, {doc.Key, 0, {}});
    return;
  }
  std::vector<EfdLancamento> rows;
  // Cancelled and denied documents are stored without rows.
  if (!cancelled && doc.Situacao == Authorisation::Authorised) {
    std::map<std::string, long> missing;
    rows = BookRows(doc, side.Lado,
                    side.Lado == Side::Recipient ? ConversionOf(e.Empresa) : ConversionOf(0),
                    settings_.Reducao, missing);
    // One CFOP without conversion keeps the whole side out, before anything is tallied. The counts
    // gathered here become errors in Finish, so that one run names every CFOP to be registered.
    if (!missing.empty()) {
      for (const auto& [cfop, items] : missing) {
        unconvertible_[cfop] += items;
        ++unconvertibleDocs_[cfop];
      }
      return;
    }
  }
  StoredDocument d;
  d.Chave = doc.Key;
  d.Modelo = doc.Modelo;
  d.Serie = doc.Serie;
  d.Numero = doc.Numero;
  d.Emissao = doc.Emissao;
  d.Data = BookDate(doc, side.Lado);
  d.Origem = BookOrigin(doc, side.Lado);
  d.Emitente = doc.Emitente.Doc;
  d.Participante = side.Lado == Side::Issuer
                       ? (doc.Modelo == Model::CTe ? doc.Tomador.Doc : doc.Destinatario.Doc)
                       : doc.Emitente.Doc;
  d.Uf = OtherPartyUf(doc, side.Lado);
  d.Situacao = doc.Situacao == Authorisation::Denied
                   ? kSituacaoDenegado
                   : (cancelled ? kSituacaoCancelado : kSituacaoRegular);
  d.Total = doc.Situacao == Authorisation::Denied ? 0 : doc.Total;
  d.Protocolo = doc.Protocolo;
  d.Itens = static_cast<long>(doc.Itens.size());
  // The tallies are kept even when nothing is written. Documentos counts every situation; items
  // and values count regular documents only.
  MonthTally& m = Tally(e, d.Data);
  ++m.Documentos;
  if (d.Situacao == kSituacaoCancelado) ++m.Cancelados;
  if (d.Situacao == kSituacaoRegular) {
    m.Itens += static_cast<long>(doc.Itens.size());
    m.Total += doc.Total;
  }
  for (const EfdLancamento& row : rows) {
    cfops_.insert(row.Cfop);
    if (!row.Uf.empty()) ufs_.insert(row.Uf);
  }
  if (Writing()) store_.InsertDocument(e, std::move(d), rows);
  // The date is computed again from doc because d may have been moved into the store.
  List(fmt::format(
      "{}: {}: {} de {} em {}, valor {}{}", name, Describe(doc), lado, who,
      DateToStr(BookDate(doc, side.Lado)), FormatCentsBr(doc.Total),
      cancelled ? ", cancelado" : (doc.Situacao == Authorisation::Denied ? ", denegado" : "")));
}

// The key is remembered before the test for writing, so a document that comes later in the same
// run is seen as cancelled and a repeated event is recognised.
void XmlImporter::ImportCancellation(const std::string& name, const Cancellation& c) {
  if (!cancelled_.insert(c.Key).second) {
    List(fmt::format("{}: cancelamento da chave {}: já importado", name, c.Key));
    return;
  }
  if (!Writing()) return;
  store_.InsertCancellation(c);
  const auto done = store_.CancelDocuments(c.Key, estabs_);
  for (const DfeStore::CancelledDocument& undone : done) {
    const Establishment& e = undone.Est;
    const StoredDocument& d = undone.Doc;
    // The month is that of the document in the book, not that of the cancellation; the tally entry
    // makes Finish assess it again.
    MonthTally& m = Tally(e, d.Data);
    ++m.Cancelados;
    // A document stored by this run as regular has added its items and value to the tally, so they
    // are taken back. One from a former run added nothing here, and only Cancelados changes.
    if (undone.WrittenNow) {  // counted by this run as regular
      m.Itens -= d.Itens;
      m.Total -= d.Total;
    }
    List(fmt::format("{}: cancelamento da chave {}: {} ({}:{}), lançamentos de {} retirados", name,
                     c.Key, e.Nome, e.Empresa, e.Estab, DateToStr(d.Data)));
  }
  if (done.empty())
    List(
        fmt::format("{}: cancelamento da chave {}: documento ainda não importado; vale quando "
                    "ele chegar",
                    name, c.Key));
}

// Call it once, after the last file: the result is moved out. The unconverted CFOPs must become
// errors first, because the test for writing that follows depends on them and skips the
// assessment.
XmlImportResult XmlImporter::Finish() {
  for (const auto& [cfop, items] : unconvertible_) {
    messages_.Error(fmt::format(
        "CFOP {} sem conversão para entrada: {} em {}; cadastre-o com: livro-icms cfop-map set",
        cfop, Plural(items, "item", "itens"),
        Plural(unconvertibleDocs_[cfop], "documento", "documentos")));
  }
  if (!Writing()) return std::move(result_);
  store_.Flush();
  for (const std::string& cfop : cfops_) {
    // A CFOP already in the book keeps the description it has.
    if (store_.Rows().HasCfop(cfop)) continue;
    if (const std::string* descricao = tables_.Cfop(cfop))
      store_.Rows().InsertCfop(cfop, *descricao);
    else
      messages_.Warning(fmt::format("CFOP {} fora da tabela oficial: fica sem descrição", cfop));
  }
  for (const std::string& uf : ufs_) store_.Rows().EnsureEstado(uf);

  std::map<std::pair<int, int>, std::vector<TDateTime>> touched;
  // The map is ordered by company, establishment and month, so each establishment's months arrive
  // in ascending order. Months that only had a cancellation are included.
  for (const auto& [key, m] : months_) {
    result_.Meses.push_back(m);
    touched[{m.Empresa, m.Estab}].push_back(m.Inicio);
  }
  for (const auto& [key, starts] : touched) {
    std::string nome;
    for (const MonthTally& m : result_.Meses)
      if (m.Empresa == key.first && m.Estab == key.second) nome = m.Nome;
    for (const AssessedPeriod& p : AssessFromEntries(db_, key.first, key.second, starts))
      result_.Apuracoes.emplace_back(p, nome);
  }
  return std::move(result_);
}

}  // namespace livro::dfe
