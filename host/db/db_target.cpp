// The `--db` text: a PostgreSQL server (URI or conninfo) or an SQLite file, and its form for
// messages with the password taken out.
#include <libpq-fe.h>

#include <cctype>
#include <memory>

#include "host/db/database.h"

namespace {

// Tells server texts from file names and prepares either for messages. IsServerTarget looks only
// at how the text begins and opens nothing. RedactedTarget edits a URI as text in RedactUri, and
// has libpq parse other texts, which it rebuilds without the password option.
bool HasUriPrefix(const std::string& text) {
  return text.rfind("postgresql://", 0) == 0 || text.rfind("postgres://", 0) == 0;
}

struct ConninfoFree {
  void operator()(PQconninfoOption* options) const noexcept { PQconninfoFree(options); }
};
using ConninfoPtr = std::unique_ptr<PQconninfoOption, ConninfoFree>;

ConninfoPtr Parse(const std::string& text) {
  char* error = nullptr;
  ConninfoPtr options(PQconninfoParse(text.c_str(), &error));
  // The error text is not used, since a null result already tells the caller; PQfreemem accepts
  // null when there was no error.
  PQfreemem(error);
  return options;
}

// "keyword=" at the start, as a conninfo begins; a file name rarely does.
bool StartsWithKeyword(const std::string& text) {
  // "host = db1" passes, as spaces may stand before the "="; "livro.db" stops at the dot and
  // fails.
  std::size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])) != 0) ++i;
  const std::size_t start = i;
  while (i < text.size() &&
         (std::islower(static_cast<unsigned char>(text[i])) != 0 || text[i] == '_')) {
    ++i;
  }
  if (i == start) return false;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])) != 0) ++i;
  return i < text.size() && text[i] == '=';
}

// A URI with the password of its user part and any password= query parameter removed.
std::string RedactUri(const std::string& uri) {
  // Relies on the caller having checked the URI prefix, so "://" is found.
  const std::size_t scheme = uri.find("://") + 3;
  std::string out = uri;
  const std::size_t authorityEnd = out.find_first_of("/?", scheme);
  // The last "@" before the path or query ends the user part, so "u:p@q@db1/livro" becomes
  // "u@db1/livro".
  const std::size_t at =
      out.rfind('@', authorityEnd == std::string::npos ? out.size() : authorityEnd);
  if (at != std::string::npos && at >= scheme) {
    const std::size_t colon = out.find(':', scheme);
    // Without an "@" this is not reached, so the colon before a port stays.
    if (colon != std::string::npos && colon < at) out.erase(colon, at - colon);
  }
  const std::size_t query = out.find('?');
  if (query == std::string::npos) return out;
  std::string kept;
  std::size_t pos = query + 1;
  // Position out.size() is still valid for substr and gives an empty parameter, which is dropped.
  while (pos <= out.size()) {
    std::size_t amp = out.find('&', pos);
    if (amp == std::string::npos) amp = out.size();
    const std::string param = out.substr(pos, amp - pos);
    if (param.rfind("password=", 0) != 0 && !param.empty()) {
      kept += (kept.empty() ? "" : "&") + param;
    }
    pos = amp + 1;
  }
  // Cuts the "?" as well, so a query that held only the password leaves none behind.
  out.resize(query);
  return kept.empty() ? out : out + "?" + kept;
}

}  // namespace

bool IsServerTarget(const std::string& text) {
  return HasUriPrefix(text) || StartsWithKeyword(text);
}

std::string RedactedTarget(const std::string& text) {
  if (HasUriPrefix(text)) return RedactUri(text);
  const ConninfoPtr options = Parse(text);
  // A server text that does not parse is replaced whole, since its password cannot be located;
  // other text is a file name.
  if (!options) return IsServerTarget(text) ? "(texto de conexão inválido)" : text;
  std::string out;
  for (const PQconninfoOption* o = options.get(); o->keyword != nullptr; ++o) {
    // A null value marks an option the text did not set.
    if (o->val == nullptr || std::string(o->keyword) == "password") continue;
    if (!out.empty()) out += ' ';
    // Values are not quoted again, so the result is for display, not for connecting.
    out += std::string(o->keyword) + "=" + o->val;
  }
  return out;
}
