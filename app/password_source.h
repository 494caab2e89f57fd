// The certificate's password: from a file, an environment variable or the terminal, never from
// the command line.
#pragma once

#include <optional>
#include <string>

/// The environment variable that may hold the certificate's password.
constexpr const char* kCertPasswordVariable = "LIVRO_ICMS_CERT_PASSWORD";

/// The password: the first line of `passwordFile` when given, else the environment variable when
/// set, else asked on the terminal without echo. Raises UsageError when none of them gives one,
/// AppError(1) when the file cannot be read.
std::string ReadCertPassword(const std::optional<std::string>& passwordFile);

/// Overwrites `secret` before it is let go.
void ForgetSecret(std::string& secret) noexcept;
