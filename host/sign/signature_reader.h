// Reading back a PDF's signatures: for each, who signed (name, CPF/CNPJ), its profile and time,
// the revision it covers, whether its bytes are intact and whether its chain reaches a trusted
// root; and whether the document changed after the last one.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace livro::sign {

/// Whether a signature's certificate chain was checked and what came of it.
enum class ChainState { NotChecked, Trusted, Untrusted };

struct SignatureReport {
  std::string fieldName;
  std::string signerName;
  std::string cpf;               // digits, or ""
  std::string cnpj;              // digits, or ""
  std::string subFilter;         // the signature dictionary's /SubFilter
  std::string policyOid;         // the declared signature policy, or ""
  bool icpBrasilPolicy = false;  // it declares the AD-RB v1.3 policy
  bool signingCertificateV2 = false;
  bool signingTime = false;  // the CMS carries a signingTime attribute
  std::string time;          // /M as "dd/mm/aaaa hh:mm:ss UTC", or ""
  int revision = 0;          // the revision whose end its byte range reaches (1-based), or 0
  long long coveredEnd = 0;  // where its byte range ends
  bool intact = false;       // its bytes and its signature verify
  std::string problem;       // why not, in Portuguese
  ChainState chain = ChainState::NotChecked;
  std::string chainDetail;  // the trusted root's name, or why the chain fails
};

struct DocumentSignatures {
  std::vector<SignatureReport> signatures;  // in the order they were made
  int revisions = 0;                        // the file's revisions (its %%EOF markers)
  bool changedAfterLastSignature = false;   // bytes after the last signature's byte range
  int revisionsAfterLastSignature = 0;      // whole revisions among those bytes
};

/// The signatures of `pdf` (read from `fileName`, named in errors); with `trustFolder`, each
/// chain is checked against the certificates (PEM or DER) of that folder's files, at the
/// signature's declared time. Raises SignError(PdfUnreadable) when the file is not a PDF,
/// SignError(TrustFolder) when the folder holds no readable certificate.
DocumentSignatures ReadSignatures(const std::string& pdf, const std::string& fileName,
                                  const std::optional<std::string>& trustFolder);

}  // namespace livro::sign
