// Session ids, their hashes and expiry; the login throttle's waits.
#include "app/web/sessions.h"

#include <sodium.h>

#include <algorithm>
#include <stdexcept>

#include "app/web/access_token.h"

namespace {

// Keeps login sessions in memory and makes repeated login failures wait. The random id that Open
// returns goes to the caller once; the map knows it only by its hash, so Find and Close hash what
// they are given. Callers pass the current time in, and Open and Find drop expired entries before
// they look. The public methods take the mutex, which is not recursive, and Expire relies on its
// caller holding it.
constexpr std::size_t kMaxSessions = 10000;
constexpr std::size_t kMaxThrottled = 10000;
constexpr int kFirstWaitSeconds = 2;
constexpr int kLongestWaitSeconds = 300;

std::string IdHash(const std::string& id) {
  if (sodium_init() < 0) throw std::runtime_error("a biblioteca libsodium não pôde ser iniciada");
  unsigned char hash[crypto_generichash_BYTES];
  crypto_generichash(hash, sizeof hash, reinterpret_cast<const unsigned char*>(id.data()),
                     id.size(), nullptr, 0);
  return std::string(reinterpret_cast<const char*>(hash), sizeof hash);
}

}  // namespace

std::string SessionStore::Open(const std::string& user, unsigned permissions,
                               Clock::time_point now) {
  const std::string id = NewAccessToken();
  std::lock_guard<std::mutex> lock(mutex_);
  // Expired sessions go first, so a live one is put out only when 10000 live ones remain.
  Expire(now);
  if (sessions_.size() >= kMaxSessions) {
    // the oldest session goes
    auto oldest = std::min_element(
        sessions_.begin(), sessions_.end(),
        [](const auto& a, const auto& b) { return a.second.opened < b.second.opened; });
    sessions_.erase(oldest);
  }
  sessions_[IdHash(id)] = Entry{{user, permissions, NewAccessToken()}, now, now};
  return id;
}

std::optional<SessionInfo> SessionStore::Find(const std::string& id, Clock::time_point now) {
  if (id.empty()) return std::nullopt;
  std::lock_guard<std::mutex> lock(mutex_);
  Expire(now);
  const auto it = sessions_.find(IdHash(id));
  if (it == sessions_.end()) return std::nullopt;
  // Only the idle time restarts; the opening time stays, so a session in constant use still ends 8
  // hours after its login.
  it->second.used = now;
  return it->second.info;
}

void SessionStore::Close(const std::string& id) {
  std::lock_guard<std::mutex> lock(mutex_);
  sessions_.erase(IdHash(id));
}

void SessionStore::CloseUser(const std::string& user) {
  std::lock_guard<std::mutex> lock(mutex_);
  std::erase_if(sessions_, [&user](const auto& s) { return s.second.info.user == user; });
}

void SessionStore::Expire(Clock::time_point now) {
  std::erase_if(sessions_, [now](const auto& s) {
    return now - s.second.opened >= kSessionLifetime || now - s.second.used >= kSessionIdleTime;
  });
}

int LoginThrottle::WaitSeconds(const std::string& key, Clock::time_point now) {
  std::lock_guard<std::mutex> lock(mutex_);
  const auto it = entries_.find(key);
  if (it == entries_.end() || it->second.until <= now) return 0;
  const auto left = std::chrono::ceil<std::chrono::seconds>(it->second.until - now).count();
  return static_cast<int>(std::max<long long>(left, 1));
}

// The count outlives the wait: only a success or making room for a new key clears it, so a failure
// after a wait doubles the next one.
void LoginThrottle::Failed(const std::string& key, Clock::time_point now) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (entries_.size() >= kMaxThrottled && entries_.count(key) == 0) {
    std::erase_if(entries_, [now](const auto& e) { return e.second.until <= now; });
    if (entries_.size() >= kMaxThrottled) entries_.erase(entries_.begin());
  }
  Entry& e = entries_[key];
  ++e.failures;
  if (e.failures < kFreeFailures) return;
  // The third failure waits 2 s (2 << 0), the fourth 4 s, the tenth 256 s, and from the eleventh
  // on 300 s. The cap of 16 keeps the shift within an int however many failures follow.
  const int doublings = std::min(e.failures - kFreeFailures, 16);
  const int wait = std::min(kFirstWaitSeconds << doublings, kLongestWaitSeconds);
  e.until = now + std::chrono::seconds(wait);
}

void LoginThrottle::Succeeded(const std::string& key) {
  std::lock_guard<std::mutex> lock(mutex_);
  entries_.erase(key);
}
