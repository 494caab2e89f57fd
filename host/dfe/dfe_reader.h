// Reading one parsed XML file as what it is: a document (nfeProc, cteProc, CF-e), a
// cancellation (procEventoNFe, procEventoCTe, CFeCanc), another event, or a file of no concern.
#pragma once

#include <string>
#include <vector>

#include "host/dfe/dfe_document.h"
#include "host/dfe/xml_source.h"

namespace livro::dfe {

/// What a file holds.
struct ReadOutcome {
  enum class Kind {
    Document,      // `document` is set
    Cancellation,  // `cancellation` is set
    Ignored,       // an event without effect on the book, or not registered; `note` says which
    Unknown,       // not a layout the import reads; `note` says what it is
  };
  Kind What = Kind::Unknown;
  Document document;
  Cancellation cancellation;
  std::string note;
};

/// Reads `source` by its root element. Raises XmlError when a layout the import reads lacks what
/// it needs or states values it cannot read, and when the access key does not agree with the
/// document's fields (or its protocol).
ReadOutcome ReadDfe(const XmlSource& source);

/// The parts of the layouts, one file each.
ReadOutcome ReadNfe(const XmlSource& source, pugi::xml_node nfe, pugi::xml_node protocol,
                    pugi::xml_node proc);
ReadOutcome ReadCte(const XmlSource& source, pugi::xml_node cte, pugi::xml_node protocol);
ReadOutcome ReadCfe(const XmlSource& source, pugi::xml_node cfe);
ReadOutcome ReadCfeCancellation(const XmlSource& source, pugi::xml_node cancel);
/// procEventoNFe / procEventoCTe (`infix` "NFe" or "CTe": chNFe/chCTe, retEvento/retEventoCTe).
ReadOutcome ReadEvent(const XmlSource& source, pugi::xml_node proc, const char* infix);

/// The state of an IBGE state code ("43" → "RS"); empty when unknown.
std::string UfOfCode(const std::string& code);
/// The authorisation a protocol status gives.
Authorisation AuthorisationOf(int cStat);
/// Raises XmlError on `node` when `problem` is not empty (the access key's check).
void CheckKey(const XmlSource& source, pugi::xml_node node, const std::string& problem);

}  // namespace livro::dfe
