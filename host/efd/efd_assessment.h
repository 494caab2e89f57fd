// EfdAssessment: the E block of one file (periods, E110 with its adjustments, the ICMS to
// collect) turned into the summary of values and the rows to collect.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "host/efd/efd_model.h"

namespace livro {

/// One E100 period and what the file states for it.
struct EfdPeriod {
  TDateTime Inicio = 0;
  TDateTime Fim = 0;
  bool TemE110 = false;
  std::int64_t E110[16] = {};  // by field position (2..15)
  struct Ajuste {
    std::string Codigo;
    std::string Descricao;
    std::int64_t Valor = 0;
  };
  std::vector<Ajuste> Ajustes;
  std::vector<EfdToCollect> ARecolher;
  // What was imported into the period, for the checks and the revenue line.
  long Linhas = 0;
  std::int64_t Contabil = 0;
  std::int64_t Faturamento = 0;
  std::int64_t Debitos = 0;
  std::int64_t Creditos = 0;
};

}  // namespace livro

/// The summary of values of a period: title lines, the lines of E110 (codes and numbering of
/// the book), its special debits when not zero, the adjustments after the lines of their group,
/// and the revenue.
std::vector<livro::EfdSummaryLine> BuildSummary(const livro::EfdPeriod& period);

/// The kind digit of an adjustment code ("RS020001" → 2), or -1 when the code is malformed.
int AdjustmentKind(const std::string& code);

/// Adds E250's ST value to the row of the same due date (a new row when there is none).
void AddSubstitution(std::vector<livro::EfdToCollect>& rows, TDateTime vencimento, std::int64_t st);
