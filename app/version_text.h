// The text `livro-icms version` and `--version` print.
#pragma once

#include <optional>
#include <string>

/// "livro-icms <host version>" and "módulo <class> <version>" lines; the module is loaded from
/// `modulePath` or found as the print command finds it (raises when it cannot be loaded).
std::string VersionText(const std::optional<std::string>& modulePath);
