// The server's print in a child process of its own: the hidden command the server starts for each
// print, reading the job on its standard input and telling the server its progress, messages,
// question and result in JSON lines (child_process.h).
#pragma once

#include "app/command.h"

/// The name of the hidden command.
inline constexpr const char* kServePrintCommand = "serve-print";

/// `livro-icms serve-print`: started by the server, never by a user. Its standard input gives
/// one line {"job": the job's JSON}, then one line per question asked: the index of the button
/// chosen (its end answers with the last button). Its events: {"progress": [done, total]},
/// {"pages": n}, {"message": text}, {"question": {"text", "buttons"}}, and last {"result":
/// {"status", "pageCount", "files", "closingLine", "lateInterrupt", "error"?, "findings"?}}.
/// Exits with the run's status.
livro::Command SetupServePrintCommand(CLI::App& app);
