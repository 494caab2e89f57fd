// The office server's sessions: a random id in an expiring cookie, the account it belongs to and
// the token its page's requests carry; ids are kept only as hashes.
#pragma once

#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <string>

/// How long a session lasts from its login, and without a request.
inline constexpr std::chrono::hours kSessionLifetime{8};
inline constexpr std::chrono::minutes kSessionIdleTime{60};

struct SessionInfo {
  std::string user;
  unsigned permissions = 0;
  std::string requestToken;  // the header token of the session's state-changing requests
};

class SessionStore {
 public:
  using Clock = std::chrono::steady_clock;

  /// Opens a session for `user`; gives its id (the cookie's value).
  std::string Open(const std::string& user, unsigned permissions, Clock::time_point now);
  /// The session of `id`, its idle time restarted; nullopt when none or expired.
  std::optional<SessionInfo> Find(const std::string& id, Clock::time_point now);
  void Close(const std::string& id);
  /// Ends every session of `user` (its account changed or went).
  void CloseUser(const std::string& user);

 private:
  struct Entry {
    SessionInfo info;
    Clock::time_point opened, used;
  };
  void Expire(Clock::time_point now);

  std::mutex mutex_;
  std::map<std::string, Entry> sessions_;  // by the hash of the id
};

/// Slows login down after failures: past a few in a row for one key (an account or an address),
/// each further attempt must wait a time that doubles, up to a few minutes.
class LoginThrottle {
 public:
  using Clock = std::chrono::steady_clock;
  /// Failures in a row that are let through without a wait.
  static constexpr int kFreeFailures = 3;

  /// Seconds `key` must still wait before it may try again (0: it may).
  int WaitSeconds(const std::string& key, Clock::time_point now);
  void Failed(const std::string& key, Clock::time_point now);
  void Succeeded(const std::string& key);

 private:
  struct Entry {
    int failures = 0;
    Clock::time_point until;
  };
  std::mutex mutex_;
  std::map<std::string, Entry> entries_;
};
