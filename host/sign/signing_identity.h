// The signer's key, certificate and chain, opened from a PKCS#12 (.p12/.pfx) file and checked as
// fit to sign: in its validity, with a signing key usage, the key the certificate's.
#pragma once

#include <ctime>
#include <memory>
#include <string>
#include <vector>

namespace livro::sign {

class SigningIdentity {
 public:
  /// Opens `p12Bytes` (read from `fileName`, named in errors) with `password` and checks it at
  /// `now`. Raises SignError: WrongPassword, CertificateFile, CertificateExpired,
  /// CertificateNotYetValid, KeyUsage, KeyMismatch.
  static SigningIdentity Open(const std::string& p12Bytes, const std::string& fileName,
                              const std::string& password, std::time_t now);
  SigningIdentity(SigningIdentity&&) noexcept;
  SigningIdentity& operator=(SigningIdentity&&) noexcept;
  ~SigningIdentity();

  struct Handles;
  /// The OpenSSL handles (EVP_PKEY, X509, the chain), for the signing library's sources.
  const Handles& Get() const { return *handles_; }
  /// The signer's name as its certificate gives it (the common name).
  std::string SignerName() const;

 private:
  explicit SigningIdentity(std::unique_ptr<Handles> handles);
  std::unique_ptr<Handles> handles_;
};

}  // namespace livro::sign
