// A worker process's part of a print run: what the run hands it (a spec file) and what it hands
// back (a result file), and the hidden command that runs it.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "app/app_error.h"
#include "app/command.h"
#include "app/job/print_job.h"
#include "app/print_command.h"
#include "host/fiscal/book_control_store.h"

namespace livro {

/// What a worker prints: the run's job with its establishments, output and trace in the run's
/// private folder; the pipe it tells its progress on.
struct PartSpec {
  livro::PrintJob Job;
  bool EntriesChecked = false;  // the run's check tested the entries' stored values
  std::string Snapshot;         // the run's state of the database (JoinRunSnapshot)
  int ProgressFd = -1;
  std::string ResultPath;
};

/// What a worker printed: the outcome, its messages and the numbering it would have stored.
struct PartResult {
  int Status = kExitRunFailed;  // exit status of the part (kExitPrinted, kExitNothingPrinted...)
  std::string Error;            // the error that ended the part, when it failed
  std::string ErrorOption;      // the option a usage error of the part names ("" for none)
  std::string ErrorValue;       // the value of that option it names ("" for none)
  std::string ErrorKind;        // the error's kind (see RecordPartError)
  std::string ErrorSql;         // the statement a database error is about
  int ErrorCode = 0;            // SQLite's result code of a back end's error
  std::string ErrorSqlState;    // PostgreSQL's SQLSTATE of a back end's error
  PrintOutcome Outcome;
  std::vector<std::pair<std::string, bool>> Messages;  // text, essential
  std::size_t MessagesBeforeStore = 0;  // messages said before the numbering was handed over
  bool HandsNumbering = false;
  bool ComTermos = false;
  std::vector<BookScopeKey> Implantations;
  std::vector<BookPeriodRow> Periods;
};

}  // namespace livro

/// Progress bytes a worker writes on its pipe.
inline constexpr char kProgressPage = 'p';           // a page drawn
inline constexpr char kProgressEstablishment = 'e';  // an establishment done in the drawing pass
inline constexpr char kProgressJoined = 's';  // the part reads the run's state of the database

void WritePartSpec(const livro::PartSpec& spec, const std::string& path);
livro::PartSpec ReadPartSpec(const std::string& path);
void WritePartResult(const livro::PartResult& result, const std::string& path);
/// Raises Exception when the file is missing or not a result.
livro::PartResult ReadPartResult(const std::string& path);

/// The name of the hidden command a worker runs.
inline constexpr const char* kPrintPartCommand = "print-part";
/// `livro-icms print-part SPEC`: prints a part of a run (started by the run, never by a user).
livro::Command SetupPrintPartCommand(CLI::App& app);
