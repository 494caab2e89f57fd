// Profile names and the AD-RB policy's identifier and hash.
#include "host/sign/signature_profile.h"

#include <cctype>
#include <stdexcept>

namespace livro::sign {
namespace {

constexpr std::size_t kSha256Length = 32;

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  const int lower = std::tolower(static_cast<unsigned char>(c));
  if (lower >= 'a' && lower <= 'f') return lower - 'a' + 10;
  return -1;
}

std::string BytesOfHex(const std::string& hex) {
  if (hex.size() != 2 * kSha256Length)
    throw std::invalid_argument("o resumo da política deve ter 64 dígitos hexadecimais");
  std::string bytes;
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    const int high = HexValue(hex[i]);
    const int low = HexValue(hex[i + 1]);
    if (high < 0 || low < 0)
      throw std::invalid_argument("o resumo da política deve ter 64 dígitos hexadecimais");
    bytes.push_back(static_cast<char>(high * 16 + low));
  }
  return bytes;
}

}  // namespace

// The signPolicyHash field of PA_PAdES_AD_RB_v1_3.der (the SHA-256 of its signPolicyHashAlg and
// signPolicyInfo), not the SHA-256 of the whole file that the list of policies publishes.
const char* const kAdRbPolicyHashHex =
    "23e4be4b9b362172e4ebb0e72b86a133ece5aad843d8651c6e38a0ba3f08fc60";

std::optional<SignatureProfile> ProfileNamed(std::string_view name) {
  if (name == "icp-brasil") return SignatureProfile::IcpBrasil;
  if (name == "pades") return SignatureProfile::Pades;
  return std::nullopt;
}

const char* ProfileName(SignatureProfile profile) {
  return profile == SignatureProfile::IcpBrasil ? "icp-brasil" : "pades";
}

SignaturePolicy AdRbPolicy(const std::optional<std::string>& hashHex) {
  return SignaturePolicy{"2.16.76.1.7.1.11.1.3", "PA_PAdES_AD_RB_v1_3",
                         "http://politicas.icpbrasil.gov.br/PA_PAdES_AD_RB_v1_3.der",
                         BytesOfHex(hashHex.value_or(kAdRbPolicyHashHex))};
}

}  // namespace livro::sign
