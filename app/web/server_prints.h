// The server's prints, several at once, each in a child process of its own (print_child.h):
// prints of different databases run side by side, as many as there are cores; a print that
// stores the numbering holds its database alone and the others of that database take turns
// behind it, as runs of the command line wait for its lock. An account runs one print of a
// database at a time; its progress, messages and question are read and answered by the page,
// the books go to the output folder and every run to the audit log.
#pragma once

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/options.h"
#include "app/web/output_folder.h"

/// One print the page asks for.
struct PrintRequest {
  PrintOptions options;       // the checked choices (database, establishments, period, ...)
  std::string databaseId;     // the served database's id
  std::string user;           // who asks
  nlohmann::json federalIds;  // "EMP:EST" -> CNPJ of the database's establishments
  std::string what;           // the print in words, for the audit log
};

class ServerPrints {
 public:
  /// At most `maxRunning` prints run at once; their logs go to `workFolder`.
  ServerPrints(OutputFolder& outputs, std::string workFolder, int maxRunning);
  ServerPrints(const ServerPrints&) = delete;
  ServerPrints& operator=(const ServerPrints&) = delete;
  /// Shutdown.
  ~ServerPrints();

  /// Starts the print, or lines it up for its database's turn or a free core; "" when it was
  /// taken, else the page's words why not (the account's print of that database is not over).
  /// Raises when the print's job or output folder cannot be made (nothing is started then).
  std::string Start(const PrintRequest& request);
  /// The last print of `user` of `databaseId` ("": of any database): {"state": "idle"|"waiting"|
  /// "running"|"asking"|"done"|"cancelled"|"empty"|"failed", "done", "total", "pages",
  /// "messages", "user", "database", "holder", "waitingFor"?, "question"?: {"text", "buttons"},
  /// "error"?, "files"?: [paths], "file"?, "pageCount"}; "holder" names the print that holds the
  /// database (this one, or the one it waits for).
  nlohmann::json Status(const std::string& user, const std::string& databaseId) const;
  /// Every print waiting or running, in the order they were asked for: [{"user", "database",
  /// "what", "state", "pages"}].
  nlohmann::json Runs() const;
  /// Answers the pending question of `user`'s print of `databaseId` ("": the one that asks) with
  /// the button at `index`; false when none is pending or the index is not one of its buttons.
  bool Answer(int index, const std::string& user, const std::string& databaseId);
  /// Whether `user` has a print of `databaseId` waiting or running.
  bool Busy(const std::string& user, const std::string& databaseId) const;
  /// The print that stores the numbering of `databaseId` now, in words ("" for none).
  std::string NumberingHolder(const std::string& databaseId) const;
  /// Answers the pending questions with their last button, ends the prints still waiting and
  /// waits for those running.
  void Shutdown();

 private:
  struct Print;
  void Run(Print& print);
  bool MayStart(const Print& print) const;
  const Print* HeldBy(const Print& print) const;
  void Execute(Print& print);
  void Finish(Print& print, const nlohmann::json& result, int exitStatus,
              const std::string& errorFile);
  nlohmann::json StatusOf(const Print& print) const;
  const Print* Find(const std::string& user, const std::string& databaseId) const;

  OutputFolder& outputs_;
  std::string workFolder_;
  int maxRunning_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::unique_ptr<Print>> prints_;        // the last of each account and database
  std::map<std::string, std::vector<Print*>> turns_;  // each database's prints, in order
  int running_ = 0;
  long long started_ = 0;
  bool shuttingDown_ = false;
};
