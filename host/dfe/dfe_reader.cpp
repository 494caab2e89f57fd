// Recognising a file by its root element, the protocol statuses, and the events.
#include "host/dfe/dfe_reader.h"

#include <fmt/format.h>

#include "host/efd/efd_reference_tables.h"

namespace livro::dfe {

namespace {

// Of the event types, only these two can become a Cancellation in ReadEvent; the others are
// ignored with a note.
constexpr const char* kCancelamento = "110111";
constexpr const char* kCancelamentoSubstituicao = "110112";

bool IsRegistered(const std::string& cStat) {
  return cStat == "135" || cStat == "155";
}

std::string EventName(const std::string& type) {
  if (type == "110110") return "carta de correção";
  if (type == "210200" || type == "210210" || type == "210220" || type == "210240")
    return "manifestação do destinatário";
  return "evento " + type;
}

}  // namespace

const char* ModelName(Model model) {
  switch (model) {
    case Model::NFe:
      return "NF-e";
    case Model::NFCe:
      return "NFC-e";
    case Model::CTe:
      return "CT-e";
    case Model::CFe:
      return "CF-e";
  }
  // Reached only by a value outside the enumeration; the empty text keeps callers from formatting
  // a null pointer.
  return "";
}

std::string UfOfCode(const std::string& code) {
  return std::string(UfFromIbgeCode(code));
}

// A status not listed here counts as Rejected, so an unfamiliar code keeps the document out of the
// book instead of letting it in. Missing is never returned: the reader sets it when there is no
// protocol.
Authorisation AuthorisationOf(int cStat) {
  switch (cStat) {
    case 100:
    case 150:
      return Authorisation::Authorised;
    case 101:
    case 151:
    case 155:
      return Authorisation::Cancelled;
    case 110:
    case 301:
    case 302:
    case 303:
      return Authorisation::Denied;
    default:
      return Authorisation::Rejected;
  }
}

// An empty problem means the key agrees, so callers can pass the result of a comparison straight
// in.
void CheckKey(const XmlSource& source, pugi::xml_node node, const std::string& problem) {
  if (!problem.empty()) source.Fail(node, "chave de acesso não confere: " + problem);
}

// The infix only chooses between the element names of the two layouts; the rules are the same for
// both. The type is tested first, so a correction letter is ignored whether or not it was
// registered.
ReadOutcome ReadEvent(const XmlSource& source, pugi::xml_node proc, const char* infix) {
  const bool cte = std::string_view(infix) == "CTe";
  const pugi::xml_node inf = Path(proc, cte ? "eventoCTe/infEvento" : "evento/infEvento");
  if (!inf)
    source.Fail(proc,
                cte ? "falta o elemento eventoCTe/infEvento" : "falta o elemento evento/infEvento");
  const FieldReader f(source, inf);
  ReadOutcome out;
  const std::string key = f.Required(cte ? "chCTe" : "chNFe");
  const std::string type = f.Required("tpEvento");
  const pugi::xml_node ret = Path(proc, cte ? "retEventoCTe/infEvento" : "retEvento/infEvento");
  const std::string cStat = TextAt(ret, "cStat");
  if (type != kCancelamento && type != kCancelamentoSubstituicao) {
    out.What = ReadOutcome::Kind::Ignored;
    out.note = fmt::format("{} da chave {}: sem efeito no livro", EventName(type), key);
    return out;
  }
  // Either the event or its registration can mark the test environment.
  if (f.Optional("tpAmb") == "2" || TextAt(ret, "tpAmb") == "2") {
    out.What = ReadOutcome::Kind::Ignored;
    out.note =
        fmt::format("cancelamento da chave {} do ambiente de homologação: não importado", key);
    return out;
  }
  // Without a registration cStat is empty and the event has no effect, so a request that was
  // refused or never answered cancels nothing.
  if (!IsRegistered(cStat)) {
    out.What = ReadOutcome::Kind::Ignored;
    out.note = fmt::format("cancelamento da chave {} não registrado (situação {}): sem efeito", key,
                           cStat.empty() ? "ausente" : cStat);
    return out;
  }
  // A registration without a key is accepted; one for another key is an error, as it would cancel
  // the wrong document.
  if (const std::string retKey = TextAt(ret, cte ? "chCTe" : "chNFe");
      !retKey.empty() && retKey != key)
    source.Fail(
        ret, fmt::format("o registro do evento é da chave {}, o evento da chave {}", retKey, key));
  out.What = ReadOutcome::Kind::Cancellation;
  out.cancellation.Key = key;
  // The date is that of the event itself, while the protocol number comes from its registration.
  out.cancellation.Data = f.IsoDate("dhEvento", false);
  out.cancellation.Protocolo = TextAt(ret, "nProt");
  return out;
}

// The root element alone chooses the reader. A bare CTe has no protocol to pass on, so it ends as
// Missing and the importer does not book it. If cteProc lacks its CTe, the empty node reaches
// ReadCte, which reports it.
ReadOutcome ReadDfe(const XmlSource& source) {
  const pugi::xml_node root = source.Root();
  const std::string_view name = LocalName(root);
  if (name == "nfeProc")
    return ReadNfe(source, Child(root, "NFe"), Path(root, "protNFe/infProt"), root);
  if (name == "NFe") return ReadNfe(source, root, {}, {});
  if (name == "cteProc") return ReadCte(source, Child(root, "CTe"), Path(root, "protCTe/infProt"));
  if (name == "CTe") return ReadCte(source, root, {});
  if (name == "CFe") return ReadCfe(source, root);
  if (name == "CFeCanc") return ReadCfeCancellation(source, root);
  if (name == "procEventoNFe") return ReadEvent(source, root, "NFe");
  if (name == "procEventoCTe") return ReadEvent(source, root, "CTe");
  ReadOutcome out;
  // These roots get a note of their own, so that the user sees the model is known but not read.
  if (name == "cteOSProc" || name == "CTeOS")
    out.note = "CT-e OS (modelo 67): não lido pela importação";
  else
    out.note = fmt::format("elemento raiz {}: não é um documento que a importação lê", name);
  return out;
}

}  // namespace livro::dfe
