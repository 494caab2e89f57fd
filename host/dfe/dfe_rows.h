// The book's rows (LCTOFIS) of one document for one of its establishments: the items grouped by
// CFOP, CST and rate, their columns split by the CST/CSOSN column rule.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "host/dfe/cfop_conversion.h"
#include "host/dfe/dfe_document.h"
#include "host/efd/efd_column_rule.h"
#include "host/efd/efd_model.h"

namespace livro::dfe {

/// Which part the establishment plays in the document.
enum class Side {
  Issuer,     // its exit (or, tpNF 0, its own entry)
  Recipient,  // its entry: the recipient of an NF-e, the taker of a CT-e
};

/// The date a side books the document on: the issue date for the issuer, the entry date
/// (dhSaiEnt, else the issue date) for the recipient.
TDateTime BookDate(const Document& doc, Side side);
/// 'B' for an exit, 'A' for an entry.
char BookOrigin(const Document& doc, Side side);
/// The state of the other party ("" when the document names none).
std::string OtherPartyUf(const Document& doc, Side side);

/// The rows of `doc` for `side`. A recipient's CFOPs go through `conversion`; an item whose
/// CFOP it cannot convert is counted in `unconvertible` (CFOP → items) and no row is made.
std::vector<EfdLancamento> BookRows(const Document& doc, Side side,
                                    const CfopConversion& conversion, ReductionColumn reduction,
                                    std::map<std::string, long>& unconvertible);

/// The CST the column rule reads for a CST or CSOSN: CSOSN 103, 203, 300 and 400 (exempt,
/// immune, not taxed) as 40, the other CSOSN as 90 (values as given).
std::string RuleCst(const std::string& cstOrCsosn);

}  // namespace livro::dfe
