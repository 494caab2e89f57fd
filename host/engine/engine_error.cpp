// The engine's error and the messages several of its parts raise.
#include "host/engine/engine_error.h"

EEngineError::~EEngineError() = default;

EEngineError EEngineError::InvalidLayout(const std::string& detail) {
  return EEngineError("Layout inválido: " + detail);
}

EEngineError EEngineError::NotInLayout(const std::string& kind, const std::string& name) {
  return EEngineError(kind + " \"" + name + "\" não existe no layout.");
}

EEngineError EEngineError::WithoutLayout(const std::string& what) {
  return EEngineError(what + " sem layout.");
}
