// Grouping items into rows as the EFD's C190 does (CFOP + CST + rate), then the column rule.
#include "host/dfe/dfe_rows.h"

#include <tuple>

namespace livro::dfe {

namespace {

// Sums of the items that share a CFOP, CST and rate. Cst holds the code as the document gives it;
// RuleCst is applied only when the columns are split, so two codes that lead to the same rule
// still make separate rows.
struct Group {
  std::string Cfop;
  std::string Cst;
  std::int64_t Aliquota = 0;
  EfdAmounts Amounts;
  std::int64_t BaseSt = 0;
  std::int64_t Difal = 0;
  std::int64_t Fcp = 0;
};

}  // namespace

TDateTime BookDate(const Document& doc, Side side) {
  if (side == Side::Recipient && doc.SaidaEntrada != 0) return doc.SaidaEntrada;
  return doc.Emissao;
}

// A recipient gets 'A' whatever doc.Saida says; an issuer gets it only for a document that is its
// own entry.
char BookOrigin(const Document& doc, Side side) {
  return side == Side::Issuer && doc.Saida ? 'B' : 'A';
}

std::string OtherPartyUf(const Document& doc, Side side) {
  if (side == Side::Recipient) return doc.Emitente.Uf;
  const Party& other = doc.Modelo == Model::CTe ? doc.Tomador : doc.Destinatario;
  // A consumer named by no document (NFC-e, CF-e) buys at the counter: in the issuer's state.
  return other.Uf.empty() ? doc.Emitente.Uf : other.Uf;
}

std::string RuleCst(const std::string& code) {
  if (code.size() == 3 && code[0] >= '1') {
    if (code == "103" || code == "203" || code == "300" || code == "400") return "040";
    return "090";
  }
  return code;
}

std::vector<EfdLancamento> BookRows(const Document& doc, Side side,
                                    const CfopConversion& conversion, ReductionColumn reduction,
                                    std::map<std::string, long>& unconvertible) {
  const bool convert = side == Side::Recipient;
  const bool ownFigures = side == Side::Issuer;
  std::vector<Group> groups;
  // Holds positions in `groups`, so rows come out in the order their first item appears in the
  // document, not in key order.
  std::map<std::tuple<std::string, std::string, std::int64_t>, std::size_t> index;
  for (const Item& item : doc.Itens) {
    std::string cfop = item.Cfop;
    if (convert) {
      cfop = conversion.ToEntry(item.Cfop);
      // The item is left out of every row, so the rows of a recipient can add up to less than the
      // document. It is counted under the issuer's CFOP, the one a conversion entry is needed for.
      if (cfop.empty()) {
        ++unconvertible[item.Cfop];
        continue;
      }
    }
    const auto key = std::make_tuple(cfop, item.Cst, item.Aliquota);
    // groups.size() is the position the new group is about to take, so the push_back has to follow
    // at once or later items would land in the wrong group.
    auto [it, added] = index.try_emplace(key, groups.size());
    if (added) groups.push_back({cfop, item.Cst, item.Aliquota, {}, 0, 0, 0});
    Group& g = groups[it->second];
    g.Amounts.Operacao += item.Contabil;
    g.Amounts.Base += item.Base;
    g.Amounts.Icms += item.Icms;
    g.Amounts.IcmsSt += item.IcmsSt;
    g.Amounts.Ipi += item.Ipi;
    g.Amounts.ReducaoBase += item.ReducaoBase;
    g.BaseSt += item.BaseSt;
    if (ownFigures) {
      g.Difal += item.Difal;
      g.Fcp += item.Fcp;
    }
  }
  std::vector<EfdLancamento> rows;
  const TDateTime date = BookDate(doc, side);
  const char origin = BookOrigin(doc, side);
  const std::string uf = OtherPartyUf(doc, side);
  for (const Group& g : groups) {
    // The split works on the sums of the group, not item by item: two items of 100.00 and 50.00
    // with the same key reach it as one Operacao of 150.00.
    const EfdColumns c = SplitColumns(RuleCst(g.Cst), g.Amounts, reduction);
    EfdLancamento row;
    row.Data = date;
    row.Origem = origin;
    row.Cfop = g.Cfop;
    row.Contabil = g.Amounts.Operacao;
    row.Base = c.Base;
    row.Icms = c.Icms;
    row.Isentas = c.Isentas;
    row.Outras = c.Outras;
    row.BaseSt = g.BaseSt;
    row.IcmsSt = g.Amounts.IcmsSt;
    row.Difal = g.Difal;
    row.Fcp = g.Fcp;
    row.Uf = uf;
    rows.push_back(std::move(row));
  }
  return rows;
}

}  // namespace livro::dfe
