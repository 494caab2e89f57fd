// Drawing and comparing the access token.
#include "app/web/access_token.h"

#include <sys/random.h>

#include <array>
#include <cerrno>
#include <cstddef>
#include <stdexcept>

std::string NewAccessToken() {
  std::array<unsigned char, 32> bytes{};
  std::size_t got = 0;
  // getrandom may deliver fewer bytes than asked for, so each round continues at `got`. A call
  // interrupted by a signal delivered nothing and is simply repeated.
  while (got < bytes.size()) {
    const ssize_t n = getrandom(bytes.data() + got, bytes.size() - got, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw std::runtime_error("Não foi possível obter números aleatórios do sistema.");
    }
    got += static_cast<std::size_t>(n);
  }
  constexpr const char* kHex = "0123456789abcdef";
  std::string token;
  for (const unsigned char b : bytes) {
    // High half first: the byte 0xa7 becomes "a7".
    token.push_back(kHex[b >> 4]);
    token.push_back(kHex[b & 0x0f]);
  }
  return token;
}

bool SameToken(const std::string& given, const std::string& token) {
  // Every byte of the token is looked at whatever the given text is.
  unsigned diff = given.size() == token.size() ? 0U : 1U;
  // Differences are gathered without leaving early. Positions past the end of a short text count
  // as 0, and the length test already in `diff` refuses a text that is the token plus extra
  // characters.
  for (std::size_t i = 0; i < token.size(); ++i) {
    const unsigned char g = i < given.size() ? static_cast<unsigned char>(given[i]) : 0;
    diff |= static_cast<unsigned>(g ^ static_cast<unsigned char>(token[i]));
  }
  return diff == 0;
}
