// Errors to messages and exit statuses.
#include "app/exit_status.h"

#include <string>

#include "app/app_error.h"
#include "app/cli_text.h"
#include "host/db/db_error.h"

namespace {

// The message as the user sees it: technical detail (the statement of a database error) only with
// --verbose.
std::string VisibleMessage(const std::exception& error, bool verbose) {
  std::string message = error.what();
  if (verbose) {
    const auto* db = dynamic_cast<const EDbError*>(&error);
    if (db != nullptr && !db->Sql().empty()) message += "\nSQL: " + db->Sql();
  }
  return message;
}

}  // namespace

int ReportError(const std::exception& error, const CLI::App& app, bool verbose, std::FILE* err) {
  if (const auto* parse = dynamic_cast<const CLI::ParseError*>(&error)) {
    // CLI11 raises a help request as an exception too; help() answers for the subcommand that was
    // parsed.
    if (dynamic_cast<const CLI::Success*>(parse) != nullptr) {
      std::fputs(app.help().c_str(), stdout);
      return kExitPrinted;
    }
    std::fprintf(err, "livro-icms: %s\n", ParseErrorText(*parse, app).c_str());
    return kExitUsage;
  }
  std::fprintf(err, "livro-icms: %s\n", VisibleMessage(error, verbose).c_str());
  if (const auto* known = dynamic_cast<const AppError*>(&error)) return known->Status();
  return kExitRunFailed;
}
