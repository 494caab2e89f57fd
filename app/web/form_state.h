// The state of the parameter form for the page's choices, as the report module's form rules give
// it: which editors are enabled (and why not), and which fields are wrong.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "host/engine/base_dll.h"

/// {"editors": {field: {"param", "enabled", "reason"?}}, "errors": {field: message},
///  "notes": [...]}: the choices applied one by one to the report's parameters, each change
/// followed by the module's DoParamChange, exactly as the print command applies its options.
/// A blank date is a field not filled in yet: an error only when `forRun` (a print, preview or
/// check needs it).
nlohmann::json FormState(const nlohmann::json& choices, const std::string& database,
                         const TkrwBaseDllClass& reportClass, bool forRun = false);
