// The one print the server runs at a time (the run's host state is the process's), and who holds
// it, for the page to tell.
#pragma once

#include <mutex>
#include <string>

class RunSlot {
 public:
  /// Takes the slot for `holder` ("impressão de maria"); false when a run holds it.
  bool TryAcquire(const std::string& holder) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (busy_) return false;
    busy_ = true;
    holder_ = holder;
    return true;
  }
  void Release() {
    std::lock_guard<std::mutex> lock(mutex_);
    busy_ = false;
    holder_.clear();
  }
  /// Who holds the slot ("" when free).
  std::string Holder() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return holder_;
  }

 private:
  mutable std::mutex mutex_;
  bool busy_ = false;
  std::string holder_;
};

/// Holds a taken slot for a scope.
class RunSlotHold {
 public:
  explicit RunSlotHold(RunSlot& slot) : slot_(slot) {}
  RunSlotHold(const RunSlotHold&) = delete;
  RunSlotHold& operator=(const RunSlotHold&) = delete;
  ~RunSlotHold() { slot_.Release(); }

 private:
  RunSlot& slot_;
};

/// The page's words for a busy slot.
inline std::string BusyMessage(const RunSlot& slot) {
  const std::string holder = slot.Holder();
  return "Outra operação" + (holder.empty() ? std::string() : " (" + holder + ")") +
         " está em andamento; aguarde o fim dela e tente de novo.";
}
