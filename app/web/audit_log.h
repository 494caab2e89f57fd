// The office's audit log, in the database it is about: every print, import and numbering
// stored, with who, when, what and the result (table AUDITORIA, created when missing).
#pragma once

#include <nlohmann/json.hpp>
#include <string>

class AuditLog {
 public:
  /// Records that `user` begins `action` ("impressão", "numeração", "importação") on `what`
  /// in the database `target`; gives the entry's number. Raises the database's error when the
  /// entry cannot be written (the action must not begin then).
  static long long Begin(const std::string& target, const std::string& user,
                         const std::string& action, const std::string& what);
  /// Records the result of entry `id`; never throws (a failure is told on standard error).
  static void End(const std::string& target, long long id, const std::string& result) noexcept;
  /// The last `limit` entries, newest first: [{"id", "when", "user", "action", "what",
  /// "result"}]; empty when the database has no log yet.
  static nlohmann::json List(const std::string& target, int limit);
};
