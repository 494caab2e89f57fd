// The binding of a run context to a thread.
#include "host/base/run_context.h"

namespace livro {

namespace {

thread_local RunContext* tBound = nullptr;

}  // namespace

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
