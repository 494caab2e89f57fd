// Errors of signing and reading signatures: what went wrong, with the file and the detail, so the
// application words it and ends with its status.
#pragma once

#include <stdexcept>
#include <string>

namespace livro::sign {

/// What a signing or a reading failed on.
enum class SignFault {
  CertificateFile,         // the .p12 cannot be read or holds no key and certificate
  WrongPassword,           // the password does not open the .p12
  CertificateExpired,      // the certificate's validity ended
  CertificateNotYetValid,  // its validity has not begun
  KeyUsage,                // neither digitalSignature nor nonRepudiation among its key usages
  KeyMismatch,             // the key is not the certificate's
  PdfUnreadable,           // the PDF cannot be read, is damaged or encrypted
  PdfWrite,                // the signed file cannot be written
  Crypto,                  // OpenSSL refused to sign
  TrustFolder,             // the --trust folder cannot be read
};

/// An error of the signing library; its message is Portuguese, built from the fault, the file
/// it is about and the detail.
class SignError : public std::runtime_error {
 public:
  SignError(SignFault fault, std::string file, std::string detail = {});
  ~SignError() override;
  SignFault Fault() const { return fault_; }
  const std::string& File() const { return file_; }
  const std::string& Detail() const { return detail_; }

 private:
  SignFault fault_;
  std::string file_;
  std::string detail_;
};

}  // namespace livro::sign
