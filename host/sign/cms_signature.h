// The detached CMS signature (CAdES) of a PDF's signed bytes: content-type, message-digest and
// signingCertificateV2 as signed attributes, the policy identifier for icp-brasil, never
// signingTime; the signer's certificate and its chain inside.
#pragma once

#include <string>

#include "host/sign/signature_profile.h"
#include "host/sign/signing_identity.h"

namespace livro::sign {

/// The DER of a CMS SignedData over content whose SHA-256 is `contentDigest` (32 bytes), signed
/// by `identity` with SHA-256; `policy` is declared for SignatureProfile::IcpBrasil. Raises
/// SignError(Crypto).
std::string BuildCmsSignature(const SigningIdentity& identity, const std::string& contentDigest,
                              SignatureProfile profile, const SignaturePolicy& policy);

/// The SHA-256 of `bytes` (32 bytes).
std::string Sha256(const std::string& bytes);

}  // namespace livro::sign
