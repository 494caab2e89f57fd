// TkDMControleLivro: hands out book and sheet numbers by the rules written in book_control.h.
#include "host/fiscal/book_control.h"

#include <cmath>
#include <map>
#include <optional>
#include <vector>

#include "host/base/exception.h"
#include "host/base/format_float.h"
#include "host/base/strings.h"
#include "host/db/database.h"
#include "host/fiscal/book_control_store.h"
#include "host/fiscal/fiscal_error.h"

namespace {

/// A period numbered during this module's life.
struct NumberedPeriod {
  livro::BookPeriod Period;
  bool Stored = false;       // already in CONTROLELIVROPERIODO: never written again
  livro::LivroFolha StoredFim;  // stored: its last sheet as stored
  int Folhas = 0;            // sheets handed out for it
  bool PassouDoFim = false;  // stored: a sheet was asked for after its stored last one
};

NumberedPeriod Numbered(const livro::BookPeriod& period, bool stored) {
  NumberedPeriod numbered;
  numbered.Period = period;
  numbered.Stored = stored;
  return numbered;
}

std::string Numero(int n) {
  return FormatFloat("0000", n);
}

std::string Folha(const livro::LivroFolha& s) {
  return "livro " + Numero(s.Livro) + ", folha " + Numero(s.Folha);
}

std::string Periodo(const livro::BookPeriod& p) {
  return DateToStr(p.DataInicial) + " a " + DateToStr(p.DataFinal);
}

/// How to renumber the scope's book from `from` on.
std::string ComoRenumerar(const livro::BookScopeKey& key, TDateTime from) {
  return " Nada foi impresso nem gravado. Para renumerar a partir desse período, apague a "
         "numeração gravada com \"livro-icms numbering reset --db BANCO --establishment " +
         IntToStr(key.CodigoEmpresa) + ":" + IntToStr(key.CodigoEstab) + " --from " +
         DateToStr(from) + "\" e imprima de novo com --update-numbering.";
}

/// The numbering of one scope: what the database holds and what this module handed out.
struct ScopeState {
  livro::BookScopeKey Key;
  livro::BookScopeData Data;
  std::vector<NumberedPeriod> Numbered;   // in the order of their first page
  std::optional<std::size_t> LastPeriod;  // index in Numbered of the last page's period
  livro::LivroFolha Last;                 // book and sheet of the last page handed out
  TDateTime LastDate = 0;                 // the date the last page was asked for
  /// Periods printed without a numbered page, with where the book stands after them.
  std::vector<livro::BookPeriod> Unnumbered;
};

bool Holds(const livro::BookPeriod& period, TDateTime day) {
  return period.DataInicial <= day && day <= period.DataFinal;
}

/// The calendar month of `day`.
livro::BookPeriod CalendarMonth(TDateTime day) {
  int year = 0, month = 0, dayOfMonth = 0;
  DecodeDate(day, year, month, dayOfMonth);
  livro::BookPeriod period;
  period.DataInicial = EncodeDate(year, month, 1);
  const int nextYear = month == 12 ? year + 1 : year;
  const int nextMonth = month == 12 ? 1 : month + 1;
  period.DataFinal = IncDay(EncodeDate(nextYear, nextMonth, 1), -1);
  return period;
}

}  // namespace

struct TkDMControleLivro::Impl {
  explicit Impl(livro::Database& db) : Store(db) {}

  livro::BookControlStore Store;
  livro::BookScopeKey Current;
  TDateTime DataInicial = 0;
  TDateTime DataFinal = 0;
  std::map<livro::BookScopeKey, ScopeState> Scopes;
  std::vector<livro::BookScopeKey> Order;  // scopes in the order they were first used
  ScopeState* Active = nullptr;
  std::string Falha;  // the first numbering error raised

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
    for (const livro::BookPeriod& stored : scope.Data.Stored) {
      if (Holds(stored, day)) return Numbered(stored, true);
    }
    for (const livro::BookPeriod& assessment : scope.Data.Assessment) {
      if (Holds(assessment, day)) return Numbered(assessment, false);
    }
    return Numbered(CalendarMonth(day), false);
  }

  /// A new book begins between the page of `before` (asked for `beforeDay`) and the first page
  /// of `period` (asked for `day`): when an assessment period follows `before` no later than
  /// `period`, the book breaks if that following period ends in a listed month (the period right
  /// after the last one of a book ends in a month in which a new book begins, as the report's
  /// break test reads it, also when that period itself is not printed); otherwise `period` lies
  /// in a later book-month segment.
  static bool StartsNewBook(const ScopeState& scope, const livro::BookPeriod& before,
                            TDateTime beforeDay, const livro::BookPeriod& period, TDateTime day) {
    const livro::BookMonths& months = scope.Data.Settings.Months;
    if (months.Empty()) return false;
    for (const livro::BookPeriod& following : scope.Data.Assessment) {
      if (following.DataInicial <= before.DataInicial) continue;
      if (following.DataInicial > period.DataInicial) break;
      return months.Contains(MonthOf(following.DataFinal));
    }
    return months.Segment(day) > months.Segment(beforeDay);
  }

  /// The first sheet of a period that is not stored.
  static livro::LivroFolha FirstSheet(const ScopeState& scope, const livro::BookPeriod& period,
                                      TDateTime day) {
    const livro::BookSettings& settings = scope.Data.Settings;
    std::optional<livro::LivroFolha> previous;
    livro::BookPeriod previousPeriod;
    TDateTime previousDay = 0;
    if (scope.LastPeriod) {
      previous = scope.Last;
      previousPeriod = scope.Numbered[*scope.LastPeriod].Period;
      previousDay = scope.LastDate;
    }
    // The last stored period that ends before this one starts, when it ends after that page.
    for (const livro::BookPeriod& stored : scope.Data.Stored) {
      if (stored.DataFinal < period.DataInicial && (!previous || stored.DataFinal > previousDay)) {
        previous = stored.Fim;
        previousPeriod = stored;
        previousDay = stored.DataFinal;
      }
    }
    if (!previous) return {settings.LivroInicial, settings.FolhaInicial};
    // A period printed after that page without a numbered page of its own is where the book may
    // have broken.
    auto later = [&](const livro::BookPeriod& printed) {
      if (printed.DataFinal < period.DataInicial && printed.DataFinal > previousDay) {
        previousPeriod = printed;
        previousDay = printed.DataFinal;
      }
    };
    for (const livro::BookPeriod& printed : scope.Unnumbered) later(printed);
    for (const livro::BookPeriod& printed : scope.Data.Positions) later(printed);
    return FirstSheetOfPeriod(
        *previous, StartsNewBook(scope, previousPeriod, previousDay, period, day), settings);
  }

  /// Runs `step`; a numbering error it raises is kept, so that the numbering is never stored.
  template <class F>
  auto Guarded(F step) {
    try {
      return step();
    } catch (const Exception& e) {
      if (Falha.empty()) Falha = e.what();
      throw;
    }
  }

  /// Raises when the stored period `p` was printed on other sheets than it has stored.
  static void CheckStored(const ScopeState& scope, const NumberedPeriod& p) {
    if (!p.Stored || (!p.PassouDoFim && p.Period.Fim == p.StoredFim)) return;
    std::string gravadas = Folha(p.Period.Inicio) + " a " + Folha(p.StoredFim);
    if (p.Period.Inicio.Livro == p.StoredFim.Livro) {
      gravadas =
          IntToStr(p.StoredFim.Folha - p.Period.Inicio.Folha + 1) + " folhas (" + gravadas + ")";
    }
    throw EFiscalError("O período " + Periodo(p.Period) + " tem numeração gravada em " + gravadas +
                       ", mas a impressão dele agora ocupa " + IntToStr(p.Folhas) +
                       (p.Folhas == 1 ? " folha." : " folhas.") +
                       ComoRenumerar(scope.Key, p.Period.DataInicial));
  }

  /// The current scope's last period, when it is done, kept its stored sheets.
  void CheckLast() {
    if (Scopes.find(Current) == Scopes.end()) return;
    const ScopeState& scope = Scope();
    if (scope.LastPeriod) CheckStored(scope, scope.Numbered[*scope.LastPeriod]);
  }

  /// `verso`: the blank back of the last page, in that page's book.
  livro::LivroFolha Next(TDateTime day, bool verso) {
    ScopeState& scope = Scope();
    if (scope.LastPeriod && Holds(scope.Numbered[*scope.LastPeriod].Period, day)) {
      NumberedPeriod& current = scope.Numbered[*scope.LastPeriod];
      if (current.Stored && scope.Last == current.StoredFim) current.PassouDoFim = true;
      const livro::LivroFolha next =
          verso ? NextSheetSameBook(scope.Last) : NextSheet(scope.Last, scope.Data.Settings);
      return Hand(scope, *scope.LastPeriod, next, day);
    }
    // The period of the last page is done.
    if (scope.LastPeriod) CheckStored(scope, scope.Numbered[*scope.LastPeriod]);
    NumberedPeriod period = PeriodOf(scope, day);
    // A period whose pages come back after another period's runs on with the current numbering.
    for (std::size_t i = 0; i < scope.Numbered.size(); ++i) {
      if (scope.Numbered[i].Period.DataInicial == period.Period.DataInicial) {
        return Hand(scope, i, NextSheet(scope.Last, scope.Data.Settings), day);
      }
    }
    const livro::LivroFolha first =
        period.Stored ? period.Period.Inicio : FirstSheet(scope, period.Period, day);
    period.Period.Inicio = first;
    if (period.Stored) period.StoredFim = period.Period.Fim;
    scope.Numbered.push_back(period);
    return Hand(scope, scope.Numbered.size() - 1, first, day);
  }

  /// Raises when a sheet of a period without stored numbering reaches the stored sheets of a
  /// later period: the same number would be printed twice in the book.
  static void CheckBeforeStored(const ScopeState& scope, const NumberedPeriod& p,
                                const livro::LivroFolha& sheet) {
    if (p.Stored) return;
    for (const livro::BookPeriod& stored : scope.Data.Stored) {
      if (stored.DataInicial <= p.Period.DataFinal) continue;
      if (sheet < stored.Inicio) return;
      throw EFiscalError("A numeração do período " + Periodo(p.Period) +
                         ", que não tem numeração gravada, chega ao " + Folha(sheet) +
                         " e usa folhas já gravadas para o período " + Periodo(stored) +
                         " (a partir do " + Folha(stored.Inicio) + ")." +
                         ComoRenumerar(scope.Key, p.Period.DataInicial));
    }
  }

  static livro::LivroFolha Hand(ScopeState& scope, std::size_t periodIndex, livro::LivroFolha sheet,
                                TDateTime day) {
    CheckBeforeStored(scope, scope.Numbered[periodIndex], sheet);
    ++scope.Numbered[periodIndex].Folhas;
    scope.Numbered[periodIndex].Period.Fim = sheet;
    scope.LastPeriod = periodIndex;
    scope.Last = sheet;
    scope.LastDate = day;
    return sheet;
  }

  void Save(bool comTermos) {
    // A numbering that went wrong is never stored.
    if (!Falha.empty()) throw EFiscalError(Falha);
    for (const auto& [key, scope] : Scopes) {
      if (scope.LastPeriod) CheckStored(scope, scope.Numbered[*scope.LastPeriod]);
    }
    std::vector<livro::BookScopeKey> implantations;
    std::vector<livro::BookPeriodRow> rows;
    for (const livro::BookScopeKey& key : Order) {
      const ScopeState& scope = Scopes.at(key);
      if (!scope.Data.ExisteImplantacao) implantations.push_back(key);
      for (const NumberedPeriod& period : scope.Numbered) {
        if (!period.Stored) rows.push_back({key, period.Period});
      }
      for (const livro::BookPeriod& period : scope.Unnumbered) {
        livro::BookPeriodRow row{key, period};
        row.SoPosicao = true;
        rows.push_back(row);
      }
    }
    Store.Write(implantations, rows, comTermos);
    // Written: a further call stores only what is numbered after this one.
    for (auto& [key, scope] : Scopes) {
      scope.Data.ExisteImplantacao = true;
      for (NumberedPeriod& period : scope.Numbered) {
        period.Stored = true;
        period.StoredFim = period.Period.Fim;
      }
      scope.Data.Positions.insert(scope.Data.Positions.end(), scope.Unnumbered.begin(),
                                  scope.Unnumbered.end());
      scope.Unnumbered.clear();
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
  return LastSheetOfBook(impl_->Scope().Data.Settings);
}

std::string TkDMControleLivro::TextoFolha() {
  return impl_->Scope().Data.Settings.TextoFolha;
}

void TkDMControleLivro::PegarLivroFolha(int& livro, int& folha, TDateTime date) {
  const livro::LivroFolha sheet =
      impl_->Guarded([&] { return impl_->Next(std::floor(date), false); });
  livro = sheet.Livro;
  folha = sheet.Folha;
}

void TkDMControleLivro::PegarLivroFolhaVerso(int& livro, int& folha, TDateTime date) {
  const livro::LivroFolha sheet =
      impl_->Guarded([&] { return impl_->Next(std::floor(date), true); });
  livro = sheet.Livro;
  folha = sheet.Folha;
}

bool TkDMControleLivro::ContinuaNoVerso(TDateTime date) {
  return impl_->Guarded([&] {
    const ScopeState& scope = impl_->Scope();
    const TDateTime day = std::floor(date);
    const NumberedPeriod period = Impl::PeriodOf(scope, day);
    // Where the book stood after the last period printed before this one.
    const livro::BookPeriod* position = nullptr;
    for (const livro::BookPeriod& p : scope.Data.Positions) {
      if (p.DataFinal < period.Period.DataInicial) position = &p;
    }
    if (position == nullptr || !position->VersoSeguinte) return false;
    const livro::BookPeriod* previous = nullptr;
    for (const livro::BookPeriod& stored : scope.Data.Stored) {
      if (stored.DataFinal < period.Period.DataInicial) previous = &stored;
    }
    if (previous == nullptr) return false;
    // The first page of a new book is a front.
    const livro::LivroFolha first =
        period.Stored ? period.Period.Inicio : Impl::FirstSheet(scope, period.Period, day);
    return first.Livro == previous->Fim.Livro;
  });
}

void TkDMControleLivro::MarcarVersoSeguinte(TDateTime date, bool verso) {
  ScopeState& scope = impl_->Scope();
  const TDateTime day = std::floor(date);
  if (scope.LastPeriod && Holds(scope.Numbered[*scope.LastPeriod].Period, day)) {
    NumberedPeriod& period = scope.Numbered[*scope.LastPeriod];
    if (!period.Stored) period.Period.VersoSeguinte = verso;
    return;
  }
  // A period that got no numbered page: stored with where the book stands, unless it is.
  livro::BookPeriod period = Impl::PeriodOf(scope, day).Period;
  for (const livro::BookPeriod& p : scope.Data.Positions) {
    if (p.DataInicial == period.DataInicial) return;
  }
  for (livro::BookPeriod& p : scope.Unnumbered) {
    if (p.DataInicial == period.DataInicial) {
      p.VersoSeguinte = verso;
      return;
    }
  }
  period.VersoSeguinte = verso;
  scope.Unnumbered.push_back(period);
}

TDateTime TkDMControleLivro::FimPeriodoSeguinte(TDateTime date) {
  const TDateTime day = std::floor(date);
  if (const std::optional<TDateTime> end = impl_->Store.NextAssessmentEnd(impl_->Current, day)) {
    return *end;
  }
  return CalendarMonth(IncDay(day, 1)).DataFinal;
}

void TkDMControleLivro::ConferirNumeracaoGravada() {
  impl_->Guarded([&] {
    impl_->CheckLast();
    return 0;
  });
}

void TkDMControleLivro::InserirPeriodoBanco(bool comTermos) {
  impl_->Save(comTermos);
}

std::unique_ptr<TkDMControleLivro> CriarControleLivro() {
  return std::make_unique<TkDMControleLivro>();
}
