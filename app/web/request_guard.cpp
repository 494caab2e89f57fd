// The checks of a request's Host, Origin, body type and field texts.
#include "app/web/request_guard.h"

#include <httplib.h>

#include <algorithm>
#include <cctype>

namespace {

std::string Lower(std::string text) {
  // The lambda takes an unsigned char because std::tolower is undefined for negative values, which
  // bytes above 0x7f can be in a plain char.
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// Compares the whole text, port included and case ignored: "LOCALHOST:8765" matches
// "localhost:8765", while "localhost" alone does not.
bool IsServedHost(const std::string& host, const ServedOrigin& origin) {
  const std::string given = Lower(host);
  return std::any_of(origin.hosts.begin(), origin.hosts.end(),
                     [&given](const std::string& h) { return Lower(h) == given; });
}

// Walks arrays and objects to any depth, testing member names as well as values. Numbers, booleans
// and null hold no text and give false.
bool AnyControl(const nlohmann::json& value) {
  if (value.is_string()) return HasControlCharacter(value.get_ref<const std::string&>());
  if (value.is_array()) return std::any_of(value.begin(), value.end(), AnyControl);
  if (value.is_object()) {
    for (const auto& [key, member] : value.items()) {
      if (HasControlCharacter(key) || AnyControl(member)) return true;
    }
  }
  return false;
}

}  // namespace

std::optional<Refusal> RefuseForeignRequest(const httplib::Request& req,
                                            const ServedOrigin& origin) {
  if (!req.has_header("Host") || !IsServedHost(req.get_header_value("Host"), origin)) {
    return Refusal{421, "Acesso negado: este servidor não atende por esse endereço."};
  }
  if (req.has_header("Origin")) {
    const std::string given = Lower(req.get_header_value("Origin"));
    const std::string prefix = origin.scheme + "://";
    if (given.rfind(prefix, 0) != 0 || !IsServedHost(given.substr(prefix.size()), origin)) {
      return Refusal{403, "Acesso negado: a requisição não veio da página deste servidor."};
    }
  }
  return std::nullopt;
}

bool ChangesState(const httplib::Request& req) {
  return req.method != "GET" && req.method != "HEAD" && req.method != "OPTIONS";
}

std::optional<Refusal> RefuseBodyType(const httplib::Request& req, bool upload) {
  const std::string type = Lower(req.get_header_value("Content-Type"));
  // Drops parameters: "application/json; charset=utf-8" leaves "application/json". Without a ';'
  // find gives npos and the whole text is kept. A missing header gives an empty type, which ends
  // in the 415.
  const std::string media = type.substr(0, type.find(';'));
  auto trimmed = media;
  while (!trimmed.empty() && trimmed.back() == ' ') trimmed.pop_back();
  if (trimmed == "application/json") return std::nullopt;
  if (upload && trimmed == "multipart/form-data") return std::nullopt;
  return Refusal{415, "A requisição precisa vir da página (conteúdo application/json)."};
}

bool HasControlCharacter(const std::string& text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    // Tab and line breaks are below 0x20 and so count too.
    if (c < 0x20 || c == 0x7f) return true;
    // U+0080..U+009F in UTF-8: C2 80..C2 9F
    if (c == 0xc2 && i + 1 < text.size()) {
      const auto next = static_cast<unsigned char>(text[i + 1]);
      if (next >= 0x80 && next <= 0x9f) return true;
    }
  }
  return false;
}

std::optional<std::string> FieldWithControlCharacter(const nlohmann::json& body) {
  // A body that is not an object has no field to name, so a hit is reported as "".
  if (!body.is_object()) return AnyControl(body) ? std::optional<std::string>("") : std::nullopt;
  // nlohmann::json keeps object members sorted by key, so with faults in both "to" and "from" the
  // answer is "from", whatever order they were sent in.
  for (const auto& [key, member] : body.items()) {
    if (HasControlCharacter(key) || AnyControl(member)) return key;
  }
  return std::nullopt;
}
