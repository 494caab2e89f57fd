// What a certificate says about its holder: the name, and the CPF and CNPJ of the ICP-Brasil
// otherName fields of its subjectAltName; for the signing library's sources.
#pragma once

#include <openssl/x509.h>

#include <string>

namespace livro::sign {

struct CertificateFields {
  std::string name;  // the subject's common name, without an ICP-Brasil ":CPF" suffix
  std::string cpf;   // 11 digits, or "" (2.16.76.1.3.1, else the responsible's 2.16.76.1.3.4)
  std::string cnpj;  // 14 digits, or "" (2.16.76.1.3.3)
};

/// The holder's fields of `certificate`.
CertificateFields ReadCertificateFields(const X509* certificate);

/// The subject's common name of `certificate` as UTF-8 ("" when it has none).
std::string CommonName(const X509_NAME* name);

/// A certificate time as "dd/mm/aaaa hh:mm UTC".
std::string ValidityText(const ASN1_TIME* time);

}  // namespace livro::sign
