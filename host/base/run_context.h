// What one run owns of the host (its default connection, layout folder, UI, numbering sink and the
// data its providers hand each other), so that two runs in one process never meet.
#pragma once

#include "host/base/part_set.h"

namespace livro {

/// The state of one run. Each host library keeps its own part here (one object per type, made
/// on first use, destroyed with the context); the host's free functions reach the part of the
/// context bound to the calling thread (CurrentRunContext).
class RunContext {
 public:
  /// This context's part of type `T` (default-constructed on first use).
  template <class T>
  T& Part() {
    return parts_.Part<T>();
  }

 private:
  PartSet parts_;
};

/// The context bound to the calling thread (RunContextScope), else the process's own: the one
/// that code outside any run (a command other than print, a test) sets and reads.
RunContext& CurrentRunContext();

/// Binds `context` to the calling thread while it lives; the previous binding comes back after.
class RunContextScope {
 public:
  explicit RunContextScope(RunContext& context);
  ~RunContextScope();
  RunContextScope(const RunContextScope&) = delete;
  RunContextScope& operator=(const RunContextScope&) = delete;

 private:
  RunContext* previous_;
};

}  // namespace livro
