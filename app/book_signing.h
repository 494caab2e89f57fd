// Signing a written book with an A1 certificate: the options `sign` and `print --sign` share
// and the signing of one file into another (or into itself).
#pragma once

#include <CLI/CLI.hpp>
#include <memory>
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

/// The signer of a run or of the sign command: the certificate opened (with its password) before
/// anything is printed, so a refused certificate or a wrong password ends the run at once.
class BookSigner {
 public:
  /// Reads the password (ReadCertPassword), opens and checks the certificate. Raises UsageError
  /// for bad options, SignError (exit 1) for a refused certificate or a wrong password.
  static BookSigner Open(const SignOptions& options);
  BookSigner(BookSigner&&) noexcept;
  BookSigner& operator=(BookSigner&&) noexcept;
  ~BookSigner();

  /// Signs the PDF `input` into `output` (a temporary name renamed when complete; `output` may be
  /// `input`). Raises SignError for an unreadable PDF; nothing is written then.
  SignedBook Sign(const std::string& input, const std::string& output) const;

 private:
  struct State;
  explicit BookSigner(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};
