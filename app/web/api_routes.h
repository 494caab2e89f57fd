// The JSON API the page calls: lists, the form's state, prints (and who holds a run), preview,
// check, import, books, audit log.
#pragma once

#include <functional>
#include <string>

#include "app/web/web_server.h"
#include "host/engine/base_dll.h"

namespace httplib {
class Server;
struct Request;
}  // namespace httplib
class RunSlot;
class ServerPrints;
class Preview;
class OutputFolder;

/// Who sent a request, and what the account may do (user_accounts.h's permissions).
struct Caller {
  std::string user;
  unsigned permissions = 0;
};

struct ApiContext {
  const WebServerSettings& settings;
  const TkrwBaseDllClass& reportClass;
  RunSlot& slot;
  ServerPrints& prints;
  Preview& preview;
  OutputFolder& outputs;
  std::function<Caller(const httplib::Request&)> caller;
};

/// Adds the /api/... routes to `server`; `context` outlives it.
void AddApiRoutes(httplib::Server& server, const ApiContext& context);
