// What a SigningIdentity holds, for the signing library's sources.
#pragma once

#include "host/sign/openssl_handles.h"
#include "host/sign/signing_identity.h"

namespace livro::sign {

struct SigningIdentity::Handles {
  KeyPtr key;
  X509Ptr certificate;
  CertStackPtr chain;  // the other certificates of the .p12 (issuers), possibly empty
};

}  // namespace livro::sign
