// The signature profiles a book is signed with, and the ICP-Brasil signature policy the
// icp-brasil profile declares.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace livro::sign {

/// icp-brasil: PAdES under the ICP-Brasil AD-RB policy (the policy identifier among the signed
/// attributes); pades: the ETSI PAdES baseline B form, declaring no policy.
enum class SignatureProfile { IcpBrasil, Pades };

/// The profile a name ("icp-brasil", "pades") chooses, or none.
std::optional<SignatureProfile> ProfileNamed(std::string_view name);
/// The name of `profile` as the command line takes it.
const char* ProfileName(SignatureProfile profile);

/// A signature policy as the signature-policy-identifier attribute names it.
struct SignaturePolicy {
  std::string oid;   // the policy's identifier
  std::string name;  // the policy document's name
  std::string uri;   // where the policy document is published (the attribute's URI qualifier)
  std::string hash;  // its signPolicyHash, SHA-256 (32 bytes)
};

/// ICP-Brasil's PAdES AD-RB v1.3 policy (2.16.76.1.7.1.11.1.3). Its hash is the signPolicyHash
/// the policy document carries, the one validators compare; `hashHex` (64 hex digits) replaces
/// it when the policy is republished. Raises std::invalid_argument for a malformed `hashHex`.
SignaturePolicy AdRbPolicy(const std::optional<std::string>& hashHex = std::nullopt);

/// The signPolicyHash of the AD-RB v1.3 policy, as 64 hex digits.
extern const char* const kAdRbPolicyHashHex;

}  // namespace livro::sign
