// TkDMControleLivro: hands out book and sheet numbers by the rules written in book_control.h.
#include "host/fiscal/book_control.h"

#include <cmath>
#include <map>
#include <optional>
#include <vector>

#include "host/db/database.h"
#include "host/fiscal/book_control_store.h"

namespace {

/// A period numbered during this module's life.
struct NumberedPeriod {
  TkBookPeriod Period;
  bool Stored = false;  // already in CONTROLELIVROPERIODO: never written again
};

/// The numbering of one scope: what the database holds and what this module handed out.
struct ScopeState {
  TkBookScopeKey Key;
  TkBookScopeData Data;
  std::vector<NumberedPeriod> Numbered;   // in the order of their first page
  std::optional<std::size_t> LastPeriod;  // index in Numbered of the last page's period
  TkLivroFolha Last;                      // book and sheet of the last page handed out
  TDateTime LastDate = 0;                 // the date the last page was asked for
};

bool Holds(const TkBookPeriod& period, TDateTime day) {
  return period.DataInicial <= day && day <= period.DataFinal;
}

/// The calendar month of `day`.
TkBookPeriod CalendarMonth(TDateTime day) {
  int year = 0, month = 0, dayOfMonth = 0;
  DecodeDate(day, year, month, dayOfMonth);
  TkBookPeriod period;
  period.DataInicial = EncodeDate(year, month, 1);
  const int nextYear = month == 12 ? year + 1 : year;
  const int nextMonth = month == 12 ? 1 : month + 1;
  period.DataFinal = IncDay(EncodeDate(nextYear, nextMonth, 1), -1);
  return period;
}

}  // namespace

struct TkDMControleLivro::Impl {
  explicit Impl(TkDatabase& db) : Store(db) {}

  TkBookControlStore Store;
  TkBookScopeKey Current;
  TDateTime DataInicial = 0;
  TDateTime DataFinal = 0;
  std::map<TkBookScopeKey, ScopeState> Scopes;
  std::vector<TkBookScopeKey> Order;  // scopes in the order they were first used
  ScopeState* Active = nullptr;

  /// The state of the current scope, loaded from the database on first use.
  ScopeState& Scope() {
    if (Active != nullptr && Active->Key == Current) return *Active;
    auto found = Scopes.find(Current);
    if (found == Scopes.end()) {
      ScopeState state;
      state.Key = Current;
      state.Data = Store.Load(Current, DataInicial, DataFinal);
      found = Scopes.emplace(Current, std::move(state)).first;
      Order.push_back(Current);
    }
    Active = &found->second;
    return *Active;
  }

  /// The period a page of `day` belongs to, and whether it is a stored one.
  static NumberedPeriod PeriodOf(const ScopeState& scope, TDateTime day) {
    for (const TkBookPeriod& stored : scope.Data.Stored) {
      if (Holds(stored, day)) return {stored, true};
    }
    for (const TkBookPeriod& assessment : scope.Data.Assessment) {
      if (Holds(assessment, day)) return {assessment, false};
    }
    return {CalendarMonth(day), false};
  }

  /// A new book begins between the page of `before` (asked for `beforeDay`) and the first page
  /// of `period` (asked for `day`): when an assessment period follows `before` no later than
  /// `period`, the book breaks if that following period ends in a listed month (the period right
  /// after the last one of a book ends in a month in which a new book begins, as the report's
  /// break test reads it, also when that period itself is not printed); otherwise `period` lies
  /// in a later book-month segment.
  static bool StartsNewBook(const ScopeState& scope, const TkBookPeriod& before,
                            TDateTime beforeDay, const TkBookPeriod& period, TDateTime day) {
    const TkBookMonths& months = scope.Data.Settings.Months;
    if (months.Empty()) return false;
    for (const TkBookPeriod& following : scope.Data.Assessment) {
      if (following.DataInicial <= before.DataInicial) continue;
      if (following.DataInicial > period.DataInicial) break;
      return months.Contains(MonthOf(following.DataFinal));
    }
    return months.Segment(day) > months.Segment(beforeDay);
  }

  /// The first sheet of a period that is not stored.
  static TkLivroFolha FirstSheet(const ScopeState& scope, const TkBookPeriod& period,
                                 TDateTime day) {
    const TkBookSettings& settings = scope.Data.Settings;
    std::optional<TkLivroFolha> previous;
    TkBookPeriod previousPeriod;
    TDateTime previousDay = 0;
    if (scope.LastPeriod) {
      previous = scope.Last;
      previousPeriod = scope.Numbered[*scope.LastPeriod].Period;
      previousDay = scope.LastDate;
    }
    // The last stored period that ends before this one starts, when it ends after that page.
    for (const TkBookPeriod& stored : scope.Data.Stored) {
      if (stored.DataFinal < period.DataInicial && (!previous || stored.DataFinal > previousDay)) {
        previous = stored.Fim;
        previousPeriod = stored;
        previousDay = stored.DataFinal;
      }
    }
    if (!previous) return {settings.LivroInicial, settings.FolhaInicial};
    return FirstSheetOfPeriod(
        *previous, StartsNewBook(scope, previousPeriod, previousDay, period, day), settings);
  }

  /// `verso`: the blank back of the last page, in that page's book.
  TkLivroFolha Next(TDateTime day, bool verso) {
    ScopeState& scope = Scope();
    if (scope.LastPeriod && Holds(scope.Numbered[*scope.LastPeriod].Period, day)) {
      const TkLivroFolha next = verso ? TkLivroFolha{scope.Last.Livro, scope.Last.Folha + 1}
                                      : NextSheet(scope.Last, scope.Data.Settings);
      return Hand(scope, *scope.LastPeriod, next, day);
    }
    NumberedPeriod period = PeriodOf(scope, day);
    // A period whose pages come back after another period's runs on with the current numbering.
    for (std::size_t i = 0; i < scope.Numbered.size(); ++i) {
      if (scope.Numbered[i].Period.DataInicial == period.Period.DataInicial) {
        return Hand(scope, i, NextSheet(scope.Last, scope.Data.Settings), day);
      }
    }
    const TkLivroFolha first =
        period.Stored ? period.Period.Inicio : FirstSheet(scope, period.Period, day);
    period.Period.Inicio = first;
    scope.Numbered.push_back(period);
    return Hand(scope, scope.Numbered.size() - 1, first, day);
  }

  static TkLivroFolha Hand(ScopeState& scope, std::size_t periodIndex, TkLivroFolha sheet,
                           TDateTime day) {
    scope.Numbered[periodIndex].Period.Fim = sheet;
    scope.LastPeriod = periodIndex;
    scope.Last = sheet;
    scope.LastDate = day;
    return sheet;
  }

  void Save(bool comTermos) {
    std::vector<TkBookScopeKey> implantations;
    std::vector<TkBookPeriodRow> rows;
    for (const TkBookScopeKey& key : Order) {
      const ScopeState& scope = Scopes.at(key);
      if (!scope.Data.ExisteImplantacao) implantations.push_back(key);
      for (const NumberedPeriod& period : scope.Numbered) {
        if (!period.Stored) rows.push_back({key, period.Period});
      }
    }
    Store.Write(implantations, rows, comTermos);
    // Written: a further call stores only what is numbered after this one.
    for (auto& [key, scope] : Scopes) {
      scope.Data.ExisteImplantacao = true;
      for (NumberedPeriod& period : scope.Numbered) period.Stored = true;
    }
  }
};

TkDMControleLivro::TkDMControleLivro()
    : impl_(std::make_unique<Impl>(kDMSQLDataSet().Database())) {}

TkDMControleLivro::~TkDMControleLivro() = default;

void TkDMControleLivro::SetCodigoEmpresa(int code) {
  impl_->Current.CodigoEmpresa = code;
}
void TkDMControleLivro::SetCodigoEstab(int code) {
  impl_->Current.CodigoEstab = code;
}
void TkDMControleLivro::SetDataInicial(TDateTime date) {
  impl_->DataInicial = std::floor(date);
}
void TkDMControleLivro::SetDataFinal(TDateTime date) {
  impl_->DataFinal = std::floor(date);
}
void TkDMControleLivro::SetTipoLivro(int type) {
  impl_->Current.TipoLivro = type;
}

bool TkDMControleLivro::GetImpressaoTodasPaginas() {
  return impl_->Scope().Data.Settings.TodasPaginas;
}

bool TkDMControleLivro::GetFrenteVerso() {
  return impl_->Scope().Data.Settings.FrenteVerso;
}

bool TkDMControleLivro::GetExisteNumeracaoLivro() {
  return impl_->Scope().Data.ExisteImplantacao;
}

int TkDMControleLivro::FolhaFinalLivro() {
  return impl_->Scope().Data.Settings.FolhaFinal;
}

std::string TkDMControleLivro::TextoFolha() {
  return impl_->Scope().Data.Settings.TextoFolha;
}

void TkDMControleLivro::PegarLivroFolha(int& livro, int& folha, TDateTime date) {
  const TkLivroFolha sheet = impl_->Next(std::floor(date), false);
  livro = sheet.Livro;
  folha = sheet.Folha;
}

void TkDMControleLivro::PegarLivroFolhaVerso(int& livro, int& folha, TDateTime date) {
  const TkLivroFolha sheet = impl_->Next(std::floor(date), true);
  livro = sheet.Livro;
  folha = sheet.Folha;
}

void TkDMControleLivro::InserirPeriodoBanco(bool comTermos) {
  impl_->Save(comTermos);
}

std::unique_ptr<TkDMControleLivro> CriarControleLivro() {
  return std::make_unique<TkDMControleLivro>();
}
