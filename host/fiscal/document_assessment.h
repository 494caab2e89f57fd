// The assessment of a period computed from its fiscal entries (LCTOFIS), for the periods no EFD
// file assessed: debits by exits, credits by entries, the credit carried from the period before,
// the balance, and the ICMS to collect on the company's due day. It writes the summary
// (APURACAOICMS) with the codes and titles the EFD import writes, and ICMSRECOLHER.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/base/date_time.h"

namespace livro {

class Database;

}  // namespace livro

namespace livro {

/// The day of the following month the ICMS falls due when the company sets none.
inline constexpr int kDefaultDueDay = 12;

/// One period computed (or left alone because something else assessed it).
struct AssessedPeriod {
  int Empresa = 0;
  int Estab = 0;
  TDateTime Inicio = 0;
  TDateTime Fim = 0;
  bool AssessedElsewhere = false;  // a summary not computed from documents: left as it was
  std::int64_t Debitos = 0;        // cents
  std::int64_t Creditos = 0;
  std::int64_t SaldoAnterior = 0;
  std::int64_t ARecolher = 0;
  std::int64_t SaldoCredor = 0;
  std::int64_t St = 0;
  TDateTime Vencimento = 0;
};

/// The line of a period computed: "NOME (1:2) 01/2024: débitos 1.234,56, créditos …".
std::string AssessedPeriodLine(const AssessedPeriod& p, const std::string& name);

/// The company's due day (VENCIMENTOICMS), kDefaultDueDay without one.
int DueDay(Database& db, int empresa);
/// Sets it (1 to 31; raises Exception otherwise).
void SetDueDay(Database& db, int empresa, int day);

/// Computes the months `months` (any day of each) of the establishment, in date order, and then
/// every later month computed from documents before (their carried balance changes): each one
/// not assessed otherwise gets its period, summary and ICMS to collect written anew. Runs inside
/// the caller's transaction.
std::vector<AssessedPeriod> AssessFromEntries(Database& db, int empresa, int estab,
                                              std::vector<TDateTime> months);

}  // namespace livro
