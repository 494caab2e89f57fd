// The page's preview in a child process of its own: the hidden command the server starts for each
// preview, laying out the book as the print does and handing its pages over in small PDF parts as
// soon as each is laid out, so the page shows the first while the rest come.
#pragma once

#include "app/command.h"

/// The name of the hidden command.
inline constexpr const char* kServePreviewCommand = "serve-preview";

/// `livro-icms serve-preview`: started by the server, never by a user. Its standard input gives
/// one line {"job": the job's JSON} (a job that stores no numbering). Its events (child_process.h):
/// {"progress": [done, total]}, {"laidOut": pages so far}, {"part": {"file", "first", "last"}} for
/// each part of pages written beside the job's output, {"message": text}, and last {"result":
/// {"status", "pages", "error"?}}. Exits with the run's status.
livro::Command SetupServePreviewCommand(CLI::App& app);
