// Findings of the database check: what was found, where (table, key, column) and the value.
#pragma once

#include <optional>
#include <string>
#include <vector>

enum class TkCheckSeverity { Error, Warning };

/// The kinds of finding, errors first; the application words each one.
enum class TkCheckKind {
  // Errors: the book would be wrong or the run would fail.
  MissingTable,
  TableNotReadable,
  MissingColumn,
  StateNotRegistered,
  StateWithoutRegimeTable,
  InvalidDate,
  AmountNotNumber,
  AmountOutOfRange,
  CodeNotInteger,
  InvalidOrigin,
  InvalidCfop,
  EntryWithoutEstablishment,
  PeriodEndsBeforeStart,
  PeriodsOverlap,
  FirstSheetAfterLast,
  LastSheetBelowOne,
  EmptySheetCaption,
  NumberingOverlap,
  // Warnings: the book prints, but a person should look.
  CfopWithoutDescription,
  StateWithoutName,
  EstablishmentWithoutRegime,
  EstablishmentWithoutPeriod,
  PeriodWithoutSummary,
  ExitsDebitDiffers,
  EntriesCreditDiffers,
  OwnIcmsToCollectDiffers,
  SummaryArithmeticDiffers,
  ActivityEndedBeforePeriod,
  CfopAgainstOrigin,
  NameMissing,
  InvisibleCharacter,
};
constexpr int kCheckKindCount = static_cast<int>(TkCheckKind::InvisibleCharacter) + 1;

TkCheckSeverity SeverityOf(TkCheckKind kind);

/// One column of the key of the row a finding is about, with its stored value as text.
struct TkCheckKeyPart {
  std::string Column;
  std::string Value;
};

/// One finding. `Value` is the stored value as text (none: null) and `StorageType` how the
/// database stores it ("text", "integer", "real", "null", "blob"; empty when not asked);
/// `Details` are the other figures of the kind, in the order its wording uses them.
struct TkCheckFinding {
  TkCheckKind Kind = TkCheckKind::MissingTable;
  TkCheckSeverity Severity = TkCheckSeverity::Error;
  std::string Table;
  std::vector<TkCheckKeyPart> Key;
  std::string Column;
  std::optional<std::string> Value;
  std::string StorageType;
  std::vector<std::optional<std::string>> Details;
};

/// Findings are listed up to this many of each kind; the rest are only counted.
constexpr int kCheckListedPerKind = 20;

/// The findings of one kind: the first ones listed, and how many there are in all.
struct TkCheckGroup {
  TkCheckKind Kind = TkCheckKind::MissingTable;
  long long Total = 0;
  std::vector<TkCheckFinding> Listed;
};

/// Everything a check found, grouped by kind in the order of TkCheckKind.
struct TkCheckReport {
  std::vector<TkCheckGroup> Groups;
  /// How many findings of that severity, listed or not.
  long long Count(TkCheckSeverity severity) const;
  bool HasErrors() const { return Count(TkCheckSeverity::Error) > 0; }
  /// Whether the check found `table` missing from the database.
  bool IsTableMissing(const std::string& table) const;
};
