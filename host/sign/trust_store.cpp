// Loading a folder of trusted roots and verifying a chain against it.
#include "host/sign/trust_store.h"

#include <openssl/err.h>
#include <openssl/pem.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "host/sign/certificate_fields.h"
#include "host/sign/sign_error.h"

namespace livro::sign {
namespace {

namespace fs = std::filesystem;

// Returns how many certificates of one file entered the store; a file that holds none gives 0 and
// is no error. The store takes its own reference to each, so the local ones are released here.
int AddCertificates(X509_STORE* store, const std::string& bytes) {
  int added = 0;
  BioPtr pem = MemoryBio(bytes);
  while (X509* certificate = PEM_read_bio_X509(pem.get(), nullptr, nullptr, nullptr)) {
    X509Ptr owned(certificate);
    if (X509_STORE_add_cert(store, certificate) == 1) ++added;
  }
  // The loop ends when no further PEM block is found, which OpenSSL records as an error; it is
  // cleared so it does not show up in a later message.
  ERR_clear_error();
  if (added > 0) return added;
  // DER is tried only when PEM gave nothing, from a new BIO because the first one has been read to
  // its end.
  BioPtr der = MemoryBio(bytes);
  if (X509Ptr certificate{d2i_X509_bio(der.get(), nullptr)}) {
    if (X509_STORE_add_cert(store, certificate.get()) == 1) ++added;
  }
  ERR_clear_error();
  return added;
}

// Puts the common verification errors into Portuguese; the first four all mean that no root of the
// store was reached. Other codes keep OpenSSL's English text after the prefix.
std::string ChainProblem(int code) {
  switch (code) {
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
    case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
    case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
      return "a cadeia não chega a uma raiz confiável";
    case X509_V_ERR_CERT_HAS_EXPIRED:
      return "certificado vencido na data da assinatura";
    case X509_V_ERR_CERT_NOT_YET_VALID:
      return "certificado ainda não válido na data da assinatura";
    case X509_V_ERR_CERT_SIGNATURE_FAILURE:
      return "assinatura de um certificado da cadeia inválida";
    case X509_V_ERR_INVALID_CA:
      return "um emissor da cadeia não é autoridade certificadora";
    default:
      return std::string("cadeia inválida: ") + X509_verify_cert_error_string(code);
  }
}

}  // namespace

// Reads the files directly in the folder, not those of its subfolders. Files without certificates
// are passed over; the folder fails only if it cannot be opened or the total is 0.
StorePtr LoadTrustFolder(const std::string& folder) {
  StorePtr store(X509_STORE_new());
  std::error_code error;
  fs::directory_iterator files(folder, error);
  if (error) throw SignError(SignFault::TrustFolder, folder, error.message());
  int added = 0;
  for (const fs::directory_entry& entry : files) {
    if (!entry.is_regular_file(error)) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    added += AddCertificates(store.get(), bytes);
  }
  if (added == 0) throw SignError(SignFault::TrustFolder, folder, "nenhum certificado");
  return store;
}

ChainCheck CheckChain(X509_STORE* store, X509* signer, STACK_OF(X509) * untrusted,
                      std::optional<std::time_t> when) {
  StoreContextPtr context(X509_STORE_CTX_new());
  if (!context || X509_STORE_CTX_init(context.get(), store, signer, untrusted) != 1)
    return {false, "falha ao verificar a cadeia: " + TakeOpenSslError()};
  // Judges validity at the time of signing, so a certificate that expired since then still passes.
  // Without `when`, OpenSSL uses the current time.
  if (when) X509_STORE_CTX_set_time(context.get(), 0, *when);
  if (X509_verify_cert(context.get()) == 1) {
    STACK_OF(X509)* chain = X509_STORE_CTX_get0_chain(context.get());
    // The verified chain runs from the signer to the root, so the root is its last element. It is
    // borrowed from the context and must be read before that is freed.
    X509* root = sk_X509_value(chain, sk_X509_num(chain) - 1);
    return {true, CommonName(X509_get_subject_name(root))};
  }
  const int code = X509_STORE_CTX_get_error(context.get());
  ERR_clear_error();
  return {false, ChainProblem(code)};
}

}  // namespace livro::sign
