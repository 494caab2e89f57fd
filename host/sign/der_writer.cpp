// DER tag-length-value encoding.
#include "host/sign/der_writer.h"

#include <openssl/objects.h>

#include <stdexcept>

namespace livro::sign::der {
namespace {

// Encodes DER elements as byte strings: Tlv puts the tag and length before the content, and Oid
// leaves its encoding to OpenSSL.
constexpr std::size_t kShortLengthLimit = 0x80;

std::string Length(std::size_t length) {
  if (length < kShortLengthLimit) return std::string(1, static_cast<char>(length));
  std::string bytes;
  for (std::size_t rest = length; rest > 0; rest >>= 8)
    bytes.insert(bytes.begin(), static_cast<char>(rest & 0xff));
  // Long form: the first byte holds 0x80 plus the number of length bytes, which follow with the
  // most significant first, so 300 gives 82 01 2C.
  return static_cast<char>(kShortLengthLimit | bytes.size()) + bytes;
}

}  // namespace

std::string Tlv(unsigned char tag, const std::string& content) {
  return static_cast<char>(tag) + Length(content.size()) + content;
}

std::string Oid(const std::string& dotted) {
  // The 1 accepts dotted numbers only, so a name such as "sha256" is refused.
  ASN1_OBJECT* object = OBJ_txt2obj(dotted.c_str(), 1);
  if (object == nullptr) throw std::invalid_argument("OID inválido: " + dotted);
  unsigned char* encoded = nullptr;
  const int length = i2d_ASN1_OBJECT(object, &encoded);
  ASN1_OBJECT_free(object);
  if (length <= 0) throw std::invalid_argument("OID inválido: " + dotted);
  std::string bytes(reinterpret_cast<char*>(encoded), static_cast<std::size_t>(length));
  OPENSSL_free(encoded);
  return bytes;
}

}  // namespace livro::sign::der
