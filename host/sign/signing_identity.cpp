// Opening and checking the signer's PKCS#12 file.
#include "host/sign/signing_identity.h"

#include <openssl/err.h>
#include <openssl/x509v3.h>

#include "host/sign/certificate_fields.h"
#include "host/sign/sign_error.h"
#include "host/sign/signing_identity_handles.h"

namespace livro::sign {
namespace {

// Parses only the outer structure, which needs no password, so a failure here means that the file
// is not a PKCS#12.
Pkcs12Ptr ReadPkcs12(const std::string& bytes, const std::string& fileName) {
  BioPtr bio = MemoryBio(bytes);
  Pkcs12Ptr p12(d2i_PKCS12_bio(bio.get(), nullptr));
  if (!p12) throw SignError(SignFault::CertificateFile, fileName, TakeOpenSslError());
  return p12;
}

// X509_cmp_time is negative when the certificate's time is earlier than or equal to `now`,
// positive when later. A certificate is thus expired at the very second of its notAfter and
// already valid at that of its notBefore.
void CheckValidity(X509* certificate, const std::string& fileName, std::time_t now) {
  if (X509_cmp_time(X509_get0_notAfter(certificate), &now) < 0)
    throw SignError(SignFault::CertificateExpired, fileName,
                    "válido até " + ValidityText(X509_get0_notAfter(certificate)));
  if (X509_cmp_time(X509_get0_notBefore(certificate), &now) > 0)
    throw SignError(SignFault::CertificateNotYetValid, fileName,
                    "válido a partir de " + ValidityText(X509_get0_notBefore(certificate)));
}

// A certificate without the key usage extension may be used for anything.
void CheckKeyUsage(X509* certificate, const std::string& fileName) {
  // Without the extension OpenSSL returns a value with all bits set, so the test below passes;
  // otherwise either of the two bits is enough.
  const uint32_t usage = X509_get_key_usage(certificate);
  if ((usage & (KU_DIGITAL_SIGNATURE | KU_NON_REPUDIATION)) == 0)
    throw SignError(SignFault::KeyUsage, fileName);
}

}  // namespace

SigningIdentity SigningIdentity::Open(const std::string& p12Bytes, const std::string& fileName,
                                      const std::string& password, std::time_t now) {
  Pkcs12Ptr p12 = ReadPkcs12(p12Bytes, fileName);
  // Checking the MAC apart from the parsing tells a wrong password from a damaged file, which
  // PKCS12_parse alone would report alike.
  if (PKCS12_mac_present(p12.get()) &&
      PKCS12_verify_mac(p12.get(), password.c_str(), static_cast<int>(password.size())) != 1) {
    ERR_clear_error();
    throw SignError(SignFault::WrongPassword, fileName);
  }
  EVP_PKEY* key = nullptr;
  X509* certificate = nullptr;
  // Must start as null: PKCS12_parse adds to a stack it is given and creates one only for a null
  // pointer.
  STACK_OF(X509)* chain = nullptr;
  if (PKCS12_parse(p12.get(), password.c_str(), &key, &certificate, &chain) != 1) {
    // If the MAC was present, the password has already been proved right, so the contents are at
    // fault. Without a MAC, a failure to decrypt is put down to the password.
    const std::string detail = TakeOpenSslError();
    throw SignError(
        PKCS12_mac_present(p12.get()) ? SignFault::CertificateFile : SignFault::WrongPassword,
        fileName, detail);
  }
  // The handles take ownership before the checks below, which may throw; the key and certificates
  // are then released on every path.
  auto handles = std::make_unique<Handles>();
  handles->key.reset(key);
  handles->certificate.reset(certificate);
  // An empty stack stands for no issuers, so `chain` is not null in an opened identity.
  handles->chain.reset(chain != nullptr ? chain : sk_X509_new_null());
  if (!handles->key || !handles->certificate)
    throw SignError(SignFault::CertificateFile, fileName,
                    "o arquivo não traz a chave privada e o certificado");
  CheckValidity(handles->certificate.get(), fileName, now);
  CheckKeyUsage(handles->certificate.get(), fileName);
  if (X509_check_private_key(handles->certificate.get(), handles->key.get()) != 1) {
    ERR_clear_error();
    throw SignError(SignFault::KeyMismatch, fileName);
  }
  return SigningIdentity(std::move(handles));
}

SigningIdentity::SigningIdentity(std::unique_ptr<Handles> handles) : handles_(std::move(handles)) {}
// The moves and the destructor are defined here because the header only declares Handles, and
// unique_ptr needs the complete type to delete it. A moved-from identity holds no handles, so Get
// and SignerName must not be called on it.
SigningIdentity::SigningIdentity(SigningIdentity&&) noexcept = default;
SigningIdentity& SigningIdentity::operator=(SigningIdentity&&) noexcept = default;
SigningIdentity::~SigningIdentity() = default;

std::string SigningIdentity::SignerName() const {
  return ReadCertificateFields(handles_->certificate.get()).name;
}

}  // namespace livro::sign
