// What a request must show to be taken as the page's own: the served Host, the page's Origin,
// and for a request that changes something its header token and a JSON (or upload) body.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace httplib {
struct Request;
}

/// The header a state-changing request carries its token in.
inline constexpr const char* kTokenHeader = "X-Livro-Token";

struct ServedOrigin {
  std::string scheme;              // "http" (the local page) or "https" (the office server)
  std::vector<std::string> hosts;  // the Host values the page is served under ("127.0.0.1:8765")
};

struct Refusal {
  int status = 0;
  std::string message;
};

/// Refuses a request whose Host is not one of the served hosts, or whose Origin (when present)
/// is not the page's own origin (421 / 403).
std::optional<Refusal> RefuseForeignRequest(const httplib::Request& req,
                                            const ServedOrigin& origin);

/// Whether the method changes something (anything but GET, HEAD, OPTIONS).
bool ChangesState(const httplib::Request& req);

/// Refuses a state-changing request whose body is not JSON (an upload: multipart/form-data where
/// `upload` allows it), 415.
std::optional<Refusal> RefuseBodyType(const httplib::Request& req, bool upload);

/// Whether `text` holds a control character (C0, DEL or C1).
bool HasControlCharacter(const std::string& text);

/// The first member of `body` (the top-level field name) whose text, at any depth, holds a
/// control character; nullopt when none does. A key with one names itself.
std::optional<std::string> FieldWithControlCharacter(const nlohmann::json& body);

/// The message for a field that holds a control character.
inline constexpr const char* kControlCharacterMessage =
    "contém um caractere de controle (como uma quebra de linha ou um caractere nulo), que não é "
    "aceito";
