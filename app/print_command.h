// `livro-icms print`: prints the book of the chosen establishments and range.
#pragma once

#include "app/command.h"
#include "app/options.h"

/// Runs the print; returns the exit status (0 printed, 1 the run raised, 3 cancelled, 4 no page
/// printed). Bad usage
/// raises UsageError.
int RunPrint(const PrintOptions& options, const TkUiFlags& flags);
