// Signing a PDF: one more signature as a new incremental revision (an invisible signature field
// on the first page, its /ByteRange covering the whole file but the /Contents that holds the
// CMS), so every earlier revision and signature stays as it was.
#pragma once

#include <ctime>
#include <string>

#include "host/sign/signature_profile.h"
#include "host/sign/signing_identity.h"

namespace livro::sign {

struct SignRequest {
  SignatureProfile profile = SignatureProfile::IcpBrasil;
  SignaturePolicy policy = AdRbPolicy();  // declared by the icp-brasil profile
  std::time_t when = 0;                   // the signature dictionary's /M
};

/// `pdf` (read from `fileName`, named in errors) signed by `identity`. Raises
/// SignError(PdfUnreadable) for a file that is not a readable, undamaged, unencrypted PDF with
/// pages, SignError(Crypto) when OpenSSL fails.
std::string SignPdf(const std::string& pdf, const std::string& fileName,
                    const SigningIdentity& identity, const SignRequest& request);

}  // namespace livro::sign
