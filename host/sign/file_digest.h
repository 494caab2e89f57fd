// The SHA-256 of a file, as hex: what a run's manifest records of each output.
#pragma once

#include <string>

namespace livro::sign {

/// The SHA-256 of the file at `path`, 64 lower-case hex digits. Raises std::runtime_error when
/// the file cannot be read.
std::string FileSha256Hex(const std::string& path);

}  // namespace livro::sign
