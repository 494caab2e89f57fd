// Signing a written book with an A1 certificate: the options `sign` and `print --sign` share
// and the signing of one file into another (or into itself).
#pragma once

#include <CLI/CLI.hpp>
#include <optional>
#include <string>

struct SignOptions {
  std::string certificate;                  // --cert / print --sign: the .p12 file
  std::string profile = "icp-brasil";       // --profile icp-brasil|pades
  std::optional<std::string> passwordFile;  // --password-file
  std::optional<std::string> policyHash;    // --policy-hash: the AD-RB policy's hash, hex
};

/// Adds --profile, --password-file and --policy-hash to `command`, bound to `options`.
void AddSignOptions(CLI::App& command, SignOptions& options);

/// Checks the options before anything is read (raises UsageError for an unknown profile or a
/// malformed policy hash).
void CheckSignOptions(const SignOptions& options);

/// What one signing did.
struct SignedBook {
  std::string signerName;
  int signatures = 0;  // the file's signatures, the new one included
};

/// Signs the PDF `input` into `output` (a temporary name renamed when complete; `output` may be
/// `input`). The password is read as ReadCertPassword says. Raises SignError (exit 1, nothing
/// written) for a refused certificate, a wrong password or an unreadable PDF.
SignedBook SignBookFile(const std::string& input, const std::string& output,
                        const SignOptions& options);
