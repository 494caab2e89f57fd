// StateFiguresProvider: the common part of the providers of figures by state of the other party.
#pragma once

#include <string>
#include <vector>

#include "host/base/string_list.h"
#include "host/fiscal/provider.h"
#include "host/fiscal/provider_support.h"
#include "host/fiscal/recorded_rows.h"

namespace livro {

/// A provider whose "cdsDados" holds figure lines per state (first field "UF", index "UF;Ordem",
/// so SetRange on one code selects that state) and whose property "ListaUF" lists the states
/// with figures, in code order. The state of an entry is LCTOFIS.SIGLAESTADO, or the
/// establishment's own state when the entry has none.
class StateFiguresProvider : public TkDMPowerParam {
 public:
  ~StateFiguresProvider() override;
  /// "ListaUF": the TStringList of the states of the last run; nullptr for other names.
  TObject* GetPropertyValue(const std::string& name) override;

 protected:
  /// Declares the four parameters and the empty "cdsDados" (the subclass adds its fields).
  explicit StateFiguresProvider(std::string className);
  /// The registered class name, used in error messages.
  const std::string& ClassName() const { return className_; }
  /// The "cdsDados" component.
  TkClientDataSetMem& Dados() { return cdsDados_; }
  /// The scope of "pCodigoEmpresa", "pCodigoEstab", "pDataInicial", "pDataFinal".
  ProviderScope ReadPeriod() { return ReadScope(*this, className_, "pDataInicial", "pDataFinal"); }
  /// The figures the provider lists.
  enum class Figures { Substitution, DifalFcp };
  /// The period's entries grouped by state: column 0 the state, then the four sums of `figures`
  /// as floats (ST: base and value of the entries, base and value of the exits; DIFAL/FCP:
  /// DIFAL of the exits and of the entries, FCP of the exits and of the entries); states whose
  /// figures are all zero are left out. One read gives the sums of both kinds of provider (and
  /// the entries provider's totals, see TakeEntrySums): the second provider asking for the same
  /// period takes them from the first one's read.
  std::vector<std::vector<TVariant>> QuerySumsByState(const ProviderScope& scope, Figures figures);
  /// Loads the figure rows (first column the state) and rebuilds "ListaUF" from them.
  void Publish(std::vector<std::vector<TVariant>> rows);

 private:
  std::string className_;
  TkClientDataSetMem& cdsDados_;
  TStringList listaUF_;
  RecordedRows recorded_;  // the sums of the periods this provider queried, for the second pass
};

}  // namespace livro

/// `value` rounded to cents.
double RoundCents(double value);
