// Building the CMS SignedData with the signed attributes set here, signed here: OpenSSL's own
// signing step adds a signingTime, which the ICP-Brasil policy forbids.
#include "host/sign/cms_signature.h"

#include <openssl/cms.h>
#include <openssl/objects.h>

#include <algorithm>
#include <vector>

#include "host/sign/der_writer.h"
#include "host/sign/sign_error.h"
#include "host/sign/signing_identity_handles.h"

namespace livro::sign {
namespace {

// Builds a detached CMS signature over a content digest supplied by the caller. BuildCmsSignature
// creates a partial structure, adds the signer, the chain and the signed attributes, and only then
// encodes those attributes, signs the encoding and stores the result in the signer. That order is
// essential: an attribute added after signing would not be covered by the signature. OpenSSL
// failures are raised through Fail as a SignError naming the step, and the OpenSSL objects are
// held by owning handles so that they are released on that path too.
constexpr const char* kSha256Oid = "2.16.840.1.101.3.4.2.1";
constexpr const char* kUriQualifierOid = "1.2.840.113549.1.9.16.5.1";  // id-spq-ets-uri

[[noreturn]] void Fail(const char* step) {
  throw SignError(SignFault::Crypto, {}, std::string(step) + ": " + TakeOpenSslError());
}

// SignaturePolicyId (RFC 5126 5.8.1): the policy's OID, its hash (SHA-256, the algorithm's
// parameters absent as RFC 5754 asks) and the URI where it is published.
std::string PolicyIdentifier(const SignaturePolicy& policy) {
  using namespace der;
  // The algorithm's inner sequence holds its OID alone, with no NULL after it. `policy.hash` goes
  // in as the content of an octet string, so it must be the raw digest bytes and not hex text.
  const std::string hash =
      Tlv(kSequence, Tlv(kSequence, Oid(kSha256Oid)) + Tlv(kOctetString, policy.hash));
  const std::string qualifier = Tlv(kSequence, Oid(kUriQualifierOid) + Tlv(kIa5String, policy.uri));
  return Tlv(kSequence, Oid(policy.oid) + hash + Tlv(kSequence, qualifier));
}

void AddAttribute(CMS_SignerInfo* signer, int nid, int type, const void* bytes, int length) {
  if (CMS_signed_add1_attr_by_NID(signer, nid, type, bytes, length) != 1) Fail("atributo assinado");
}

// The DER of the signed attributes as the signature covers them: a SET OF, its elements in
// the order of their encodings.
std::string SignedAttributesDer(CMS_SignerInfo* signer) {
  std::vector<std::string> encoded;
  for (int i = 0; i < CMS_signed_get_attr_count(signer); ++i) {
    unsigned char* bytes = nullptr;
    const int length = i2d_X509_ATTRIBUTE(CMS_signed_get_attr(signer, i), &bytes);
    if (length <= 0) Fail("atributo assinado");
    encoded.emplace_back(reinterpret_cast<char*>(bytes), static_cast<std::size_t>(length));
    OPENSSL_free(bytes);
  }
  // std::string compares chars as unsigned bytes and puts a prefix first, which is the order DER
  // wants for a SET OF. Signing them in another order would make verification fail.
  std::sort(encoded.begin(), encoded.end());
  std::string content;
  for (const std::string& attribute : encoded) content += attribute;
  return der::Tlv(der::kSet, content);
}

// Takes the bytes themselves, not their digest: the SHA-256 step is part of EVP_DigestSign.
std::string SignBytes(EVP_PKEY* key, const std::string& bytes) {
  MdContextPtr context(EVP_MD_CTX_new());
  std::size_t length = 0;
  if (!context || EVP_DigestSignInit(context.get(), nullptr, EVP_sha256(), nullptr, key) != 1 ||
      EVP_DigestSign(context.get(), nullptr, &length,
                     reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()) != 1)
    Fail("assinatura");
  // The first call gave only an upper bound. The second sets the real length, which can be
  // shorter, as with ECDSA keys, so the string is cut to it afterwards.
  std::string signature(length, '\0');
  if (EVP_DigestSign(context.get(), reinterpret_cast<unsigned char*>(signature.data()), &length,
                     reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()) != 1)
    Fail("assinatura");
  signature.resize(length);
  return signature;
}

}  // namespace

std::string Sha256(const std::string& bytes) {
  // The buffer has room for the largest digest OpenSSL supports and is cut to the 32 raw bytes of
  // SHA-256.
  std::string digest(EVP_MAX_MD_SIZE, '\0');
  unsigned int length = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), reinterpret_cast<unsigned char*>(digest.data()),
                 &length, EVP_sha256(), nullptr) != 1)
    Fail("resumo SHA-256");
  digest.resize(length);
  return digest;
}

// `contentDigest` has to be the raw SHA-256 of the content, because it is stored as given and the
// content is not seen here. `policy` is read only for the IcpBrasil profile.
std::string BuildCmsSignature(const SigningIdentity& identity, const std::string& contentDigest,
                              SignatureProfile profile, const SignaturePolicy& policy) {
  const SigningIdentity::Handles& handles = identity.Get();
  // CMS_PARTIAL leaves the structure open for the additions below, CMS_DETACHED keeps the content
  // out of it, and CMS_BINARY avoids any MIME text translation.
  constexpr unsigned int kFlags = CMS_DETACHED | CMS_BINARY | CMS_PARTIAL;
  CmsPtr cms(CMS_sign(nullptr, nullptr, nullptr, nullptr, kFlags));
  if (!cms) Fail("CMS");
  // CMS_CADES adds signingCertificateV2 (the certificate's SHA-256 and issuer and serial).
  CMS_SignerInfo* signer =
      CMS_add1_signer(cms.get(), handles.certificate.get(), handles.key.get(), EVP_sha256(),
                      CMS_PARTIAL | CMS_BINARY | CMS_NOSMIMECAP | CMS_CADES);
  if (signer == nullptr) Fail("signatário");
  // An absent chain counts as -1, so the loop does not run. Each certificate is added with a
  // reference of its own, and the identity keeps its chain.
  for (int i = 0; i < sk_X509_num(handles.chain.get()); ++i) {
    if (CMS_add1_cert(cms.get(), sk_X509_value(handles.chain.get(), i)) != 1) Fail("cadeia");
  }
  // A length of -1 tells OpenSSL that the pointer is a ready ASN.1 object and not a run of bytes.
  AddAttribute(signer, NID_pkcs9_contentType, V_ASN1_OBJECT, OBJ_nid2obj(NID_pkcs7_data), -1);
  AddAttribute(signer, NID_pkcs9_messageDigest, V_ASN1_OCTET_STRING, contentDigest.data(),
               static_cast<int>(contentDigest.size()));
  if (profile == SignatureProfile::IcpBrasil) {
    const std::string identifier = PolicyIdentifier(policy);
    AddAttribute(signer, NID_id_smime_aa_ets_sigPolicyId, V_ASN1_SEQUENCE, identifier.data(),
                 static_cast<int>(identifier.size()));
  }
  // Signing waits until the optional policy attribute is in, so that the signature covers it as
  // well.
  const std::string signature = SignBytes(handles.key.get(), SignedAttributesDer(signer));
  // The signature is written straight into the signer's own field, in place of OpenSSL's signing
  // step.
  if (ASN1_STRING_set(CMS_SignerInfo_get0_signature(signer), signature.data(),
                      static_cast<int>(signature.size())) != 1)
    Fail("assinatura");
  // Starting from null makes OpenSSL allocate the output, which is freed after the copy.
  unsigned char* der = nullptr;
  const int length = i2d_CMS_ContentInfo(cms.get(), &der);
  if (length <= 0) Fail("CMS");
  std::string bytes(reinterpret_cast<char*>(der), static_cast<std::size_t>(length));
  OPENSSL_free(der);
  return bytes;
}

}  // namespace livro::sign
