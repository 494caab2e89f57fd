// Fiscal formatting: registration numbers, CFOP codes, establishment texts, state lists.
#include "host/fiscal/formatting.h"

#include <atomic>
#include <cmath>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include "host/base/exception.h"
#include "host/base/strings.h"
#include "host/fiscal/fiscal_error.h"

namespace {

// Formats registration numbers and CFOP codes, merges dataset rows and text lists, and tests a
// date against the start of the DIFAL/FCP assessment. The number formatters work alike: they strip
// the text to its digits, check the count and only then fill a mask, and a text whose count does
// not fit comes back as it was given. The assessment start is the one state kept between calls; it
// is atomic, so one thread may set it while others read it.
constexpr int kDigitsCNPJ = 14;
constexpr int kDigitsCPF = 11;
constexpr int kDigitsCEI = 12;
constexpr int kDigitsInscrEstadualRS = 10;

std::string OnlyDigits(const std::string& text) {
  std::string digits;
  for (char c : text) {
    if (c >= '0' && c <= '9') digits += c;
  }
  return digits;
}

/// Puts `digits` into `mask`, where every '0' of the mask takes the next digit.
std::string ApplyMask(const std::string& digits, const std::string& mask) {
  std::string out;
  std::size_t next = 0;
  for (char m : mask) {
    out += (m == '0') ? digits[next++] : m;
  }
  return out;
}

int DigitCount(TkTipoInscrFederal kind) {
  switch (kind) {
    case TkTipoInscrFederal::tifCNPJ:
      return kDigitsCNPJ;
    case TkTipoInscrFederal::tifCPF:
      return kDigitsCPF;
    case TkTipoInscrFederal::tifCEI:
      return kDigitsCEI;
  }
  return 0;
}

// The zeros in each mask must number exactly DigitCount(kind), because ApplyMask reads one digit
// per zero: 2+3+5+2 = 12 for the CEI.
const char* Mask(TkTipoInscrFederal kind) {
  switch (kind) {
    case TkTipoInscrFederal::tifCNPJ:
      return "00.000.000/0000-00";
    case TkTipoInscrFederal::tifCPF:
      return "000.000.000-00";
    case TkTipoInscrFederal::tifCEI:
      return "00.000.00000/00";
  }
  return "";
}

/// The kind whose registrations have `digits` digits, if any.
std::optional<TkTipoInscrFederal> KindOfLength(std::size_t digits) {
  for (auto kind :
       {TkTipoInscrFederal::tifCNPJ, TkTipoInscrFederal::tifCPF, TkTipoInscrFederal::tifCEI}) {
    if (static_cast<std::size_t>(DigitCount(kind)) == digits) return kind;
  }
  return std::nullopt;
}

// Start of the new DIFAL/FCP assessment (01/01/2016 = day 42370 of the platform's calendar).
std::atomic<double> gInicioNovaApuracaoDIFALFCP{42370.0};

}  // namespace

std::string FormatarInscrFederal(TkTipoInscrFederal& kind, const std::string& number,
                                 [[maybe_unused]] int codigoEmpresa, bool withMask) {
  const std::string digits = OnlyDigits(number);
  if (static_cast<int>(digits.size()) != DigitCount(kind)) {
    auto byLength = KindOfLength(digits.size());
    // No kind has this many digits (an empty number ends here too), so the text keeps its
    // punctuation even when no mask was asked for.
    if (!byLength) return number;
    // The caller's variable changes too: 11 digits passed as tifCNPJ leave it as tifCPF, so a
    // caption taken from LegendaInscrFederal afterwards matches the number.
    kind = *byLength;
  }
  return withMask ? ApplyMask(digits, Mask(kind)) : digits;
}

std::string LegendaInscrFederal(TkTipoInscrFederal kind) {
  switch (kind) {
    case TkTipoInscrFederal::tifCPF:
      return "CPF:";
    case TkTipoInscrFederal::tifCEI:
      return "CEI:";
    case TkTipoInscrFederal::tifCNPJ:
      break;
  }
  return "CNPJ:";
}

std::string FormatarInscricaoEstadual(const std::string& number) {
  const std::string digits = OnlyDigits(number);
  if (digits.size() != kDigitsInscrEstadualRS) return number;
  return ApplyMask(digits, "000/0000000");
}

std::string CortarCFOP(const std::string& codigo) {
  return codigo.substr(0, std::min(codigo.size(), kDigitosCFOP));
}

std::string FormatarCFOP(const std::string& cfop) {
  // The digit test stops a four-character text such as "1.10"; an already dotted "1.102" has five
  // characters and also passes through, so formatting twice does no harm.
  if (cfop.size() != kDigitosCFOP || OnlyDigits(cfop) != cfop) return cfop;
  return cfop.substr(0, 1) + "." + cfop.substr(1);
}

void AjustarCFOPcom7para4(TkClientDataSet& cfops) {
  TField& codeField = cfops.FieldByName("CODIGOCFOP");
  const int codeIndex = codeField.Index();
  const bool wasFiltered = cfops.Filtered();
  // LoadRows below replaces the contents with the rows collected here, so rows hidden by a filter
  // or range must be visible now or they would be lost. The range is not set again.
  cfops.SetFiltered(false);
  cfops.CancelRange();

  // One row per cut code, in the order the codes are first seen; the row of a code that already
  // has four characters wins over the rows of its longer codes.
  std::vector<std::vector<TVariant>> rows;
  std::map<std::string, std::size_t> rowOfCode;
  std::set<std::string> exact;
  for (cfops.First(); !cfops.Eof(); cfops.Next()) {
    const std::string code = codeField.AsString();
    const std::string cut = CortarCFOP(code);
    std::vector<TVariant> row;
    for (int i = 0; i < cfops.FieldCount(); ++i) row.push_back(cfops.CurrentValue(i));
    // Rows without a code are each kept and never merged with one another.
    if (codeField.IsNull()) {
      rows.push_back(std::move(row));
      continue;
    }
    // The cut code is stored in the field's own type: 1102001 becomes the number 1102 in an
    // integer field and the text "1102" otherwise.
    row[static_cast<std::size_t>(codeIndex)] = codeField.DataType() == TFieldType::ftInteger
                                                   ? TVariant(static_cast<int>(StrToIntDef(cut, 0)))
                                                   : TVariant(cut);
    // Exact means that nothing was cut off, so a code shorter than four characters counts as exact
    // as well.
    const bool isExact = code.size() == cut.size();
    auto found = rowOfCode.find(cut);
    if (found == rowOfCode.end()) {
      rowOfCode.emplace(cut, rows.size());
      if (isExact) exact.insert(cut);
      rows.push_back(std::move(row));
    } else if (isExact && !exact.count(cut)) {
      // The exact row takes the place of the longer code's row, and amounts are not added. With
      // 1102001, 1102, 1102002 in that order, the first opens the slot, the second replaces it and
      // the third is dropped.
      rows[found->second] = std::move(row);
      exact.insert(cut);
    }
  }
  cfops.LoadRows(std::move(rows));
  cfops.SetFiltered(wasFiltered);
  cfops.First();
}

std::string CriarTextoItemEmpresa(TkClientDataSet& establishments, bool withName) {
  if (establishments.IsEmpty()) {
    throw EFiscalError("A lista de estabelecimentos está vazia.");
  }
  std::string text = "Empresa " + establishments.FieldByName("CodigoEmpresa").AsString() +
                     " - Estabelecimento " + establishments.FieldByName("CodigoEstab").AsString();
  if (withName) {
    const std::string name = Trim(establishments.FieldByName("NomeEstab").AsString());
    if (!name.empty()) text += " - " + name;
  }
  return text;
}

std::unique_ptr<TStringList> AgruparListasString(const TStringList& a, const TStringList& b,
                                                 const std::string& first) {
  auto merged = std::make_unique<TStringList>();
  std::set<std::string> seen;
  bool hasFirst = false;
  for (const TStringList* list : {&a, &b}) {
    for (const std::string& code : *list) {
      // The empty test comes first, so an empty text never enters `seen`; insert both records the
      // code and tells whether it is new.
      if (code.empty() || !seen.insert(code).second) continue;
      if (code == first) {
        hasFirst = true;
      } else {
        merged->Add(code);
      }
    }
  }
  // `first` was held back in the loop, so its place in the lists does not matter: {SC, RS} and
  // {PR, RS} with "RS" give RS, SC, PR.
  if (hasFirst) merged->Insert(0, first);
  return merged;
}

bool EhPeriodoNovaApuracaoDIFALFCP(TDateTime date) {
  // The time of day is dropped here and when the start is stored, so whole days are compared:
  // 42370.75 counts as 42370 and is on the start day, 42369.9 is not.
  return std::floor(date) >= gInicioNovaApuracaoDIFALFCP.load();
}

void SetInicioNovaApuracaoDIFALFCP(TDateTime date) {
  gInicioNovaApuracaoDIFALFCP.store(std::floor(date));
}
