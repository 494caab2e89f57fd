// The engine's error: a layout that cannot be read or a report that asks it for what it lacks.
#pragma once

#include <string>

#include "host/base/exception.h"

/// Raised by the layouts, the report and its sub-reports, the parameters and the text wrapping.
class EEngineError : public Exception {
 public:
  using Exception::Exception;
  ~EEngineError() override;

  /// A layout that is not one: "Layout inválido: DETAIL".
  static EEngineError InvalidLayout(const std::string& detail);
  /// An item of `kind` ("Etiqueta", "Forma") that the layout does not have.
  static EEngineError NotInLayout(const std::string& kind, const std::string& name);
  /// A report or sub-report (`what`) used without its layout.
  static EEngineError WithoutLayout(const std::string& what);
};
