// Finding the signature fields with qpdf, then checking each signature over the bytes its
// /ByteRange names: the CMS read from the gap the range leaves, verified by OpenSSL.
#include "host/sign/signature_reader.h"

#include <openssl/err.h>
#include <openssl/ess.h>
#include <openssl/objects.h>
// Has to be defined before the first qpdf header is included, since those headers read it as they
// are compiled.
#define POINTERHOLDER_TRANSITION 4  // qpdf: std::shared_ptr only
#include <algorithm>
#include <cctype>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <set>

#include "host/sign/certificate_fields.h"
#include "host/sign/openssl_handles.h"
#include "host/sign/pdf_file_tail.h"
#include "host/sign/pdf_text.h"
#include "host/sign/sign_error.h"
#include "host/sign/signature_profile.h"
#include "host/sign/trust_store.h"

namespace livro::sign {
namespace {

// Bounds the recursion of CollectFields: the top-level fields are at depth 0, so arrays of /Kids
// down to depth 32 are read and deeper ones are ignored.
constexpr int kMaxFieldDepth = 32;

// A signature field that has been signed: its full dotted name and its /V dictionary. The handle
// belongs to the QPDF it was read from, so that object must outlive it.
struct FoundSignature {
  std::string fieldName;
  QPDFObjectHandle value;  // the signature dictionary
};

// Yields a null object instead of an error when `object` is not a dictionary, so lookups can be
// chained through entries that may be absent, such as /AcroForm and then /Fields.
QPDFObjectHandle KeyOf(QPDFObjectHandle object, const std::string& key) {
  return object.isDictionary() ? object.getKey(key) : QPDFObjectHandle::newNull();
}

std::string NameOf(QPDFObjectHandle object) {
  return object.isName() ? object.getName() : "";
}

// Walks the field tree depth first and appends to `found` each /Sig field whose /V is a
// dictionary; unsigned fields are left out. `prefix` and `type` carry down what a child takes from
// its ancestors: the name so far and the field type.
void CollectFields(QPDFObjectHandle fields, const std::string& prefix, const std::string& type,
                   int depth, std::set<QPDFObjGen>& seen, std::vector<FoundSignature>& found) {
  if (!fields.isArray() || depth > kMaxFieldDepth) return;
  for (int i = 0; i < fields.getArrayNItems(); ++i) {
    QPDFObjectHandle field = fields.getArrayItem(i);
    if (!field.isDictionary()) continue;
    // A /Kids entry may point back to an ancestor or be shared, so an indirect object is visited
    // once. Direct objects have no identity to remember; for them the depth limit ends the walk.
    if (field.isIndirect() && !seen.insert(field.getObjGen()).second) continue;
    const std::string own = KeyOf(field, "/T").isString() ? KeyOf(field, "/T").getUTF8Value() : "";
    // With prefix "form" and own name "sig" the field is "form.sig". A kid without /T, such as a
    // bare widget, keeps its parent's name, and a top-level field gets no leading dot.
    const std::string name = prefix.empty() ? own : own.empty() ? prefix : prefix + "." + own;
    const std::string fieldType = KeyOf(field, "/FT").isName() ? NameOf(KeyOf(field, "/FT")) : type;
    QPDFObjectHandle value = KeyOf(field, "/V");
    if (fieldType == "/Sig" && value.isDictionary()) found.push_back({name, value});
    CollectFields(KeyOf(field, "/Kids"), name, fieldType, depth + 1, seen, found);
  }
}

// The two signed stretches of the file, as offsets and lengths in bytes. The gap between them
// holds the signature itself, which cannot sign its own bytes.
struct ByteRange {
  long long start[2] = {0, 0};
  long long length[2] = {0, 0};
  long long End() const { return start[1] + length[1]; }
};

// Returns the range only if it starts at byte 0, stays within the file and leaves out nothing but
// one hex string. For example, [0 100 110 50] needs '<' at byte 100, '>' at byte 109 and a file of
// at least 160 bytes.
std::optional<ByteRange> ReadByteRange(QPDFObjectHandle signature, const std::string& pdf) {
  QPDFObjectHandle array = KeyOf(signature, "/ByteRange");
  if (!array.isArray() || array.getArrayNItems() != 4) return std::nullopt;
  long long values[4];
  for (int i = 0; i < 4; ++i) {
    if (!array.getArrayItem(i).isInteger()) return std::nullopt;
    values[i] = array.getArrayItem(i).getIntValue();
  }
  const ByteRange range{{values[0], values[2]}, {values[1], values[3]}};
  const long long size = static_cast<long long>(pdf.size());
  // These limits come before the look at the gap because that test indexes `pdf` with the same
  // numbers. The second start must be at least two past the first length, which leaves room for
  // '<' and '>'.
  if (range.start[0] != 0 || range.length[0] <= 0 || range.start[1] <= range.length[0] + 1 ||
      range.length[1] < 0 || range.End() > size)
    return std::nullopt;
  // The gap between the two ranges is exactly the hex string that holds the CMS.
  if (pdf[static_cast<std::size_t>(range.length[0])] != '<' ||
      pdf[static_cast<std::size_t>(range.start[1] - 1)] != '>')
    return std::nullopt;
  return range;
}

// Decodes the hex digits in [from, to), skipping white space; another character makes the whole
// string unreadable. `high` holds a pending first digit, or -1 between pairs.
std::optional<std::string> DecodeHex(const std::string& pdf, std::size_t from, std::size_t to) {
  std::string bytes;
  int high = -1;
  for (std::size_t i = from; i < to; ++i) {
    const auto c = static_cast<unsigned char>(pdf[i]);
    if (std::isspace(c)) continue;
    if (!std::isxdigit(c)) return std::nullopt;
    const int value = std::isdigit(c) ? c - '0' : std::tolower(c) - 'a' + 10;
    if (high < 0) {
      high = value;
    } else {
      bytes.push_back(static_cast<char>(high * 16 + value));
      high = -1;
    }
  }
  // PDF reads a missing last digit as 0, so "ABC" gives the bytes AB and C0.
  if (high >= 0) bytes.push_back(static_cast<char>(high * 16));
  return bytes;
}

// Returns the dotted identifier of the declared policy, or "" when the attribute is absent or not
// in the expected form. The pointers got from the attribute are borrowed from `signer`; only the
// parsed object identifier is freed here.
std::string PolicyOid(CMS_SignerInfo* signer) {
  const int at = CMS_signed_get_attr_by_NID(signer, NID_id_smime_aa_ets_sigPolicyId, -1);
  if (at < 0) return {};
  ASN1_TYPE* value = X509_ATTRIBUTE_get0_type(CMS_signed_get_attr(signer, at), 0);
  if (value == nullptr || value->type != V_ASN1_SEQUENCE) return {};
  const unsigned char* p = ASN1_STRING_get0_data(value->value.sequence);
  const long total = ASN1_STRING_length(value->value.sequence);
  long length = 0;
  int tag = 0;
  int cls = 0;
  // The stored value includes the SEQUENCE's own header. This call moves `p` past it and sets
  // `length` to the content, whose first element is the policy identifier; bit 0x80 of the result
  // marks a malformed header.
  if (ASN1_get_object(&p, &length, &tag, &cls, total) & 0x80) return {};
  ASN1_OBJECT* oid = d2i_ASN1_OBJECT(nullptr, &p, length);
  if (oid == nullptr) {
    ERR_clear_error();
    return {};
  }
  char text[80];
  // The last argument asks for the numeric form even when OpenSSL knows a name, because CheckCms
  // compares the text with AdRbPolicy().oid.
  OBJ_obj2txt(text, sizeof text, oid, 1);
  ASN1_OBJECT_free(oid);
  return text;
}

// Whether the signingCertificateV2 attribute names `certificate` (a signature whose certificate
// was swapped for another with the same key fails here).
bool NamesCertificate(CMS_SignerInfo* signer, X509* certificate) {
  const int at = CMS_signed_get_attr_by_NID(signer, NID_id_smime_aa_signingCertificateV2, -1);
  // Without the attribute there is nothing to compare; CheckCms reports its absence separately, in
  // signingCertificateV2.
  if (at < 0) return true;
  ASN1_TYPE* value = X509_ATTRIBUTE_get0_type(CMS_signed_get_attr(signer, at), 0);
  if (value == nullptr || value->type != V_ASN1_SEQUENCE) return false;
  const unsigned char* p = ASN1_STRING_get0_data(value->value.sequence);
  ESS_SIGNING_CERT_V2* names =
      d2i_ESS_SIGNING_CERT_V2(nullptr, &p, ASN1_STRING_length(value->value.sequence));
  if (names == nullptr) {
    ERR_clear_error();
    return false;
  }
  // The check takes a chain, so the certificate is put in a stack of one. The stack takes no
  // reference of its own, hence sk_X509_free, which leaves the certificate alive for the caller.
  STACK_OF(X509)* chain = sk_X509_new_null();
  sk_X509_push(chain, certificate);
  const bool named = OSSL_ESS_check_signing_certs(nullptr, names, chain, 1) == 1;
  sk_X509_free(chain);
  ESS_SIGNING_CERT_V2_free(names);
  ERR_clear_error();
  return named;
}

// CMS_get0_signers hands over the stack but not the certificates in it, which stay with the CMS.
// Freeing them as well would release them twice.
struct SignersFree {
  void operator()(STACK_OF(X509) * signers) const noexcept { sk_X509_free(signers); }
};

// Fills `report` from the CMS in the gap of `range`. What the signature declares is read before it
// is verified, so an altered signature still shows its policy and signer where they can be read.
// `problem` keeps the first failure found.
void CheckCms(const std::string& pdf, const ByteRange& range, X509_STORE* trust,
              std::optional<std::time_t> when, SignatureReport& report) {
  const std::optional<std::string> der =
      DecodeHex(pdf, static_cast<std::size_t>(range.length[0]) + 1,
                static_cast<std::size_t>(range.start[1]) - 1);
  const unsigned char* p = der ? reinterpret_cast<const unsigned char*>(der->data()) : nullptr;
  // The hex string is usually reserved larger than the CMS and filled up with zeros; the parser
  // reads one DER structure and ignores what follows it.
  CmsPtr cms(der ? d2i_CMS_ContentInfo(nullptr, &p, static_cast<long>(der->size())) : nullptr);
  STACK_OF(CMS_SignerInfo)* signers = cms ? CMS_get0_SignerInfos(cms.get()) : nullptr;
  if (!cms || sk_CMS_SignerInfo_num(signers) != 1) {
    ERR_clear_error();
    report.problem = "o conteúdo da assinatura não é uma assinatura CMS legível";
    return;
  }
  CMS_SignerInfo* signer = sk_CMS_SignerInfo_value(signers, 0);
  report.policyOid = PolicyOid(signer);
  report.icpBrasilPolicy = report.policyOid == AdRbPolicy().oid;
  report.signingTime = CMS_signed_get_attr_by_NID(signer, NID_pkcs9_signingTime, -1) >= 0;
  report.signingCertificateV2 =
      CMS_signed_get_attr_by_NID(signer, NID_id_smime_aa_signingCertificateV2, -1) >= 0;

  // The signed content is the file without the gap: for [0 100 110 50], bytes 0 to 99 followed by
  // bytes 110 to 159.
  const std::string content = pdf.substr(0, static_cast<std::size_t>(range.length[0])) +
                              pdf.substr(static_cast<std::size_t>(range.start[1]),
                                         static_cast<std::size_t>(range.length[1]));
  BioPtr data = MemoryBio(content);
  // The content is passed in because the signature is detached from it. CMS_BINARY keeps line
  // endings as they are, and the certificate's chain is left to CheckChain, so `intact` speaks
  // only of the bytes and the signature.
  report.intact = CMS_verify(cms.get(), nullptr, nullptr, data.get(), nullptr,
                             CMS_BINARY | CMS_NO_SIGNER_CERT_VERIFY) == 1;
  if (!report.intact) {
    ERR_clear_error();
    report.problem = "os bytes assinados ou a assinatura foram alterados";
  }
  // Ties the signer to its certificate among those the CMS carries, so the name can be reported
  // even if the verification stopped before doing so.
  CMS_set1_signers_certs(cms.get(), nullptr, 0);
  ERR_clear_error();
  std::unique_ptr<STACK_OF(X509), SignersFree> signerCerts(CMS_get0_signers(cms.get()));
  X509* certificate = signerCerts && sk_X509_num(signerCerts.get()) > 0
                          ? sk_X509_value(signerCerts.get(), 0)
                          : nullptr;
  if (certificate == nullptr) {
    if (report.problem.empty())
      report.problem = "o certificado do signatário não está na assinatura";
    report.intact = false;
    return;
  }
  if (report.intact && !NamesCertificate(signer, certificate)) {
    report.intact = false;
    report.problem = "o certificado do signatário não é o que a assinatura referencia";
  }
  const CertificateFields fields = ReadCertificateFields(certificate);
  report.signerName = fields.name;
  report.cpf = fields.cpf;
  report.cnpj = fields.cnpj;
  // Without a trust folder the chain stays NotChecked. The CMS's other certificates only help to
  // build the path; the root has to come from `trust`.
  if (trust != nullptr) {
    CertStackPtr untrusted(CMS_get1_certs(cms.get()));
    const ChainCheck check = CheckChain(trust, certificate, untrusted.get(), when);
    report.chain = check.trusted ? ChainState::Trusted : ChainState::Untrusted;
    report.chainDetail = check.detail;
  }
}

std::string RawTime(QPDFObjectHandle signature) {
  QPDFObjectHandle time = KeyOf(signature, "/M");
  return time.isString() ? time.getUTF8Value() : std::string();
}

// Some writers end a file with line breaks or NUL bytes after the last %%EOF; such padding does
// not count as a change.
bool OnlySpaceAfter(const std::string& pdf, long long end) {
  for (std::size_t i = static_cast<std::size_t>(end); i < pdf.size(); ++i) {
    if (!std::isspace(static_cast<unsigned char>(pdf[i])) && pdf[i] != '\0') return false;
  }
  return true;
}

}  // namespace

// Loads the trust folder first, so an unusable folder is reported before the PDF is parsed. A
// signature with a bad range or CMS does not stop the reading: it is listed with its `problem`.
DocumentSignatures ReadSignatures(const std::string& pdf, const std::string& fileName,
                                  const std::optional<std::string>& trustFolder) {
  StorePtr trust = trustFolder ? LoadTrustFolder(*trustFolder) : StorePtr();
  std::vector<FoundSignature> found;
  // Declared outside the try block because the dictionaries in `found` are still read from it
  // below. It reads `pdf` in place, without a copy.
  QPDF qpdf;
  try {
    qpdf.setSuppressWarnings(true);
    qpdf.processMemoryFile(fileName.c_str(), pdf.data(), pdf.size());
    std::set<QPDFObjGen> seen;
    CollectFields(KeyOf(qpdf.getRoot().getKey("/AcroForm"), "/Fields"), "", "", 0, seen, found);
  } catch (const QPDFExc& e) {
    throw SignError(SignFault::PdfUnreadable, fileName,
                    e.getErrorCode() == qpdf_e_password
                        ? "arquivo cifrado"
                        : "estrutura do PDF inválida: " + e.getMessageDetail());
  } catch (const std::exception& e) {
    throw SignError(SignFault::PdfUnreadable, fileName, e.what());
  }
  DocumentSignatures document;
  const std::vector<long long> ends = RevisionEnds(pdf);
  document.revisions = static_cast<int>(ends.size());
  // Stays -1 when no signature has a valid range; the document is then not reported as changed.
  long long lastEnd = -1;
  for (const FoundSignature& signature : found) {
    SignatureReport report;
    report.fieldName = signature.fieldName;
    report.subFilter = NameOf(KeyOf(signature.value, "/SubFilter"));
    const std::string rawTime = RawTime(signature.value);
    report.time = rawTime.empty() ? "" : DisplayPdfDate(rawTime);
    const std::optional<ByteRange> range = ReadByteRange(signature.value, pdf);
    if (!range) {
      report.problem = "o intervalo de bytes assinado (/ByteRange) é inválido";
    } else {
      report.coveredEnd = range->End();
      const auto at = std::find(ends.begin(), ends.end(), range->End());
      // With revision ends 1000, 1500 and 2200, a range ending at 1500 covers revision 2. An end
      // that matches none of them gives 0.
      report.revision = at == ends.end() ? 0 : static_cast<int>(at - ends.begin()) + 1;
      CheckCms(pdf, *range, trust.get(), ParsePdfDate(rawTime), report);
      lastEnd = std::max(lastEnd, range->End());
    }
    document.signatures.push_back(std::move(report));
  }
  // A later signature covers a longer stretch of the file, so the covered end gives the signing
  // order. Signatures without a valid range keep 0 and come first, in field order.
  std::stable_sort(document.signatures.begin(), document.signatures.end(),
                   [](const SignatureReport& a, const SignatureReport& b) {
                     return a.coveredEnd < b.coveredEnd;
                   });
  if (lastEnd >= 0 && !OnlySpaceAfter(pdf, lastEnd)) {
    document.changedAfterLastSignature = true;
    // With ends 1000, 1500 and 2200 and a last signature ending at 1500, one revision follows. The
    // count can be 0 although the document changed, when the added bytes complete no revision.
    document.revisionsAfterLastSignature = static_cast<int>(
        std::count_if(ends.begin(), ends.end(), [&](long long end) { return end > lastEnd; }));
  }
  return document;
}

}  // namespace livro::sign
