// The Portuguese wording of a signing error.
#include "host/sign/sign_error.h"

#include <utility>

namespace livro::sign {
namespace {

// Builds the text a SignError carries from its fault, file and detail. Headline picks the sentence
// for the fault, Message appends the other two, and the constructor hands the result to
// std::runtime_error while keeping the parts separately.
std::string Headline(SignFault fault) {
  switch (fault) {
    case SignFault::CertificateFile:
      return "não foi possível ler o certificado";
    case SignFault::WrongPassword:
      return "senha do certificado incorreta";
    case SignFault::CertificateExpired:
      return "o certificado está vencido";
    case SignFault::CertificateNotYetValid:
      return "o certificado ainda não é válido";
    case SignFault::KeyUsage:
      return "o certificado não serve para assinar (falta o uso de chave assinatura digital "
             "ou não repúdio)";
    case SignFault::KeyMismatch:
      return "a chave privada não corresponde ao certificado";
    case SignFault::PdfUnreadable:
      return "não foi possível ler o PDF";
    case SignFault::PdfWrite:
      return "não foi possível gravar o PDF assinado";
    case SignFault::Crypto:
      return "falha ao gerar a assinatura";
    case SignFault::TrustFolder:
      return "não foi possível ler a pasta de certificados confiáveis";
  }
  // Reached only by a value outside the cases above, so there is still a headline.
  return "falha na assinatura";
}

// Empty parts leave no punctuation behind: file a.pdf with detail "arquivo cifrado" gives "não foi
// possível ler o PDF: a.pdf (arquivo cifrado)".
std::string Message(SignFault fault, const std::string& file, const std::string& detail) {
  std::string text = Headline(fault);
  if (!file.empty()) text += ": " + file;
  if (!detail.empty()) text += " (" + detail + ")";
  return text;
}

}  // namespace

// The base class is initialised first, so Message reads both strings before they are moved into
// the members.
SignError::SignError(SignFault fault, std::string file, std::string detail)
    : std::runtime_error(Message(fault, file, detail)),
      fault_(fault),
      file_(std::move(file)),
      detail_(std::move(detail)) {}

SignError::~SignError() = default;

}  // namespace livro::sign
