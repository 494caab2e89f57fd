// The one run (print, preview, check, import) the server does at a time.
#pragma once

#include <mutex>

class RunSlot {
 public:
  /// Takes the slot; false when a run holds it.
  bool TryAcquire() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (busy_) return false;
    busy_ = true;
    return true;
  }
  void Release() {
    std::lock_guard<std::mutex> lock(mutex_);
    busy_ = false;
  }

 private:
  std::mutex mutex_;
  bool busy_ = false;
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
