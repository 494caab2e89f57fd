// Hashing a file in blocks.
#include "host/sign/file_digest.h"

#include <fmt/format.h>
#include <openssl/evp.h>

#include <fstream>
#include <stdexcept>
#include <vector>

#include "host/sign/openssl_handles.h"

namespace livro::sign {

// Hashes a file through one 64 KiB buffer, so memory use does not grow with the file, and writes
// each digest byte as two lower-case hex digits; an empty file yields the hash of no bytes.
std::string FileSha256Hex(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("não foi possível ler " + path);
  MdContextPtr context(EVP_MD_CTX_new());
  if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1)
    throw std::runtime_error("falha ao calcular o SHA-256 de " + path);
  constexpr std::size_t kBlock = 1 << 16;
  std::vector<char> block(kBlock);
  // The last, short read sets the fail state, but gcount still reports its bytes: 100000 bytes are
  // hashed as 65536 and then 34464.
  while (in) {
    in.read(block.data(), static_cast<std::streamsize>(block.size()));
    if (in.gcount() > 0)
      EVP_DigestUpdate(context.get(), block.data(), static_cast<std::size_t>(in.gcount()));
  }
  if (in.bad()) throw std::runtime_error("não foi possível ler " + path);
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_DigestFinal_ex(context.get(), digest, &length);
  std::string hex;
  for (unsigned int i = 0; i < length; ++i) hex += fmt::format("{:02x}", digest[i]);
  return hex;
}

}  // namespace livro::sign
