// Findings of the database check: what was found, where (table, key, column) and the value.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace livro {

enum class CheckSeverity { Error, Warning };

/// The kinds of finding, errors first; the application words each one.
enum class CheckKind {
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

}  // namespace livro
constexpr int kCheckKindCount = static_cast<int>(livro::CheckKind::InvisibleCharacter) + 1;

livro::CheckSeverity SeverityOf(livro::CheckKind kind);

namespace livro {

/// One column of the key of the row a finding is about, with its stored value as text.
struct CheckKeyPart {
  std::string Column;
  std::string Value;
};

/// One finding. `Value` is the stored value as text (none: null) and `StorageType` how the
/// database stores it ("text", "integer", "real", "null", "blob"; empty when not asked);
/// `Details` are the other figures of the kind, in the order its wording uses them.
struct CheckFinding {
  CheckKind Kind = CheckKind::MissingTable;
  CheckSeverity Severity = CheckSeverity::Error;
  std::string Table;
  std::vector<CheckKeyPart> Key;
  std::string Column;
  std::optional<std::string> Value;
  std::string StorageType;
  std::vector<std::optional<std::string>> Details;
};

}  // namespace livro

/// Findings are listed up to this many of each kind; the rest are only counted.
constexpr int kCheckListedPerKind = 20;

namespace livro {

/// The findings of one kind: the first ones listed, and how many there are in all.
struct CheckGroup {
  CheckKind Kind = CheckKind::MissingTable;
  long long Total = 0;
  std::vector<CheckFinding> Listed;
};

/// Everything a check found, grouped by kind in the order of CheckKind.
struct CheckReport {
  std::vector<CheckGroup> Groups;
  /// How many findings of that severity, listed or not.
  long long Count(CheckSeverity severity) const;
  bool HasErrors() const { return Count(CheckSeverity::Error) > 0; }
  /// Whether the check found `table` missing from the database.
  bool IsTableMissing(const std::string& table) const;
};

}  // namespace livro
