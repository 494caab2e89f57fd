// The run context's parts and the binding of a context to a thread.
#include "host/base/run_context.h"

namespace livro {

namespace {

thread_local RunContext* tBound = nullptr;

}  // namespace

RunContext::RunContext() = default;

// Parts go in the reverse order of their making: a later part may hold on to an earlier one.
RunContext::~RunContext() {
  while (!parts_.empty()) parts_.pop_back();
}

void* RunContext::Find(std::type_index type, Maker make) {
  const std::lock_guard<std::mutex> lock(mutex_);
  for (const auto& [kind, part] : parts_) {
    if (kind == type) return part.get();
  }
  return parts_.emplace_back(type, make()).second.get();
}

RunContext& CurrentRunContext() {
  if (tBound != nullptr) return *tBound;
  static RunContext process;
  return process;
}

RunContextScope::RunContextScope(RunContext& context) : previous_(tBound) {
  tBound = &context;
}

RunContextScope::~RunContextScope() {
  tBound = previous_;
}

}  // namespace livro
