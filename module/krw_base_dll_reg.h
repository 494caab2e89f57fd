// Registration of the module's report class: the module-wide class reference.
#pragma once

#include "host/engine/base_dll.h"

/// The registered report class; null until the library's load-time code has run.
extern const TkrwBaseDllClass* FClassDll;
