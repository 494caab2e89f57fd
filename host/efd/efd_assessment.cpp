// The summary of values from E110 and E111, and the rows of ICMS to collect.
#include "host/efd/efd_assessment.h"

#include <fmt/format.h>

#include <array>

#include "host/fiscal/summary_lines.h"

namespace {

// Turns the E110 fields and adjustments of a period into numbered summary lines, and merges
// substitution values into the rows to collect. BuildSummary first walks the fixed table of lines,
// taking values from ValueOf, then appends the special debits and one line per distinct adjustment
// code. AdjustmentKind decides which line an adjustment belongs under, and its result indexes both
// kAdjusted and the counters.
constexpr int kCodigoDebitosEspeciais = 1305;
constexpr const char* kSeqDebitosEspeciais = "13.1";
constexpr int kCodigoAjusteFator = 10000;
constexpr std::size_t kAdjustmentCodeLength = 8;

// The line an adjustment kind adjusts (code, classification, number).
struct Adjusted {
  int Codigo;
  int Classif;
  const char* Seq;
};
constexpr std::array<Adjusted, 6> kAdjusted = {{
    {1102, 1, "2"},
    {1103, 1, "3"},
    {1202, 2, "6"},
    {1203, 2, "7"},
    {1302, 3, "12"},
    {kCodigoDebitosEspeciais, 3, kSeqDebitosEspeciais},
}};

std::int64_t ValueOf(const livro::EfdPeriod& p, int codigo) {
  const auto& e = p.E110;
  switch (codigo) {
    case 1101:
      return e[2];
    case 1102:
      return e[3] + e[4];
    case 1103:
      return e[5];
    case 1104:
      return e[2] + e[3] + e[4] + e[5];
    case 1201:
      return e[6];
    case 1202:
      return e[7] + e[8];
    case 1203:
      return e[9];
    case 1204:
      return e[6] + e[7] + e[8] + e[9];
    case 1205:
      return e[10];
    case 1206:
      return e[6] + e[7] + e[8] + e[9] + e[10];
    case 1301:
      return e[11];
    case 1302:
      return e[12];
    case 1303:
      return e[13];
    case 1304:
      return e[14];
    case 1401:
      return p.Faturamento;
    default:
      return 0;
  }
}

int DigitsOf(const std::string& code) {
  int v = 0;
  // Starts after the kind digit and expects digits alone, which AdjustmentKind has checked:
  // "RS020001" gives 1.
  for (std::size_t i = 4; i < code.size(); ++i) v = v * 10 + (code[i] - '0');
  return v;
}

}  // namespace

int AdjustmentKind(const std::string& code) {
  if (code.size() != kAdjustmentCodeLength || code[2] != '0') return -1;
  for (std::size_t i = 3; i < code.size(); ++i)
    if (code[i] < '0' || code[i] > '9') return -1;
  const int kind = code[3] - '0';
  return kind < static_cast<int>(kAdjusted.size()) ? kind : -1;
}

std::vector<livro::EfdSummaryLine> BuildSummary(const livro::EfdPeriod& period) {
  std::vector<livro::EfdSummaryLine> lines;
  for (const livro::SummaryLine& def : livro::kSummaryLines) {
    livro::EfdSummaryLine line{def.Classif, def.Codigo, std::nullopt, def.Descricao, std::nullopt};
    if (def.Seq != nullptr) {
      line.Seq = def.Seq;
      line.Valor = ValueOf(period, def.Codigo);
    }
    lines.push_back(std::move(line));
  }
  if (period.E110[15] != 0) {
    lines.push_back({3, kCodigoDebitosEspeciais, std::string(kSeqDebitosEspeciais),
                     "(+) Débitos especiais", period.E110[15]});
  }
  // One line per adjustment code (the same code twice is summed), numbered under its line.
  std::map<int, std::size_t> byCode;
  std::array<int, kAdjusted.size()> count{};
  for (const livro::EfdPeriod::Ajuste& a : period.Ajustes) {
    const int kind = AdjustmentKind(a.Codigo);
    if (kind < 0) continue;
    const Adjusted& target = kAdjusted[static_cast<std::size_t>(kind)];
    // The last four digits of the code fit below the factor of 10000, so different lines cannot
    // collide: "RS020001" becomes 12020001.
    const int codigo = target.Codigo * kCodigoAjusteFator + DigitsOf(a.Codigo);
    if (const auto it = byCode.find(codigo); it != byCode.end()) {
      *lines[it->second].Valor += a.Valor;
      continue;
    }
    const int n = ++count[static_cast<std::size_t>(kind)];
    // Keeps an index, not a pointer, since push_back may move the lines. It is taken before the
    // push, so it is the position of the new line.
    byCode[codigo] = lines.size();
    std::string descricao = a.Codigo;
    if (!a.Descricao.empty()) descricao += " - " + a.Descricao;
    lines.push_back(
        {target.Classif, codigo, fmt::format("{}.{}", target.Seq, n), descricao, a.Valor});
  }
  return lines;
}

// Due dates must match exactly, and the first matching row takes the value. A new row gets the
// last row's Ordem plus 1, or 1 in an empty list.
void AddSubstitution(std::vector<livro::EfdToCollect>& rows, TDateTime vencimento,
                     std::int64_t st) {
  for (livro::EfdToCollect& row : rows) {
    if (row.Vencimento == vencimento) {
      row.St += st;
      return;
    }
  }
  const int ordem = rows.empty() ? 1 : rows.back().Ordem + 1;
  rows.push_back({ordem, vencimento, 0, st});
}
