// The trusted certificates of a folder, and checking a signer's chain against them; for the
// signing library's sources.
#pragma once

#include <ctime>
#include <optional>
#include <string>

#include "host/sign/openssl_handles.h"

namespace livro::sign {

/// A store of every certificate (PEM, possibly several a file, or DER) in `folder`'s files.
/// Raises SignError(TrustFolder) when the folder cannot be read or holds none.
StorePtr LoadTrustFolder(const std::string& folder);

struct ChainCheck {
  bool trusted = false;
  std::string detail;  // the root's name, or why not (Portuguese)
};

/// Checks `signer`'s chain through `untrusted` to a root of `store`, at `when` when known.
ChainCheck CheckChain(X509_STORE* store, X509* signer, STACK_OF(X509) * untrusted,
                      std::optional<std::time_t> when);

}  // namespace livro::sign
