// The page's "Verificar dados": the database check of the chosen scope, as the print runs it.
#pragma once

#include <nlohmann/json.hpp>

#include "app/options.h"

/// Checks the database of `options` for the print they describe: {"findings": [{"severity":
/// "erro"|"aviso", "text"}], "errorCount", "warningCount", "stopsPrint", "summary"}; the texts
/// are the command line's lines. Raises the database's error when it cannot be read.
nlohmann::json CheckForPrint(const PrintOptions& options);
